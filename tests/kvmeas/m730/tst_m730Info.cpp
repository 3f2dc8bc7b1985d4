/*
 * Tests the device-info objects of the N730, R36 and P730 modules. It covers how their version
 * numbers are formatted, which capabilities they report from their type information, and who owns
 * that type information when an info is cloned or deleted. Static shared variants must outlive
 * every info that points at them. A heap-allocated type passed to a constructor is destroyed with
 * its info, and a copy of that info gets its own type object. CountedTypeInfo makes that ownership
 * visible by bumping an outside counter in its destructor.
 */
#include <QtTest>

#include "m730Info.h"
#include "m730TypeInfo.h"
#include "modules/N730/N730Info.h"
#include "modules/N730/N730TypeInfo.h"
#include "modules/P730/P730Info.h"
#include "modules/P730/P730TypeInfo.h"
#include "modules/R36/R36Info.h"
#include "modules/R36/R36TypeInfo.h"

using namespace KvMeas;

namespace {

// Counts its own destruction, to see who releases a module's type information.
class CountedTypeInfo : public N730TypeInfo {
public:
    // Passing true makes isDynamicAllocated() report true, the case in which deleting the owning
    // info must destroy this object, as checked below.
    explicit CountedTypeInfo(int *deleted) : N730TypeInfo(0x307, true), m_deleted(deleted) {}
    ~CountedTypeInfo() override { ++*m_deleted; }

private:
    // Not owned; the counter must outlive this object.
    int *m_deleted;
};

} // namespace

class TestM730Info : public QObject {
    Q_OBJECT
private slots:
    void versionStrings_data()
    {
        QTest::addColumn<unsigned>("fpga");
        QTest::addColumn<unsigned>("plda");
        QTest::addColumn<unsigned>("mcu");
        QTest::addColumn<QString>("fpgaStr");
        QTest::addColumn<QString>("pldaStr");
        QTest::addColumn<QString>("mcuStr");
        // fpga shows as high.low byte of its low 16 bits, so 0x12345 keeps 0x2345 and reads 35.69;
        // mcu shows its top three bytes, so 0x01020304 reads 1.2.3, and 0xFF, which sits wholly in
        // the dropped low byte, reads 0.0.0.
        QTest::newRow("plain") << 0x0203u << 7u << 0x01020304u << "2.3" << "7" << "1.2.3";
        QTest::newRow("zero") << 0u << 0u << 0u << "0.0" << "0" << "0.0.0";
        QTest::newRow("high bytes decimal") << 0xFF10u << 255u << 0xFFFE0A00u << "255.16" << "255" << "255.254.10";
        QTest::newRow("only low 16 bits of fpga") << 0x12345u << 1u << 0xFFu << "35.69" << "1" << "0.0.0";
    }

    void versionStrings()
    {
        QFETCH(unsigned, fpga);
        QFETCH(unsigned, plda);
        QFETCH(unsigned, mcu);
        QFETCH(QString, fpgaStr);
        QFETCH(QString, pldaStr);
        QFETCH(QString, mcuStr);
        const N730Info info(N730TypeInfo::defaultInfo(), "123", fpga, plda, mcu);
        QCOMPARE(info.fpgaVerStr(), fpgaStr);
        QCOMPARE(info.pldaVerStr(), pldaStr);
        QCOMPARE(info.mcuVerStr(), mcuStr);
    }

    void mcuAndFeatures()
    {
        const N730Info n(N730TypeInfo::typeInfoUsb(), "1", 0, 0, 1);
        const R36Info r(R36TypeInfo::typeInfoDspEthDacInd(), "2", 0, 0, 1);
        // P730 is built without an mcu version, so it reports no MCU and its mcu string falls back
        // to zeros.
        const P730Info p(P730TypeInfo::typeInfoDac(), "3", 0x0102, 4);
        QVERIFY(n.mcuPresent());
        QVERIFY(r.mcuPresent());
        QVERIFY(!p.mcuPresent());
        QCOMPARE(p.mcuVerStr(), QString("0.0.0"));
        QCOMPARE(p.fpgaVerStr(), QString("1.2"));

        QVERIFY(n.galPresent() && !n.dacPresent() && !n.bfPresent() && !n.ethPresent() && !n.industrial());
        QVERIFY(r.galPresent() && r.dacPresent() && r.bfPresent() && r.ethPresent() && r.industrial());
        QVERIFY(!p.galPresent() && p.dacPresent() && !p.bfPresent() && !p.ethPresent());
        // The info hands back the very type pointer it was built with.
        QCOMPARE(r.devspecTypeInfo(), R36TypeInfo::typeInfoDspEthDacInd());
        QCOMPARE(r.serial(), QString("2"));
    }

    void cloneKeepsEverything()
    {
        const P730Info p(P730TypeInfo::typeInfoGal(), "77", 0x0304, 9);
        DeviceInfo *c = p.clone();
        auto *pc = dynamic_cast<P730Info *>(c);
        QVERIFY(pc);
        QCOMPARE(pc->serial(), QString("77"));
        QCOMPARE(pc->fpgaVerStr(), QString("3.4"));
        QCOMPARE(pc->pldaVerStr(), QString("9"));
        QCOMPARE(pc->type(), p.type()); // static variants are shared
        delete c;
        // Deleting the clone leaves the shared static variant readable.
        QCOMPARE(P730TypeInfo::typeInfoGal()->devceModificationName(), QString("P730-NoDSP-Iso"));
    }

    void dynamicTypeReleasedWithInfo()
    {
        int deleted = 0;
        auto *info = new N730Info(new CountedTypeInfo(&deleted), "42", 0x0102, 1, 0x01020300);
        DeviceInfo *copy = info->clone();
        // A dynamic type is copied along with the info rather than shared between the two.
        QVERIFY(copy->type() != info->type());
        QVERIFY(copy->type()->isDynamicAllocated());

        delete info;
        // Deleting the info destroyed the type it was given exactly once.
        QCOMPARE(deleted, 1);

        // The copy's type information lives on its own.
        auto *n = static_cast<N730Info *>(copy);
        QCOMPARE(n->devspecTypeInfo()->devceModificationName(), QString("N730-DSP-Eth-DAC"));
        QVERIFY(n->ethPresent());
        QCOMPARE(n->mcuVerStr(), QString("1.2.3"));
        delete copy;
        // The count stays at 1, so the copy never owned the counted object; its own type object
        // was read above without touching the freed one.
        QCOMPARE(deleted, 1);
    }

    void staticTypeSurvivesInfo()
    {
        // Deleting an info built on a static variant must not destroy that variant, which is read
        // again right after.
        auto *info = new R36Info(R36TypeInfo::typeInfoEth(), "1", 0, 0, 0);
        delete info;
        QCOMPARE(R36TypeInfo::typeInfoEth()->devceModificationName(), QString("R36-NoDSP-Eth-NoDAC"));
    }
};

QTEST_GUILESS_MAIN(TestM730Info)
#include "tst_m730Info.moc"
