// The rich-text writer: escaping, colours and bullets, read back by our own
// reader and by an independent one (unrtf).
#include "LabGuard.h"
#include "MultiTest.h"
#include "report/RtfWriter.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace QTest {
// Lets QCOMPARE print a differing TRtfLine as its quoted text, its three colour components and a "
// bullet" mark. QTest releases the returned string itself, which is why it is copied with qstrdup.
template <>
inline char *toString(const TRtfLine &l)
{
    return qstrdup(QStringLiteral("\"%1\" (%2,%3,%4)%5")
                       .arg(l.Text)
                       .arg(l.Color.r)
                       .arg(l.Color.g)
                       .arg(l.Color.b)
                       .arg(l.Bullet ? " bullet" : "")
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace {

// Covers every escaping case in one document: tabs, a backslash and braces around a literal
// "\par", an empty line, a bulleted line, and non-ASCII text including a character outside the
// Basic Multilingual Plane. Grey and red are each used by two lines, so the colour table must list
// each of them once.
const QList<TRtfLine> Sample = {
    {QStringLiteral("Ping No\t\t1"), TColor(160, 160, 164)},
    {QStringLiteral("C:\\path {braces} and \\par"), TColor(255, 0, 0)},
    {QString(), TColor(255, 0, 0)},
    {QStringLiteral("RTT Minimum:\t12 ms"), TColor(190, 153, 3), true},
    {QStringLiteral("Größe \u20AC \U0001D11E end"), TColor(0, 128, 255)},
    {QStringLiteral("back to grey"), TColor(160, 160, 164)},
};

} // namespace

class TestRtf : public QObject {
    Q_OBJECT

private slots:
    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("plain") << "Host:" << QByteArray("Host:");
        QTest::newRow("backslash") << "a\\b" << QByteArray("a\\\\b");
        QTest::newRow("braces") << "{x}" << QByteArray("\\{x\\}");
        // In RTF a space ends a control word, so "a\tb" becomes "a\tab b" and that space is not
        // text.
        QTest::newRow("tab") << "a\tb" << QByteArray("a\\tab b");
        QTest::newRow("latin") << QStringLiteral("\u00E9") << QByteArray("{\\u233?}");
        QTest::newRow("euro") << QStringLiteral("\u20AC") << QByteArray("{\\u8364?}");
        QTest::newRow("above 32767") << QStringLiteral("\uFF01") << QByteArray("{\\u-255?}");
        // A character beyond 16 bits goes out as its two UTF-16 code units: U+1D11E is 0xD834
        // 0xDD1E, that is 55348 and 56606, written as 55348 − 65536 = −10188 and 56606 − 65536 =
        // −8930.
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001D11E") << QByteArray("{\\u-10188?}{\\u-8930?}");
        // Control characters other than tab are dropped, so "a\x01b" becomes "ab".
        QTest::newRow("control character") << QStringLiteral("a\x01" "b") << QByteArray("ab");
    }

    void escaping()
    {
        QFETCH(QString, text);
        QTEST(TRtfWriter::EscapeText(text), "rtf");
    }

    void documentIsSevenBit()
    {
        TRtfWriter w;
        w.AddLines(Sample);
        const QByteArray doc = w.Document();
        QVERIFY(doc.startsWith("{\\rtf1"));
        QVERIFY(doc.trimmed().endsWith('}'));
        for (const char c : doc)
            QVERIFY(uchar(c) < 0x80);
        // Entry 1 is the document's colour; each line colour comes once.
        QVERIFY(doc.contains("{\\colortbl ;\\red0\\green0\\blue0;\\red160\\green160\\blue164;\\red255\\green0\\blue0;"));
        // Grey is used by two lines of Sample, yet the table holds it once.
        QCOMPARE(doc.count("\\red160\\green160\\blue164;"), 1);
    }

    void readsBackItsLines()
    {
        TRtfWriter w;
        w.AddLines(Sample);
        bool ok = false;
        // The reader must return each line's text, colour and bullet exactly, the empty line
        // included; ok is then true, and false for input that is not RTF.
        QCOMPARE(ReadRtfLines(w.Document(), &ok), Sample);
        QVERIFY(ok);
        ReadRtfLines("not rich text", &ok);
        QVERIFY(!ok);
    }

    // An independent reader finds the same texts.
    void unrtfReadsIt()
    {
        // findExecutable searches the PATH, so the test depends on unrtf being found there.
        const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        ORVIK_REQUIRE(!unrtf.isEmpty(), "unrtf is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pane.rtf"));
        TRtfWriter w;
        w.AddLines(Sample);
        QString error;
        QVERIFY2(w.SaveToFile(file, &error), qPrintable(error));

        QProcess p;
        p.start(unrtf, {QStringLiteral("--html"), file});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QString html = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(html.contains(QStringLiteral("C:\\path {braces} and \\par")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("back to grey")), qPrintable(html));
        // Colours as written.
        QVERIFY2(html.contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive), qPrintable(html));
        // #be9903 is the bullet line's colour 190, 153, 3 in hex (0xbe, 0x99, 0x03), just as
        // #ff0000 is 255, 0, 0.
        QVERIFY2(html.contains(QStringLiteral("#be9903"), Qt::CaseInsensitive), qPrintable(html));
        // Non-ASCII as the characters written (unrtf gives HTML entities).
        const QString text = html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        // Tags are stripped first so that the words split across colour spans run together. unrtf
        // writes the non-BMP character as its two code units 55348 and 56606, the same units the
        // writer escaped.
        QVERIFY2(text.contains(QStringLiteral("Gr&ouml;&szlig;e &euro; &#55348;&#56606; end")), qPrintable(text));
    }

    void saveReplacesAtomically()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pane.rtf"));
        TRtfWriter w;
        w.AddLine(QStringLiteral("first"), TColor(1, 2, 3));
        QVERIFY(w.SaveToFile(file));
        // A folder in the way: the save fails and says so.
        QString error;
        // Saving onto the folder's own path must fail and fill error. The file saved before must
        // still read back with the writer's lines, untouched by the failed save.
        QVERIFY(!w.SaveToFile(dir.path(), &error));
        QVERIFY(!error.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(ReadRtfLines(f.readAll()), w.Lines());
    }
};

ORVIK_REGISTER_TEST(TestRtf)
#include "tst_rtf.moc"
