/*
 * Runs the whole application against a simulated N730 module whose one channel carries a known DC
 * level, sine and noise, and checks the figures it measures against values derived from the
 * signal. Each row writes and loads a bench description, starts acquisition on the chosen channels
 * and block time, and waits for a block later than the first. It then stops, checks that each
 * channel's time and spectrum graph shows one whole block, and compares DC, AC, peak frequency and
 * SNR. The expected AC and SNR include the quantisation noise of a 16-bit ±10 V converter.
 */
#include <QtTest>
#include <cmath>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "DataBlock.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "plot/KvMeasStudioPlot.h"

using E2eRig::App;

// A module with a known sine, DC and noise on one channel: the figures in the
// signal parameters panel against their analytic values.
class TestSineAccuracy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        // With the C locale as default, numbers formatted and parsed through QLocale use a dot
        // decimal point whatever the system locale is.
        QLocale::setDefault(QLocale::c());
    }

    void knownSine_data()
    {
        QTest::addColumn<QVector<int> >("channels"); // enabled, 0-based
        QTest::addColumn<int>("sigCh");              // the channel with the sine
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("dc");
        QTest::addColumn<double>("noise");           // RMS, V
        QTest::addColumn<double>("blockMs");
        QTest::addColumn<int>("blockLen");
        QTest::addColumn<QString>("serial"); // a new module for every row
        // 2 MHz, 25 ms blocks of 50000 samples: 10 kHz lies on bin 250.
        QTest::newRow("one channel at 2 MHz") << QVector<int>{0} << 0 << 10000.0 << 2.0 << 0.75 << 1e-3 << 25.0
                                              << 50000 << "N7300501";
        // Four channels at 500 kHz each, the sine on the third, 40 ms blocks.
        QTest::newRow("third of four channels") << QVector<int>{0, 1, 2, 3} << 2 << 1234.5 << 3.0 << -1.25 << 2e-3
                                                << 40.0 << 20000 << "N7300502";
    }
    void knownSine()
    {
        QFETCH(QVector<int>, channels);
        QFETCH(int, sigCh);
        QFETCH(double, freq);
        QFETCH(double, amp);
        QFETCH(double, dc);
        QFETCH(double, noise);
        QFETCH(double, blockMs);
        QFETCH(int, blockLen);
        QFETCH(QString, serial);

        // Bench channels are numbered from 1, so sigCh 2 becomes ch3. The 'g' format with 17
        // digits writes each double so it reads back to the same value.
        const QByteArray bench = QString("[N730]\nmodel = N730\nvariant = Usb\nserial = %1\nseed = 7\n"
                                         "ch%2 = dc(%3) + sine(%4, %5) + noise(%6)\n")
                                     .arg(serial)
                                     .arg(sigCh + 1)
                                     .arg(dc, 0, 'g', 17)
                                     .arg(freq, 0, 'g', 17)
                                     .arg(amp, 0, 'g', 17)
                                     .arg(noise, 0, 'g', 17)
                                     .toLatin1();
        QVERIFY(E2eRig::loadBench(bench));
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        App app;
        // Exactly one module must be ticked, and that is the one given the channel list.
        QCOMPARE(app.ticked().size(), 1);
        QVERIFY(App::setChannels(app.ticked().at(0), channels));
        App::setBlockTime(blockMs, 100);

        app.start();
        QVERIFY(app.running());
        // This is the signal channel's row in the figures table: 0 in the first row, 2 in the
        // second.
        const int row = channels.indexOf(sigCh);
        const QStringList figures{"DC", "AC", "Peak Freq", "SNR"};
        // DC and AC must first appear in every enabled row, then all four figures in the signal
        // row, each within 60 s.
        QVERIFY(app.waitForValues(channels.size(), {"DC", "AC"}, 60000));
        QVERIFY(app.waitForRow(row, figures, 60000));
        // Figures of a later block, not of the first one after the start.
        const double firstAc = app.value(row, "AC");
        // Noise makes AC differ from block to block, so a changed value marks figures from a newer
        // block. If the value never changes, the check fails after 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(app.value(row, "AC") != firstAc, 60000);
        const double measDc = app.value(row, "DC");
        const double measAc = app.value(row, "AC");
        const double measFreq = app.value(row, "Peak Freq");
        const double measSnr = app.value(row, "SNR");
        app.stop();
        // No modal dialog may have come up during the run.
        QCOMPARE(answerer.count(), 0);

        // One graph per channel in both plots, each showing a whole block.
        QCOMPARE(app.timePlot()->graphCount(), channels.size());
        QCOMPARE(app.spectrumPlot()->graphCount(), channels.size());
        for (int g = 0; g < channels.size(); ++g) {
            // blockLen is the sample rate times the block time. For example, 500 kHz × 40 ms gives
            // 20000, and the bins are 25 Hz apart, so 1234.5 Hz falls between bins 49 and 50.
            QCOMPARE(App::blockPlugin()->lastDataBlocks().at(g)->values().size(), blockLen);
            QTRY_COMPARE_WITH_TIMEOUT(app.graphMismatch(app.timePlot(), g), QString(), 60000);
            QTRY_COMPARE_WITH_TIMEOUT(app.graphMismatch(app.spectrumPlot(), g), QString(), 60000);
        }

        // The ±10 V range of a 16-bit converter.
        const double lsb = 10.0 / 32767;
        // Quantisation adds lsb²/12 to the noise variance, where the lsb is about 3.05e-4 V. In
        // the first row this gives about 1.00776e-6 V².
        const double noiseVar = noise * noise + lsb * lsb / 12;
        const double ac = std::sqrt(amp * amp / 2 + noiseVar);
        // In the first row the signal power is amp²/2 = 2, so SNR = 10·log10(2 / 1.00776e-6) ≈
        // 62.98 dB, and AC ≈ 1.4142139.
        const double snr = 10 * std::log10(amp * amp / 2 / noiseVar);
        const QString got = QString("DC %1, AC %2 (expected %3), freq %4, SNR %5 (expected %6)")
                                .arg(measDc, 0, 'g', 9)
                                .arg(measAc, 0, 'g', 9)
                                .arg(ac, 0, 'g', 9)
                                .arg(measFreq, 0, 'g', 9)
                                .arg(measSnr)
                                .arg(snr);
        qInfo("%s", qPrintable(got));
        QVERIFY2(qAbs(measFreq / freq - 1) < 1e-4, qPrintable(got));
        // AC is checked relative to its expected value, to within 0.1 %. DC is checked absolutely,
        // to within two LSBs (about 0.61 mV). SNR is checked to within 1 dB.
        QVERIFY2(qAbs(measAc / ac - 1) < 1e-3, qPrintable(got));
        QVERIFY2(qAbs(measDc - dc) <= 2 * lsb, qPrintable(got));
        QVERIFY2(qAbs(measSnr - snr) <= 1.0, qPrintable(got));
    }
};

QTEST_MAIN(TestSineAccuracy)
#include "tst_SineAccuracy.moc"
