/*
 * Tests OutSignalFabric, which converts output signals to and from QSettings groups and describes
 * them as text. Data-driven rows check the description format, how creation reads defaults, clamps
 * values and handles bad input, and a save followed by a load. Both reading and writing are
 * expected to leave QSettings at the group it started in.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalPulse.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "ifaces/out/OutSignalFabric.h"

using namespace KvMeas;

// Registering this map type lets a set of INI keys serve as a data column.
typedef QMap<QString, QVariant> Keys;
Q_DECLARE_METATYPE(Keys)
Q_DECLARE_METATYPE(QSharedPointer<KvMeas::OutSignal>)

class TestOutSignalFabric : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_fileNo = 0;

    QString newFile() { return m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_fileNo)); }
    const OutSignalFabric *fabric() { return OutSignalFabric::instance(); }

private slots:
    // The phase in radians is shown in degrees (pi/2 becomes 90°) and the duty as a percentage
    // (0.25 becomes 25 %). Numbers use six significant digits, so 1e6 becomes 1e+06 and 0.1234567
    // becomes 0.123457. A digital pulse gets an empty description.
    void descriptions_data()
    {
        QTest::addColumn<QSharedPointer<OutSignal>>("signal");
        QTest::addColumn<QString>("text");
        QTest::newRow("sine") << QSharedPointer<OutSignal>(new DacSignalSin(1, 0, 1234.5, M_PI / 2, false))
                              << QStringLiteral("Sinus: F = 1234.5 Hz, Amp = 1, Offs = 0, Phase = 90°");
        QTest::newRow("pulse") << QSharedPointer<OutSignal>(new DacSignalPulse(5, 0, 1000, 0.25))
                               << QStringLiteral("Pulse: F = 1000 Hz, D = 25 %, Amp Pulse = 5, Amp Pause = 0");
        QTest::newRow("constant") << QSharedPointer<OutSignal>(new DacSignalConst(-2.5))
                                  << QStringLiteral("Const: Value = -2.5");
        QTest::newRow("ramp, six digits") << QSharedPointer<OutSignal>(new DacSignalRamp(-1, 0.1234567, 1e6))
                                          << QStringLiteral("Ramp: F = 1e+06 Hz, Amp from -1 to 0.123457");
        QTest::newRow("digital: none") << QSharedPointer<OutSignal>(new DigSignalPulse(10, 0.5)) << QString();
    }

    void descriptions()
    {
        QFETCH(QSharedPointer<OutSignal>, signal);
        QFETCH(QString, text);
        QCOMPARE(fabric()->createSignalDescription(signal), text);
    }

    // An empty description means no DAC signal is expected. Missing keys default to F 1000, duty
    // 50 % and amplitudes 0, and the duty is clamped to 0..1. The sine is strict only when
    // strictPoints is given, while pulse and ramp are strict by default, and the constant stays
    // strict even with strictPoints false. Non-finite numbers fall back to the default, and text
    // reads as 0. Frequency 0 loads unchanged; here it is the prepare step that refuses it.
    void create_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("strict");
        QTest::newRow("pulse defaults") << Keys{{"type", "DacSignalPulse"}}
                                        << "Pulse: F = 1000 Hz, D = 50 %, Amp Pulse = 0, Amp Pause = 0" << true;
        QTest::newRow("duty above 1") << Keys{{"type", "DacSignalPulse"}, {"dutyCycle", 1.5}}
                                      << "Pulse: F = 1000 Hz, D = 100 %, Amp Pulse = 0, Amp Pause = 0" << true;
        QTest::newRow("duty below 0") << Keys{{"type", "DacSignalPulse"}, {"dutyCycle", -0.2}}
                                      << "Pulse: F = 1000 Hz, D = 0 %, Amp Pulse = 0, Amp Pause = 0" << true;
        QTest::newRow("sine without strictPoints")
                << Keys{{"type", "DacSignalSin"}, {"amplitude", 2}, {"frequency", 50}}
                << "Sinus: F = 50 Hz, Amp = 2, Offs = 0, Phase = 0°" << false;
        QTest::newRow("strict sine") << Keys{{"type", "DacSignalSin"}, {"strictPoints", true}}
                                     << "Sinus: F = 1000 Hz, Amp = 0, Offs = 0, Phase = 0°" << true;
        QTest::newRow("non-finite reads the default, text reads 0")
                << Keys{{"type", "DacSignalRamp"}, {"frequency", "nan"}, {"amp_init", "inf"}, {"amp_end", "abc"}}
                << "Ramp: F = 1000 Hz, Amp from 0 to 0" << true;
        QTest::newRow("zero frequency loads unchanged") << Keys{{"type", "DacSignalSin"}, {"frequency", 0}}
                                                        << "Sinus: F = 0 Hz, Amp = 0, Offs = 0, Phase = 0°" << false;
        QTest::newRow("constant") << Keys{{"type", "DacSignalConst"}, {"amplitude", 3}, {"strictPoints", false}}
                                  << "Const: Value = 3" << true;
        QTest::newRow("digital type") << Keys{{"type", "DigSignalPulse"}} << QString() << false;
        QTest::newRow("unknown type") << Keys{{"type", "Noise"}} << QString() << false;
        QTest::newRow("no type") << Keys{{"amplitude", 1}} << QString() << false;
    }

    void create()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, description);
        QFETCH(bool, strict);
        QSettings set(newFile(), QSettings::IniFormat);
        set.beginGroup("sig");
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            set.setValue(it.key(), it.value());
        set.endGroup();

        // Reading from subgroup "sig" must return the settings to the root group. createDigSignal
        // returns null for every row, including the DigSignalPulse type.
        const QSharedPointer<DacSignal> sig = fabric()->createDacSignal(set, "sig");
        QCOMPARE(set.group(), QString());
        QVERIFY(fabric()->createDigSignal(set, "sig").isNull());
        if (description.isEmpty()) {
            QVERIFY(sig.isNull());
            return;
        }
        QVERIFY(!sig.isNull());
        QCOMPARE(fabric()->createSignalDescription(sig), description);
        QCOMPARE(sig->periodStrictPoints(), strict);
    }

    // An empty subgroup name writes keys directly into "ch", while "ramp" nests them under
    // ch/ramp. The phase is stored as text with seventeen significant digits, and the ramp writes
    // no phase key.
    void saveAndReadBack()
    {
        const QString file = newFile();
        {
            QSettings set(file, QSettings::IniFormat);
            set.beginGroup("ch");
            fabric()->saveSignal(QSharedPointer<OutSignal>(new DacSignalSin(1.5, -0.25, 1234.5, M_PI / 2, false)),
                                 set, QString());
            fabric()->saveSignal(QSharedPointer<OutSignal>(new DacSignalRamp(-1, 2, 300e3)), set, "ramp");
            set.endGroup();
            QCOMPARE(set.group(), QString());
        }
        QSettings set(file, QSettings::IniFormat);
        QCOMPARE(set.value("ch/type").toString(), QString("DacSignalSin"));
        QCOMPARE(set.value("ch/phase").toString(), QString("1.5707963267948966"));
        QCOMPARE(set.value("ch/ramp/type").toString(), QString("DacSignalRamp"));
        QVERIFY(!set.contains("ch/ramp/phase"));

        set.beginGroup("ch");
        const auto sin = fabric()->createDacSignal(set, QString()).dynamicCast<DacSignalSin>();
        const auto ramp = fabric()->createDacSignal(set, "ramp").dynamicCast<DacSignalRamp>();
        set.endGroup();
        QVERIFY(sin && ramp);
        QCOMPARE(sin->amplitude(), 1.5);
        QCOMPARE(sin->offset(), -0.25);
        QCOMPARE(sin->signalFreq(), 1234.5);
        QCOMPARE(sin->phase(), M_PI / 2);
        QVERIFY(!sin->periodStrictPoints());
        QCOMPARE(ramp->initAmplitude(), -1.0);
        QCOMPARE(ramp->endAmplitude(), 2.0);
        QCOMPARE(ramp->signalFreq(), 300e3);
    }
};

QTEST_GUILESS_MAIN(TestOutSignalFabric)
#include "tst_OutSignalFabric.moc"
