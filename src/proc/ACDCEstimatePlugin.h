#ifndef KVMEASSTUDIO_ACDCESTIMATEPLUGIN_H
#define KVMEASSTUDIO_ACDCESTIMATEPLUGIN_H

#include "DataBlockProcessPlugin.h"

namespace KvMeasStudio {

// DC level and RMS of the AC part of every block, shown in the signal
// parameters panel.
class ACDCEstimatePlugin : public DataBlockProcessPlugin {
    Q_OBJECT
public:
    explicit ACDCEstimatePlugin(QObject *parent = nullptr);

    static QString typePluginName() { return QStringLiteral("ACDCEstimatePlugin"); }
    static QString param_dc() { return QStringLiteral("DC"); }
    static QString param_ac() { return QStringLiteral("AC"); }

    void blockProcess(QSharedPointer<DataBlock> block) override;
    void blockShowResult(QSharedPointer<DataBlock> block) override;

private:
    int m_param_id_dc;
    int m_param_id_ac;
};

} // namespace KvMeasStudio

#endif
