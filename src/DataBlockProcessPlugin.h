#ifndef KVMEASSTUDIO_DATABLOCKPROCESSPLUGIN_H
#define KVMEASSTUDIO_DATABLOCKPROCESSPLUGIN_H

#include "ProcessPlugin.h"
#include <QSharedPointer>

namespace KvMeasStudio {

class DataBlock;

// A plug-in that works on data blocks: blockProcess() runs in the
// block-processing thread and must not touch widgets; blockShowResult() runs
// in the GUI thread and must tolerate a block it did not process.
class DataBlockProcessPlugin : public ProcessPlugin {
    Q_OBJECT
public:
    DataBlockProcessPlugin(QString name, bool optional, QObject *parent) : ProcessPlugin(name, optional, parent) {}

    virtual void blockProcess(QSharedPointer<DataBlock> block) = 0;
    virtual void blockShowResult(QSharedPointer<DataBlock> block) = 0;
    virtual void blockDropResult(QSharedPointer<DataBlock> block) { Q_UNUSED(block) }
};

} // namespace KvMeasStudio

#endif
