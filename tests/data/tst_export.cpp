/*
 * Tests that tables export to CSV and JSON with their values kept, reading both files back and
 * comparing them cell by cell. A shared awkward table supplies commas, quotes, mixed line breaks,
 * non-ASCII text, empty strings and null fields. Smaller tables cover blobs turned into text, an
 * empty table and cells a spreadsheet would run as formulas. The failure tests check that a full
 * disk or a cancelled export reports a reason and leaves the earlier file unchanged. One of them
 * mounts a tmpfs and needs root.
 */
#include "ExportReadBack.h"
#include "LabGuard.h"
#include "MultiTest.h"
#include "ScratchMount.h"
#include "data/TableExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A table with what export must carry unchanged: a masked address, commas,
// quotes, line breaks, non-ASCII text, an empty text, a null field.
ResultFile::TTableData awkwardTable()
{
    using T = TFieldType;
    ResultFile::TTableData d;
    // Five fields, each of a type whose exported form differs: integer, short string, wide string,
    // 64-bit integer and date-time.
    d.Fields = {{"No", T::Integer, 0}, {"IPv4Address", T::String, 20}, {"Note", T::WideString, 200},
                {"Big", T::LargeInt, 0}, {"When", T::DateTime, 0}};
    const QDateTime when(QDate(2026, 12, 13), QTime(20, 1, 2, 345), Qt::UTC);
    // Row 2 holds a CRLF and a bare LF, non-ASCII text, a negative LargeInt and a null date. Row 3
    // holds empty strings and a null LargeInt.
    d.Rows = TRowStore(d.Fields, {
        {1, QStringLiteral("****.****.****.****"), QStringLiteral("a, b and \"c\""), qint64(1) << 40, when},
        {2, QStringLiteral("192.0.2.10"), QStringLiteral("line one\r\nline two\nÄ Ω 東京 🚀"), -5, QVariant()},
        {3, QString(), QString(), QVariant(), when},
    });
    return d;
}

} // namespace

class TestTableExport : public QObject {
    Q_OBJECT
private slots:
    void roundTripThroughPython()
    {
        QTemporaryDir dir;
        const QString csvName = dir.filePath(QStringLiteral("t.csv"));
        const QString jsonName = dir.filePath(QStringLiteral("t.json"));
        const auto data = awkwardTable();
        QString error;
        QVERIFY2(ExportTable(data, csvName, TExportFormat::Csv, &error), qPrintable(error));
        QVERIFY2(ExportTable(data, jsonName, TExportFormat::Json, &error), qPrintable(error));

        const QJsonObject back = ReadExportsBack(csvName, jsonName);
        QVERIFY(!back.isEmpty());

        const QJsonArray csv = back.value(QStringLiteral("csv")).toArray();
        // Four CSV rows (the header plus three data rows) against three JSON records.
        QCOMPARE(csv.size(), 4);
        QCOMPARE(csv.at(0).toArray(), (QJsonArray{"No", "IPv4Address", "Note", "Big", "When"}));
        // 1<<40 is written in full as 1099511627776, and the UTC date is in ISO form with
        // milliseconds and Z.
        QCOMPARE(csv.at(1).toArray(), (QJsonArray{"1", "****.****.****.****", "a, b and \"c\"", "1099511627776",
                                                  "2026-12-13T20:01:02.345Z"}));
        // The note with both kinds of line break comes back equal to the stored string, so quoting
        // keeps CRLF and LF apart.
        QCOMPARE(csv.at(2).toArray().at(2).toString(), data.Rows.at(1).at(2).toString());
        // Empty strings and the null LargeInt all export as empty CSV cells.
        QCOMPARE(csv.at(3).toArray(), (QJsonArray{"3", "", "", "", "2026-12-13T20:01:02.345Z"}));

        const QJsonArray json = back.value(QStringLiteral("json")).toArray();
        QCOMPARE(json.size(), 3);
        const QJsonObject first = json.at(0).toObject();
        QCOMPARE(first.keys().size(), 5);
        QVERIFY(first.value(QStringLiteral("No")).isDouble());
        QCOMPARE(first.value(QStringLiteral("Big")).toInteger(), qint64(1) << 40);
        QCOMPARE(first.value(QStringLiteral("IPv4Address")).toString(), QStringLiteral("****.****.****.****"));
        QCOMPARE(json.at(1).toObject().value(QStringLiteral("Note")).toString(), data.Rows.at(1).at(2).toString());
        QCOMPARE(json.at(1).toObject().value(QStringLiteral("Big")).toInt(), -5);
        // Null fields become JSON null, not empty strings.
        QVERIFY(json.at(1).toObject().value(QStringLiteral("When")).isNull());
        QVERIFY(json.at(2).toObject().value(QStringLiteral("Big")).isNull());
    }

    // A blob named as holding a text is exported as that text; any other
    // blob stays bytes in base64.
    void blobTexts()
    {
        ResultFile::TTableData d;
        d.Fields = {{"Output", TFieldType::Blob, 0}, {"Shouted", TFieldType::Blob, 0}, {"Raw", TFieldType::Blob, 0}};
        const QString text = QStringLiteral("Größe, 東京\nline two");
        d.Rows = TRowStore(d.Fields, {{text.toUtf8(), text.toUtf8(), QByteArray("\x00\xff", 2)}});
        // Output uses Utf8BlobText and Shouted a custom converter. Raw has no entry, so it stays
        // base64: the bytes 00 FF encode as "AP8=".
        const TBlobTexts texts{{QStringLiteral("Output"), Utf8BlobText},
                               {QStringLiteral("Shouted"), [](const QByteArray &b) { return QString::fromUtf8(b).toUpper(); }}};
        const QJsonObject row = QJsonDocument::fromJson(TableToJson(d, texts)).array().at(0).toObject();
        QCOMPARE(row.value(QStringLiteral("Output")).toString(), text);
        QCOMPARE(row.value(QStringLiteral("Shouted")).toString(), text.toUpper());
        QCOMPARE(row.value(QStringLiteral("Raw")).toString(), QStringLiteral("AP8="));
        // The text cells hold a comma and a newline, so they are quoted. The base64 cell needs no
        // quotes, and each row ends with CRLF.
        QCOMPARE(TableToCsv(d, texts), "Output,Shouted,Raw\r\n\"" + text.toUtf8() + "\",\"" + text.toUpper().toUtf8()
                                          + "\",AP8=\r\n");
        // Without texts every blob is bytes.
        QCOMPARE(QJsonDocument::fromJson(TableToJson(d)).array().at(0).toObject().value(QStringLiteral("Output")).toString(),
                 QString::fromLatin1(text.toUtf8().toBase64()));
    }

    void emptyTable()
    {
        ResultFile::TTableData d;
        d.Fields = {{"No", TFieldType::Integer, 0}, {"URL", TFieldType::String, 10}};
        // An empty table still writes its header line, and its JSON is an empty array.
        QCOMPARE(TableToCsv(d), QByteArray("No,URL\r\n"));
        QCOMPARE(QJsonDocument::fromJson(TableToJson(d)).array().size(), 0);
    }

    // A text cell a spreadsheet would run as a formula gets a ' before it;
    // numbers, and texts that start otherwise, are as they were.
    void formulaCellsDefused()
    {
        ResultFile::TTableData d;
        d.Fields = {{"Text", TFieldType::WideString, 50}, {"Number", TFieldType::Integer, 0}};
        d.Rows = TRowStore(d.Fields, {{QStringLiteral("=HYPERLINK(\"x\")"), -5}, {QStringLiteral("+1"), 1}, {QStringLiteral("-2"), 2},
                  {QStringLiteral("@SUM(A1)"), 3}, {QStringLiteral("\tx"), 4}, {QStringLiteral("\rx"), 5},
                  {QStringLiteral("a=b"), 6}});
        // Traced: the HYPERLINK text gets a ' and, holding quotes, is quoted with its quotes
        // doubled. "+1", "-2", "@SUM(A1)" and the tab text get a ' without quotes. "\rx" gets a '
        // and is quoted because of the CR. "a=b" and the numbers, -5 included, are unchanged.
        QCOMPARE(TableToCsv(d), QByteArray("Text,Number\r\n\"'=HYPERLINK(\"\"x\"\")\",-5\r\n'+1,1\r\n'-2,2\r\n"
                                           "'@SUM(A1),3\r\n'\tx,4\r\n\"'\rx\",5\r\na=b,6\r\n"));
    }

    // The disk fills up: the system's reason, the previous file kept. The
    // folder forbids a new file but the export may be written: it is
    // written in place.
    void exportsOnHardFileSystems()
    {
        ORVIK_REQUIRE(geteuid() == 0, "mounting a tmpfs needs root");
        QTemporaryDir dir;
        // A 64 KiB tmpfs is far smaller than the export, so the write fails for lack of space.
        TScratchMount mount(dir.path(), QStringLiteral("size=64k,mode=0755"));
        ORVIK_REQUIRE(mount.mounted, "cannot mount a tmpfs");
        const QString name = dir.filePath(QStringLiteral("prev.csv"));
        QFile previous(name);
        QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write("previous") == 8);
        previous.close();

        ResultFile::TTableData big = awkwardTable();
        // Doubling twelve times turns 3 rows into 3 × 4096 = 12288 rows.
        for (int i = 0; i < 12; ++i) {
            const TRowStore half = big.Rows;
            for (const TRecord &row : half)
                big.Rows.append(row);
        } // about 1 MB of CSV
        QString error;
        QVERIFY(!ExportTable(big, name, TExportFormat::Csv, &error));
        QVERIFY2(error.contains(QLatin1String("No space left on device")), qPrintable(error));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), QByteArray("previous"));
        previous.close();

        // The bind mount keeps prev.csv writable while the folder turns read-only, so no new file
        // can be made there. The export still succeeds by writing into the existing file.
        QVERIFY(mount.keepWritable(name) && mount.remountFolderReadOnly());
        QVERIFY(ExportTable(awkwardTable(), name, TExportFormat::Csv, &error));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), TableToCsv(awkwardTable()));
    }

    void failedExportKeepsPreviousFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("t.csv"));
        QFile previous(name);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous");
        previous.close();
        // With cancel already set, the export stops, fails with a message and leaves the previous
        // file as it was.
        std::atomic_bool cancel{true};
        QString error;
        QVERIFY(!ExportTable(awkwardTable(), name, TExportFormat::Csv, &error, &cancel));
        QVERIFY(!error.isEmpty());
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), QByteArray("previous"));
        // A path inside a missing folder fails, and the error names that path.
        QVERIFY(!ExportTable(awkwardTable(), dir.filePath(QStringLiteral("missing/t.json")), TExportFormat::Json, &error));
        QVERIFY(error.contains(QLatin1String("missing/t.json")));
    }
};

ORVIK_REGISTER_TEST(TestTableExport)
#include "tst_export.moc"
