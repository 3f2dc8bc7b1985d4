#ifndef KVTEST_FAKEDEVPLUGIN_H
#define KVTEST_FAKEDEVPLUGIN_H

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include "WaitDialog.h"
#include "devs/Device.h"
#include "devs/plugins/KvDevPlugin.h"
#include "devs/resolver/DevicesResolver.h"

namespace KvTest {

// A resolver that lists whatever the test puts in it and notes what the
// wait box showed when it was asked.
class FakeResolver : public KvMeas::DevicesResolver {
public:
    QList<QSharedPointer<KvMeas::Device> > devs;
    QStringList waitTexts;
    int calls = 0;

    QList<QSharedPointer<KvMeas::Device> > getDevList() override
    {
        ++calls;
        const QList<QWidget *> tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            WaitDialog *wait = qobject_cast<WaitDialog *>(w);
            if (wait && wait->isVisible() && wait->isModal())
                waitTexts << wait->findChild<QLabel *>(QStringLiteral("label"))->text();
        }
        return devs;
    }
};

// A family plug-in for the device type names it is given; actions are
// recorded instead of run.
class FakeDevPlugin : public KvDevPlugin {
    Q_OBJECT
public:
    struct Exec {
        KvDevPlugin::ActionTypes type;
        QSharedPointer<KvMeas::Device> dev;
        QWidget *parent;
    };

    explicit FakeDevPlugin(const QStringList &names) : m_names(names) {}

    FakeResolver fakeResolver;
    QList<KvDevPlugin::ActionTypes> disabled;
    mutable QList<Exec> execs;

    KvMeas::DevicesResolver *resolver() const override { return const_cast<FakeResolver *>(&fakeResolver); }
    QStringList devnames() const override { return m_names; }
    void actionExec(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev,
                    QWidget *parent) const override
    {
        execs.append(Exec{type, dev, parent});
    }
    bool actionEnabled(KvDevPlugin::ActionTypes type, QSharedPointer<KvMeas::Device> dev) const override
    {
        Q_UNUSED(dev)
        return !disabled.contains(type);
    }
    KvDevPlugin::ActionTypes defaultAction() const override { return ActionTypeAsyncIO; }

private:
    QStringList m_names;
};

} // namespace KvTest

#endif
