#include "DataPathRig.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QTreeWidget>

#include "ProcessPlugin.h"
#include "devs/plugins/KvDevPlugin.h"

// These tests run the real main window, which builds its device tree with
// the module family's plug-in only, so a fake plug-in cannot be handed in;
// the fake modules are placed in the tree directly.
#define private public
#include "devs/DeviceTree.h"
#undef private

namespace DataPathRig {

const KvMeasTest::FakeDeviceTypeInfo *fakeType()
{
    static const KvMeasTest::FakeDeviceTypeInfo type;
    return &type;
}

void configureAdc(FakeDevice *dev, const QVector<int> &channels, double chFreq, bool externalStart)
{
    auto *cfg = static_cast<KvMeasTest::FakeDeviceConfig *>(dev->mutableConfig());
    for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch)
        cfg->adcSetChEnabled(ch, channels.contains(ch));
    cfg->adcSetFreq(chFreq * qMax(1, channels.size()));
    cfg->adcSetUseMaxChFreq(true);
    cfg->externalStart = externalStart;
    cfg->updateConfig();
}

void selectDevices(KvMeasStudio::DeviceTree *tree, const QList<QSharedPointer<FakeDevice> > &devs)
{
    for (const QSharedPointer<FakeDevice> &dev : devs) {
        QTreeWidgetItem *item = new QTreeWidgetItem(tree->m_treeWgt, QStringList(dev->devStr()));
        item->setCheckState(KvMeasStudio::DeviceTree::column_dev_check, Qt::Checked);
        tree->m_devlist.append(dev);
        tree->m_devTreeItems.insert(item, dev);
    }
}

} // namespace DataPathRig
