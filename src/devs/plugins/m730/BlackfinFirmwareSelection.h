/*
 * Declares an OptionalFileSelection, bound to a tick box and a line edit, whose file dialog offers
 * .ldr firmware files first and then all files.
 */
#ifndef BLACKFINFIRMWARESELECTION_H
#define BLACKFINFIRMWARESELECTION_H

#include "OptionalFileSelection.h"

// The optional firmware file of a module's Blackfin processor.
class BlackfinFirmwareSelection : public OptionalFileSelection {
    Q_OBJECT
public:
    BlackfinFirmwareSelection(QWidget *parent, QCheckBox *enBox, QLineEdit *edt, bool change_enabled);

    QString fileDlgCaption() const override;
    QString fileDlgFilters() const override;
    QString fileLastdirSettingsEntry() const override;
};

#endif
