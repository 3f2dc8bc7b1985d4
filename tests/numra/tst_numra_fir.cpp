/*
 * Tests numra_proc_fir as a single-sample FIR step. Each call takes the coefficients, a history
 * buffer of the same length and one input, returns the filtered output and updates the history for
 * the next call. Table rows give whole input and output sequences.
 */
#include <QtTest>

#include <vector>

#include "numra.h"

Q_DECLARE_METATYPE(std::vector<double>)

class TestNumraFir : public QObject
{
    Q_OBJECT

private slots:
    void step_data()
    {
        QTest::addColumn<std::vector<double>>("coef");
        QTest::addColumn<std::vector<double>>("input");
        QTest::addColumn<std::vector<double>>("output");
        // Two-tap mean: 0.5·1 = 0.5, 0.5·3 + 0.5·1 = 2, 0.5·5 + 0.5·3 = 4.
        QTest::newRow("two-tap mean") << std::vector<double>{0.5, 0.5} << std::vector<double>{1, 3, 5}
                                      << std::vector<double>{0.5, 2, 4};
        QTest::newRow("impulse response") << std::vector<double>{1, 2, 3} << std::vector<double>{1, 0, 0, 0}
                                          << std::vector<double>{1, 2, 3, 0};
        QTest::newRow("single tap gain") << std::vector<double>{-2} << std::vector<double>{1, 2}
                                         << std::vector<double>{-2, -4};
    }
    void step()
    {
        QFETCH(std::vector<double>, coef);
        QFETCH(std::vector<double>, input);
        QFETCH(std::vector<double>, output);
        // The history starts at zero, so the first outputs behave as if zeros came before the
        // input.
        std::vector<double> prev(coef.size(), 0.0);
        for (size_t i = 0; i < input.size(); ++i)
            QCOMPARE(numra_proc_fir(coef.data(), prev.data(), int(coef.size()), input[i]), output[i]);
        // After the run, the first history slot holds the most recent input.
        QCOMPARE(prev[0], input.back());
    }

    void noTapsWritesNothing()
    {
        double coef = 1.0, prev = 7.0;
        // With zero taps the result is 0 and the history is left untouched.
        QCOMPARE(numra_proc_fir(&coef, &prev, 0, 3.0), 0.0);
        QCOMPARE(prev, 7.0);
    }
};

QTEST_APPLESS_MAIN(TestNumraFir)
#include "tst_numra_fir.moc"
