/*
 * Supplies the three texts that OptionalFileSelection takes from its overrides: the file dialog's
 * caption, its filter list, and the settings key under which the last folder browsed is
 * remembered.
 */
#include "BlackfinFirmwareSelection.h"

BlackfinFirmwareSelection::BlackfinFirmwareSelection(QWidget *parent, QCheckBox *enBox, QLineEdit *edt,
                                                     bool change_enabled)
    : OptionalFileSelection(parent, enBox, edt, change_enabled)
{
}

QString BlackfinFirmwareSelection::fileDlgCaption() const
{
    return tr("Blackfin firmware file selection");
}

QString BlackfinFirmwareSelection::fileDlgFilters() const
{
    return tr("Firmware files") + QStringLiteral("(*.ldr);;") + tr("All files") + QStringLiteral("(*.*)");
}

QString BlackfinFirmwareSelection::fileLastdirSettingsEntry() const
{
    return QStringLiteral("M730LastBfinFirmDir");
}
