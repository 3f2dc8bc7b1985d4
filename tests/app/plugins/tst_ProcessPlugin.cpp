/*
 * Tests how process plugins registered in the Environment singleton turn their own switch, their
 * optional flag and their dependencies into an effective enabled state, and how that state is
 * saved and loaded. FakePlugin records each change of effective state it is told about, so tests
 * check both the final state and the notifications. Before each test, init creates a fresh
 * settings sandbox and three plugins: a mandatory block, an optional spectrum, and an optional
 * graph that depends on the spectrum. After each test, cleanup destroys the environment before
 * deleting the plugins it was given.
 */
#include <QtTest>
#include <QSettings>

#include "AppIdentity.h"
#include "Environment.h"
#include "ProcessPlugin.h"
#include "SettingsSandbox.h"

using namespace KvMeasStudio;

namespace {

// Records every change of the effective state it is told about.
class FakePlugin : public ProcessPlugin {
public:
    FakePlugin(const QString &name, bool optional, const QStringList &deps = QStringList())
        : ProcessPlugin(name, optional, nullptr), m_deps(deps) {}
    // Dependency names are looked up among the plugins registered in Environment.
    QStringList procPluginDependencyNames() const override { return m_deps; }
    QList<bool> told;

protected:
    // As the tests show, this is called only when the effective state changes; flipping the switch
    // of an unavailable plugin calls nothing.
    void procProtSetEnabled(bool enabled) override { told.append(enabled); }

private:
    QStringList m_deps;
};

} // namespace

class TestProcessPlugin : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    FakePlugin *m_block = nullptr;    // not optional
    FakePlugin *m_spectrum = nullptr; // optional
    FakePlugin *m_graph = nullptr;    // optional, needs the spectrum

private slots:
    void initTestCase() { AppIdentity::apply(); }

    // init and cleanup run around every test function, so no plugin state carries over between
    // tests.
    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_block = new FakePlugin("AdcBlockReceivePlugin", false);
        m_spectrum = new FakePlugin("SpectrumPlugin", true);
        m_graph = new FakePlugin("SpectrumGraphPlugin", true, {"SpectrumPlugin"});
        Environment *env = Environment::instance();
        env->addPlugin(m_block);
        env->addPlugin(m_spectrum);
        env->addPlugin(m_graph);
    }

    void cleanup()
    {
        Environment::destroyInstance();
        delete m_graph;
        delete m_spectrum;
        delete m_block;
        delete m_sandbox;
    }

    void lookupIsExactAndFirstWins()
    {
        FakePlugin twin("SpectrumPlugin", true);
        Environment::instance()->addPlugin(&twin);
        // Lookup is exact and case-sensitive, and the plugin registered first wins over a later
        // one with the same name.
        QCOMPARE(Environment::instance()->plugin("SpectrumPlugin"), m_spectrum);
        QVERIFY(!Environment::instance()->plugin("spectrumplugin"));
        QVERIFY(!Environment::instance()->plugin("Nothing"));
        // The list keeps the registration order, duplicates included.
        QCOMPARE(Environment::instance()->processPlugings(),
                 (QList<ProcessPlugin *>{m_block, m_spectrum, m_graph, &twin}));
    }

    void switchingADependencyRipples()
    {
        // Switching the spectrum off makes the graph unavailable, and each is told false once.
        m_spectrum->procSetEnabled(false);
        QVERIFY(!m_spectrum->procEnabled());
        QVERIFY(!m_graph->procEnabled());
        QCOMPARE(m_spectrum->told, QList<bool>{false});
        QCOMPARE(m_graph->told, QList<bool>{false});

        m_spectrum->procSetEnabled(true);
        QVERIFY(m_graph->procEnabled());
        QCOMPARE(m_spectrum->told, (QList<bool>{false, true}));
        QCOMPARE(m_graph->told, (QList<bool>{false, true}));
    }

    void unavailablePluginOnlyKeepsItsSwitch()
    {
        m_spectrum->procSetEnabled(false);
        m_graph->told.clear();
        // While the graph is unavailable, its switch flips change only the stored switch and tell
        // it nothing.
        m_graph->procSetEnabled(false);
        m_graph->procSetEnabled(true);
        m_graph->procSetEnabled(false);
        QVERIFY(m_graph->told.isEmpty());

        // Available again, but its own switch is off: still disabled, nothing to tell.
        m_spectrum->procSetEnabled(true);
        QVERIFY(!m_graph->procEnabled());
        QVERIFY(m_graph->told.isEmpty());
        m_graph->procSetEnabled(true);
        QVERIFY(m_graph->procEnabled());
        QCOMPARE(m_graph->told, QList<bool>{true});
    }

    void mandatoryPluginIgnoresTheSwitch()
    {
        // A plugin that is not optional stays enabled whatever its switch says.
        m_block->procSetEnabled(false);
        QVERIFY(m_block->procEnabled());
        QVERIFY(m_block->told.isEmpty());
    }

    void missingDependencyMakesUnavailable()
    {
        FakePlugin orphan("Orphan", true, {"NotRegistered"});
        Environment::instance()->addPlugin(&orphan);
        // The dependency is not registered, so the availability check disables the plugin and
        // tells it false once.
        orphan.procCheckAviable();
        QVERIFY(!orphan.procEnabled());
        QCOMPARE(orphan.told, QList<bool>{false});
    }

    void savedSwitchIsTheUsersNotTheEffectiveState()
    {
        m_spectrum->procSetEnabled(false);
        const QString file = m_sandbox->filePath("tree.ini");
        {
            QSettings set(file, QSettings::IniFormat);
            Environment::instance()->saveSettings(set);
        }
        QSettings set(file, QSettings::IniFormat);
        // Switches are stored under each plugin's name, and the child groups come back in
        // alphabetical order.
        set.beginGroup("KvMeasEnviroment/ProcessPlugins");
        QCOMPARE(set.childGroups(),
                 (QStringList{"AdcBlockReceivePlugin", "SpectrumGraphPlugin", "SpectrumPlugin"}));
        QCOMPARE(set.value("SpectrumPlugin/Enabled"), QVariant(false));
        // The graph is saved as on even though it is effectively off, because the user's switch is
        // what gets stored.
        QCOMPARE(set.value("SpectrumGraphPlugin/Enabled"), QVariant(true));
        QCOMPARE(set.value("AdcBlockReceivePlugin/Enabled"), QVariant(true));
    }

    void loadingSettlesAvailabilityAfterAllSwitches_data()
    {
        // The rows vary the spectrum's state before loading and the graph's stored switch.
        QTest::addColumn<bool>("spectrumBefore");
        QTest::addColumn<bool>("graphStored");
        QTest::newRow("spectrum was on, graph stored on") << true << true;
        QTest::newRow("spectrum already off") << false << true;
        QTest::newRow("graph stored off") << true << false;
    }

    void loadingSettlesAvailabilityAfterAllSwitches()
    {
        QFETCH(bool, spectrumBefore);
        QFETCH(bool, graphStored);
        m_spectrum->procSetEnabled(spectrumBefore);
        m_graph->told.clear();

        QSettings set(m_sandbox->filePath("load.ini"), QSettings::IniFormat);
        set.setValue("KvMeasEnviroment/ProcessPlugins/SpectrumPlugin/Enabled", false);
        set.setValue("KvMeasEnviroment/ProcessPlugins/SpectrumGraphPlugin/Enabled", graphStored);
        Environment::instance()->loadSettings(set);

        QVERIFY(!m_spectrum->procEnabled());
        QVERIFY(!m_graph->procEnabled());
        QVERIFY(m_block->procEnabled());
        // Whatever it was told on the way, the graph ends up hidden.
        QVERIFY(!m_graph->told.isEmpty());
        // However many changes the graph is told about while loading, the last one must be false.
        QCOMPARE(m_graph->told.last(), false);
        // Loading leaves the settings back at the root group.
        QCOMPARE(set.group(), QString());
    }

    void missingKeysLeaveDefaults()
    {
        m_spectrum->procSetEnabled(false);
        QSettings set(m_sandbox->filePath("empty.ini"), QSettings::IniFormat);
        // With no keys stored, the spectrum returns to enabled rather than keeping the switch set
        // before loading.
        Environment::instance()->loadSettings(set);
        QVERIFY(m_spectrum->procEnabled());
        QVERIFY(m_graph->procEnabled());
    }
};

// No widgets are used, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(TestProcessPlugin)
#include "tst_ProcessPlugin.moc"
