/*
 * Tests the type-information classes of the m730 family and its N730, R36 and P730 variants.
 * m730TypeInfo turns a flag word into capabilities (dac, gal, bf, eth, industrial, DAC type and
 * channel count), while fixed limits such as ADC ranges and frequencies come from the family or
 * module class. Each module exposes a list of static variants whose first entry is its default.
 * These variants are checked against a reference built from matching flags, and must clone to
 * themselves and survive release(). A heap-allocated type made with true as the second argument
 * clones to a distinct object that stays usable after the original is released.
 */
#include <QtTest>

#include "m730TypeInfo.h"
#include "modules/N730/N730TypeInfo.h"
#include "modules/P730/P730TypeInfo.h"
#include "modules/R36/R36TypeInfo.h"

using namespace KvMeas;

// Registers the pointer type so it can sit in QList test-data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(const KvMeas::DeviceTypeInfo *)

class TestM730TypeInfo : public QObject {
    Q_OBJECT
private slots:
    void capabilitiesFromFlags_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<bool>("dac");
        QTest::addColumn<bool>("gal");
        QTest::addColumn<bool>("bf");
        QTest::addColumn<bool>("eth");
        QTest::addColumn<bool>("ind");
        QTest::addColumn<int>("dacType");
        QTest::addColumn<int>("dacChannels");

        // Rows 0x307 and 0x8307 differ only in industrial; in 0x181 and 0xC0 a DAC type is
        // reported even when no DAC is present, and then the channel count drops to 0.
        QTest::newRow("0x307 dsp eth dac") << 0x307u << true << true << true << true << false << 0 << 2;
        QTest::newRow("0x102 usb only") << 0x102u << false << true << false << false << false << 0 << 0;
        QTest::newRow("0x8307 industrial") << 0x8307u << true << true << true << true << true << 0 << 2;
        QTest::newRow("0x407 pci dsp dac") << 0x407u << true << true << true << false << false << 0 << 2;
        QTest::newRow("0x400 pci bare") << 0x400u << false << false << false << false << false << 0 << 0;
        QTest::newRow("0x181 dac type 2") << 0x181u << true << false << false << false << false << 2 << 2;
        QTest::newRow("0xC0 dac type 3 no dac") << 0xC0u << false << false << false << false << false << 3 << 0;
    }

    void capabilitiesFromFlags()
    {
        QFETCH(unsigned, flags);
        QFETCH(bool, dac);
        QFETCH(bool, gal);
        QFETCH(bool, bf);
        QFETCH(bool, eth);
        QFETCH(bool, ind);
        QFETCH(int, dacType);
        QFETCH(int, dacChannels);

        const m730TypeInfo info(flags);
        QCOMPARE(info.dacPresent(), dac);
        QCOMPARE(info.galPresent(), gal);
        QCOMPARE(info.bfPresent(), bf);
        QCOMPARE(info.ethPresent(), eth);
        QCOMPARE(info.industrial(), ind);
        QCOMPARE(info.dacType(), dacType);
        QCOMPARE(info.outDacChannelsCnt(), dacChannels);
        // Synchronous and asynchronous DAC output follow the dac flag alone, while the 16 digital
        // outputs and their sync and async support hold for every flag word in the table.
        QCOMPARE(info.outDacSyncSupport(), dac);
        QCOMPARE(info.outDacAsyncSupport(), dac);
        QCOMPARE(info.outDigChannelsCnt(), 16);
        QVERIFY(info.outDigSyncSupport());
        QVERIFY(info.outDigAsyncSupport());
        // adc() and out() return the object itself seen through those interfaces, so their
        // addresses equal the info cast to each base.
        QCOMPARE(info.adc(), static_cast<const DevAdcInfo *>(&info));
        QCOMPARE(info.out(), static_cast<const DevOutInfo *>(&info));
    }

    void familyLimits()
    {
        const m730TypeInfo *info = m730TypeInfo::defaultInfo();
        QCOMPARE(info->deviceTypeName(), QString("m730"));
        // The family default reports every capability except Ethernet.
        QVERIFY(info->dacPresent() && info->galPresent() && info->bfPresent() && !info->ethPresent());
        QCOMPARE(info->adcType(), DevAdcInfo::AdcTypeSequential);
        QCOMPARE(info->adcChannelsCnt(), 32);
        QCOMPARE(info->adcFreqMax(), 2000000.);
        QCOMPARE(info->RefFreqInternal(), 2000000.);
        QCOMPARE(info->outSyncGenFreqMax(), 1000000.);
        QVERIFY(info->outSyncRamModeIsConfigurable());
        QVERIFY(!info->outSyncChGenModeIsConfigurable());
        QCOMPARE(info->adcRangesCnt(0), 6);
        // ADC ranges are symmetric: index r spans -ranges[r] to ranges[r], ordered from widest to
        // narrowest.
        const double ranges[] = {10, 5, 2, 1, 0.5, 0.2};
        for (int r = 0; r < 6; ++r) {
            QCOMPARE(info->adcRangeMaxVal(r, 0), ranges[r]);
            QCOMPARE(info->adcRangeMinVal(r, 0), -ranges[r]);
        }
        QCOMPARE(info->outDacMaxVal(0), 5.);
        QCOMPARE(info->outDacMinVal(1), -5.);
        // An index past the table reads nothing beyond it.
        QCOMPARE(info->adcRangeMaxVal(6, 0), 0.);
        // A negative index is bounded the same way and also gives 0.
        QCOMPARE(info->adcRangeMaxVal(-1, 0), 0.);
    }

    void r36Limits()
    {
        const R36TypeInfo *info = R36TypeInfo::defaultInfo();
        // R36 overrides the family limits with a lower ADC rate, a higher internal reference, four
        // ranges and a ±10 DAC span.
        QCOMPARE(info->adcFreqMax(), 1000000.);
        QCOMPARE(info->RefFreqInternal(), 48000000.);
        QCOMPARE(info->adcRangesCnt(0), 4);
        // Each range is a quarter of the one before: 10, 2.5, 0.625, 0.15625.
        const double ranges[] = {10, 2.5, 0.625, 0.15625};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(info->adcRangeMaxVal(r, 0), ranges[r]);
            QCOMPARE(info->adcRangeMinVal(r, 0), -ranges[r]);
        }
        QCOMPARE(info->adcRangeMaxVal(4, 0), 0.);
        QCOMPARE(info->outDacMaxVal(0), 10.);
        QCOMPARE(info->outDacMinVal(1), -10.);
        QCOMPARE(info->outSyncGenFreqMax(), 1000000.);
        // Reached through the generic interface too.
        const DevAdcInfo *adc = static_cast<const DeviceTypeInfo *>(info)->adc();
        QCOMPARE(adc->adcRangeMaxVal(3, 0), 0.15625);
    }

    void staticVariants_data()
    {
        QTest::addColumn<QList<const DeviceTypeInfo *>>("types");
        QTest::addColumn<QList<unsigned>>("flags");
        QTest::addColumn<QStringList>("modNames");
        QTest::addColumn<QString>("model");

        // Copies whatever container types() returns into the QList type declared for the column,
        // so one generic lambda serves all three modules.
        auto list = [](auto src) {
            QList<const DeviceTypeInfo *> ret;
            for (auto t : src)
                ret << t;
            return ret;
        };
        // N730 and R36 share these five flag words in the order of their types() lists; flags[i]
        // is the reference for the variant at index i.
        const QList<unsigned> usbEthFlags = {0x307, 0x8307, 0x103, 0x302, 0x102};
        QTest::newRow("N730") << list(N730TypeInfo::types()) << usbEthFlags
                              << QStringList{"N730-DSP-Eth-DAC", "N730-DSP-Eth-DAC-Ind", "N730-NoDSP-USB-DAC",
                                             "N730-NoDSP-Eth-NoDAC", "N730-NoDSP-USB-NoDAC"}
                              << "N730";
        QTest::newRow("R36") << list(R36TypeInfo::types()) << usbEthFlags
                             << QStringList{"R36-DSP-Eth-DAC", "R36-DSP-Eth-DAC-Ind", "R36-NoDSP-USB-DAC",
                                            "R36-NoDSP-Eth-NoDAC", "R36-NoDSP-USB-NoDAC"}
                             << "R36";
        // P730 has six variants, so it gets its own six flag words in the same index pairing.
        const QList<unsigned> pciFlags = {0x407, 0x406, 0x403, 0x402, 0x401, 0x400};
        QTest::newRow("P730") << list(P730TypeInfo::types()) << pciFlags
                              << QStringList{"P730-DSP-Iso-DAC", "P730-DSP-Iso", "P730-NoDSP-Iso-DAC", "P730-NoDSP-Iso",
                                             "P730-NoDSP-NoIso-DAC", "P730-NoDSP-NoIso"}
                              << "P730";
    }

    void staticVariants()
    {
        QFETCH(QList<const DeviceTypeInfo *>, types);
        QFETCH(QList<unsigned>, flags);
        QFETCH(QStringList, modNames);
        QFETCH(QString, model);

        // A size mismatch would misalign variants with their reference flags, so it is checked
        // before the loop.
        QCOMPARE(types.size(), flags.size());
        for (int i = 0; i < types.size(); ++i) {
            const auto *t = static_cast<const m730TypeInfo *>(types[i]);
            // A fresh m730TypeInfo from the same flags is the reference that each variant's
            // capabilities must match.
            const m730TypeInfo ref(flags[i]);
            QCOMPARE(t->deviceTypeName(), model);
            QCOMPARE(t->devceModificationName(), modNames[i]);
            QCOMPARE(t->dacPresent(), ref.dacPresent());
            QCOMPARE(t->galPresent(), ref.galPresent());
            QCOMPARE(t->bfPresent(), ref.bfPresent());
            QCOMPARE(t->ethPresent(), ref.ethPresent());
            QCOMPARE(t->industrial(), ref.industrial());
            QVERIFY(!t->isDynamicAllocated());
            // Cloning a static variant returns the same pointer instead of a new object.
            QCOMPARE(t->clone(), t);
            t->release(); // a static variant survives release
            QCOMPARE(t->devceModificationName(), modNames[i]);
        }
    }

    void defaultVariants()
    {
        // Each module's default is one of its named variants and is also the first entry of its
        // types() list.
        QCOMPARE(N730TypeInfo::defaultInfo(), N730TypeInfo::typeInfoDspEthDac());
        QCOMPARE(R36TypeInfo::defaultInfo(), R36TypeInfo::typeInfoDspEthDac());
        QCOMPARE(P730TypeInfo::defaultInfo(), P730TypeInfo::typeInfoDspGalDac());
        QCOMPARE(N730TypeInfo::types().first(), N730TypeInfo::defaultInfo());
        QCOMPARE(R36TypeInfo::types().first(), R36TypeInfo::defaultInfo());
        QCOMPARE(P730TypeInfo::types().first(), P730TypeInfo::defaultInfo());
        QCOMPARE(N730TypeInfo::name(), QString("N730"));
        QCOMPARE(P730TypeInfo::name(), QString("P730"));
        QCOMPARE(R36TypeInfo::name(), QString("R36"));
    }

    void dacTypeInModificationName_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<QString>("n730");
        QTest::addColumn<QString>("r36");
        QTest::newRow("type 0") << 0x307u << "N730-DSP-Eth-DAC" << "R36-DSP-Eth-DAC";
        // A nonzero DAC type appends its number after DAC, so type 2 gives DAC2 and type 1 with
        // industrial gives DAC1-Ind, while type 0 adds nothing.
        QTest::newRow("type 2") << 0x387u << "N730-DSP-Eth-DAC2" << "R36-DSP-Eth-DAC2";
        QTest::newRow("type 1 industrial") << 0x8347u << "N730-DSP-Eth-DAC1-Ind" << "R36-DSP-Eth-DAC1-Ind";
        // 0x1C2 carries a DAC type but no DAC, so the name shows NoDAC with no number.
        QTest::newRow("type without dac") << 0x1C2u << "N730-NoDSP-USB-NoDAC" << "R36-NoDSP-USB-NoDAC";
    }

    void dacTypeInModificationName()
    {
        QFETCH(unsigned, flags);
        QFETCH(QString, n730);
        QFETCH(QString, r36);
        // These temporaries live on the stack and pass false as the second argument, unlike the
        // heap objects that pass true.
        QCOMPARE(N730TypeInfo(flags, false).devceModificationName(), n730);
        QCOMPARE(R36TypeInfo(flags, false).devceModificationName(), r36);
    }

    void dynamicCloneIsIndependent()
    {
        // 0x8387 carries industrial and DAC type 2, as the name checked below shows.
        const DeviceTypeInfo *orig = new R36TypeInfo(0x8387, true);
        QVERIFY(orig->isDynamicAllocated());
        const DeviceTypeInfo *copy = orig->clone();
        QVERIFY(copy != orig);
        QVERIFY(copy->isDynamicAllocated());
        // Releasing the original must leave the copy intact; its name, the R36 reference frequency
        // and its DAC type are read only afterwards.
        orig->release();
        const auto *c = static_cast<const R36TypeInfo *>(copy);
        QCOMPARE(c->devceModificationName(), QString("R36-DSP-Eth-DAC2-Ind"));
        QCOMPARE(c->RefFreqInternal(), 48000000.);
        QCOMPARE(c->dacType(), 2);
        copy->release();
    }
};

QTEST_GUILESS_MAIN(TestM730TypeInfo)
#include "tst_m730TypeInfo.moc"
