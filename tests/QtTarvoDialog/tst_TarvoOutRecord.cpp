/*
 * Data-driven checks of TarvoOutRecord, which is built from one line of text and read back through
 * valid(), stage(), status(), param(), stageName() and the error accessors. Each _data function
 * fills a table of rows, and its partner slot runs once per row, fetching the columns in the order
 * they were added and comparing them with what the record reports. The parsing rows fix the
 * expected grammar: a stage, a colon, a status, then colon-separated key=value parts, with
 * trimming and tolerance of stray input. The errorTexts rows fix how the error code, type and
 * loader text become user-facing messages.
 */
#include <QtTest>

#include "TarvoOutRecord.h"

using Params = QMap<QString, QString>;
// Registers the map type with the meta-type system, so QTest::addColumn<Params> and QFETCH can
// store and fetch it as row data.
Q_DECLARE_METATYPE(Params)

class TestTarvoOutRecord : public QObject {
    Q_OBJECT
private slots:
    void parsing_data()
    {
        // The column order here must match the QFETCH order and the order of the values each
        // newRow streams in.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<Params>("params");

        // The smallest valid line is a stage and a status with no parameters; any key lookup then
        // gives an empty string.
        QTest::newRow("stage and status") << "open_device:start" << true << "open_device" << "start" << Params();
        QTest::newRow("progress") << "write_firmware:progress:cpl_size=512:full_size=1024" << true << "write_firmware"
                                  << "progress" << Params{{"cpl_size", "512"}, {"full_size", "1024"}};
        // Whitespace around the stage, status, keys and values is expected to be trimmed: "
        // cpl_size = 512 " becomes key cpl_size with value 512.
        QTest::newRow("spaces around separators")
            << "  write_firmware :  progress : cpl_size = 512 :full_size=  1024 " << true << "write_firmware"
            << "progress" << Params{{"cpl_size", "512"}, {"full_size", "1024"}};
        // Empty parts from doubled colons are expected to be skipped, not to shift the status or
        // create an empty key.
        QTest::newRow("doubled separators") << "write_firmware::progress:::cpl_size=7" << true << "write_firmware"
                                            << "progress" << Params{{"cpl_size", "7"}};
        // Traced: "junk" has no '=' and is not expected as a key; "k=1" then "k=2=3" leave k with
        // the later value, cut at its second '=' to "2"; "x==y" gives key x and the empty text
        // between its two '=' signs.
        QTest::newRow("part without =, extra = and repeated key")
            << "a:b:junk:k=1:k=2=3:x==y" << true << "a" << "b" << Params{{"k", "2"}, {"x", ""}};
        // A status of only spaces trims to empty and the record stays valid, unlike the blank
        // stage row further down.
        QTest::newRow("blank status") << "a: :k=v" << true << "a" << "" << Params{{"k", "v"}};
        // The stage is not checked against the known stage list: an unrecognised name still
        // parses.
        QTest::newRow("unknown stage") << "reticulate:start" << true << "reticulate" << "start" << Params();
        // Non-ASCII text passes through unchanged, here the Unicode replacement character used
        // both as the stage and as a key.
        QTest::newRow("replacement characters") << QString::fromUtf8("\xef\xbf\xbd:start:\xef\xbf\xbd=\xc3\xa9")
                                                << true << QString(QChar::ReplacementCharacter) << "start"
                                                << Params{{QString(QChar::ReplacementCharacter), QString::fromUtf8("\xc3\xa9")}};
        // The explicit length of 9 keeps the embedded NUL in the string, so the parser has to work
        // on the full length rather than stop at it.
        QTest::newRow("NUL inside") << QString::fromLatin1("a\0b:start", 9) << true << QString::fromLatin1("a\0b", 3) << "start" << Params();
        // For invalid rows the stage, status and params columns are placeholders, since parsing()
        // returns after the valid() check.
        QTest::newRow("empty") << "" << false << "" << "" << Params();
        QTest::newRow("no separator") << "loader says hi" << false << "" << "" << Params();
        // A leading colon, or a stage that trims to nothing, makes the record invalid even though
        // a status follows.
        QTest::newRow("leading separator only") << ":start" << false << "" << "" << Params();
        QTest::newRow("blank stage") << "  :start" << false << "" << "" << Params();
        // The 1 << 20 rows (a little over a million characters) check that a very long line is
        // handled like a short one, once invalid and once valid.
        QTest::newRow("1 MiB without separator") << QString(1 << 20, 'x') << false << "" << "" << Params();
        // The long value holds no colon, so all of it is expected to land in err_str.
        QTest::newRow("1 MiB value") << "write_firmware:error:err_code=-1005:err_str=" + QString(1 << 20, 'y') << true
                                     << "write_firmware" << "error"
                                     << Params{{"err_code", "-1005"}, {"err_str", QString(1 << 20, 'y')}};
    }

    void parsing()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        QFETCH(QString, stage);
        QFETCH(QString, status);
        QFETCH(Params, params);
        const TarvoOutRecord rec(line);
        QCOMPARE(rec.valid(), valid);
        // Only valid records are checked further; what an invalid record reports for its stage or
        // parameters is left open.
        if (!valid)
            return;
        QCOMPARE(rec.stage(), stage);
        QCOMPARE(rec.status(), status);
        // Only the expected keys are compared, so an extra parsed key would not fail a row.
        for (auto it = params.begin(); it != params.end(); ++it)
            QCOMPARE(rec.param(it.key()), it.value());
        // A key that the line never mentioned yields an empty string.
        QCOMPARE(rec.param("absent"), QString());
    }

    void stageNames()
    {
        // Each stage constant is wrapped into a "stage:start" line, and its display name is
        // collected in a set.
        const QStringList stages{
            TarvoOutRecord::stageCheckParams(),   TarvoOutRecord::stageOpenDevice(),
            TarvoOutRecord::stageCheckInfo(),     TarvoOutRecord::stageGetDevMode(),
            TarvoOutRecord::stageCheckDevMode(),  TarvoOutRecord::stageGetBootVersion(),
            TarvoOutRecord::stageGetDevFlags(),   TarvoOutRecord::stageGetBootFeatures(),
            TarvoOutRecord::stageCheckBootVer(),  TarvoOutRecord::stageWriteProtData(),
            TarvoOutRecord::stageWriteFirmware(), TarvoOutRecord::stageWriteSign(),
            TarvoOutRecord::stageRecovery(),      TarvoOutRecord::stageStartApp()};
        QSet<QString> names;
        for (const QString &s : stages)
            names << TarvoOutRecord(s + ":start").stageName();
        // The set being as large as the list means no two stages share a display name; the next
        // check rules out an empty one.
        QCOMPARE(names.size(), stages.size());
        QVERIFY(!names.contains(QString()));
        QCOMPARE(TarvoOutRecord("open_device:start").stageName(), QString("Open device"));
        QCOMPARE(TarvoOutRecord("write_sign:start").stageName(), QString("Write signature/hash"));
        // An unknown stage parses but has no display name.
        QCOMPARE(TarvoOutRecord("reticulate:start").stageName(), QString());
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("descr");

        QTest::newRow("device, known code")
            << "write_firmware:error:err_type=device:err_code=-1005" << -1005 << "Device error" << "Flash memory write error";
        // When the code is in the known table, the table text is used even though the loader sent
        // its own err_str.
        QTest::newRow("known code wins over the loader's text")
            << "open_device:error:err_type=interface:err_code=-204:err_str=timeout" << -204 << "Interface error"
            << "TFTP packet response timeout";
        // The rows for -1 and -10003 check the two ends of the expected code table.
        QTest::newRow("first code") << "check_params:error:err_type=utility:err_code=-1" << -1 << "Utility error"
                                    << "Invalid input parameter";
        QTest::newRow("last code") << "write_sign:error:err_type=device:err_code=-10003" << -10003 << "Device error"
                                   << "Unsupported signature hash algorithm";
        // An unknown code falls back to the loader's err_str, and with no err_str to "Unknown
        // error".
        QTest::newRow("unknown code, own text")
            << "check_bootver:error:err_type=utility:err_code=-4242:err_str=Odd failure" << -4242 << "Utility error"
            << "Odd failure";
        QTest::newRow("unknown code, no text") << "a:error:err_type=device:err_code=-4242" << -4242 << "Device error"
                                               << "Unknown error";
        // An unrecognised err_type gives an empty type text, while the code is still looked up.
        QTest::newRow("unknown type") << "a:error:err_type=gremlin:err_code=-1020" << -1020 << ""
                                      << "Main application is't present";
        // An error is never described as a success.
        QTest::newRow("code 0") << "start_app:error:err_type=device:err_code=0" << 0 << "Device error" << "Unknown error";
        // With code 0, err_str is used when present; only without it does the text fall back to
        // "Unknown error".
        QTest::newRow("code 0 with text") << "start_app:error:err_code=0:err_str=Odd" << 0 << "" << "Odd";
        // A code that is not wholly an integer, such as -10x5, reads as 0, and the description
        // comes from err_str.
        QTest::newRow("code not a number") << "a:error:err_type=device:err_code=-10x5:err_str=boom" << 0 << "Device error"
                                           << "boom";
        // 99999999999 does not fit an int, so it also reads as 0.
        QTest::newRow("code out of range") << "a:error:err_code=99999999999" << 0 << "" << "Unknown error";
        QTest::newRow("no code") << "a:error:err_type=utility" << 0 << "Utility error" << "Unknown error";
        // On a status other than error the code reads as 0 and no description is found, while the
        // type text still comes from err_type.
        QTest::newRow("not an error record") << "a:start:err_type=device:err_code=-1005" << 0 << "Device error"
                                             << "Unknown error";
    }

    void errorTexts()
    {
        QFETCH(QString, line);
        QFETCH(int, code);
        QFETCH(QString, type);
        QFETCH(QString, descr);
        const TarvoOutRecord rec(line);
        QCOMPARE(rec.errorCode(), code);
        QCOMPARE(rec.errorTypeDescr(), type);
        QCOMPARE(rec.errorDescr(), descr);
    }
};

// Runs the tests with a core application only, since nothing here opens a widget.
QTEST_GUILESS_MAIN(TestTarvoOutRecord)
#include "tst_TarvoOutRecord.moc"
