// The embedded browser: pages from memory, the trace map in the map window
// over a stand-in of the map library, page preview with its document
// information, cancelled new windows.
#include "GeoTestSupport.h"
#include "MultiTest.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "geo/DocumentInfo.h"
#include "geo/GeolocationUnit.h"
#include "geo/WebBrowser.h"
#include "geo/WebSheet.h"
#include "support/Orvik_Net.h"
#include "widgets/RichTextPane.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>
#include <QFile>

using namespace GeoTest;

namespace {

// Whether the browser engine's library is in this process.
bool engineInMemory()
{
    // /proc/self/maps lists the files mapped into this process; if it cannot be opened, the answer
    // is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Reads window.__maps, which the served map script fills; until it exists the script returns '',
// which parses to an empty object, so every value reads as 0.
QJsonObject mapRecord(TWebBrowser *browser)
{
    const QString json = Evaluate(browser, "window.__maps ? JSON.stringify(window.__maps) : ''").toString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

// TestBrowser is the class name that geo_main's first argument matches to run only these tests.
class TestBrowser : public QObject {
    Q_OBJECT

    TStubServer m_stub;

private slots:
    // Runs once before the other slots, so they share one stub server and one Services.ini. The
    // map host, key, marker image and preview address are all taken from the stub.
    void initTestCase()
    {
        const QString previewPage = QStringLiteral(
            "<!DOCTYPE html><html dir=\"ltr\"><head><title>Stub preview page</title>"
            "<meta charset=\"utf-8\"></head><body><h1>Preview</h1>"
            "<a id=\"away\" href=\"/preview\" target=\"_blank\">away</a>"
            "<script>window.open('/preview');</script></body></html>");
        // The map script is served from a file with a JavaScript type, and the preview page sets a
        // cookie that the preview report later shows as "session=abc".
        const QJsonArray routes{
            With(With(Route("/maps/api/js", QString()), "file", ORVIK_GEO_TEST_DATA "/fake-maps.js"), "type",
                 "application/javascript"),
            With(With(Route("/preview", previewPage), "type", "text/html; charset=utf-8"), "headers",
                 QJsonObject{{"Set-Cookie", "session=abc; Path=/"}}),
        };
        // The stub is started with no certificate authority; the preview test expects an http:
        // address from it.
        GEO_START_STUB(m_stub, routes, nullptr);
        WriteServices([&](TServiceSettings &s) {
            s.MapHost = m_stub.BaseUrl();
            s.MapKey = "TESTKEY";
            s.MarkerImage = m_stub.BaseUrl() + "/marker.png";
            s.PreviewAddress = m_stub.BaseUrl() + "/preview";
            s.TotalTimeout = 20000;
        });
    }

    // QTest runs the slots in declaration order, and this one comes first in the class. The engine
    // check holds only while nothing earlier has shown a browser, because once loaded the library
    // stays in the process.
    void viewIsMadeWhenFirstShown()
    {
        TWebBrowser browser;
        browser.resize(300, 200);
        QSignalSpy complete(&browser, &TWebBrowser::DocumentComplete);
        // The page is kept while no view exists and loaded when the view is made on show.
        browser.LoadPage("<html><head><title>early</title></head><body>kept until shown</body></html>");
        QTest::qWait(100);
        QVERIFY(!browser.ViewCreated());
        QVERIFY(!engineInMemory()); // nothing so far has loaded the engine
        browser.show();
        QVERIFY2(browser.ViewCreated(), qPrintable(TWebBrowser::EngineError()));
        QVERIFY(TWebBrowser::EngineLoaded() && engineInMemory());
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 30000);
        // The first argument of DocumentComplete reports success.
        QVERIFY(complete[0][0].toBool());
        // A page from memory is served under the browser's own scheme.
        QCOMPARE(browser.Url().scheme(), QString::fromLatin1(TWebBrowser::PageScheme));
        QCOMPARE(Evaluate(&browser, "document.title").toString(), QStringLiteral("early"));
    }

    void largePageFromMemory()
    {
        // Far above what setHtml takes (2 MB).
        TWebBrowser browser;
        browser.show();
        QSignalSpy complete(&browser, &TWebBrowser::DocumentComplete);
        QString page = QStringLiteral("<html><body><div id=\"end\">");
        page += QString(3 * 1024 * 1024, QLatin1Char('x'));
        page += QStringLiteral("</div></body></html>");
        browser.LoadPage(page);
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 30000);
        // The text length proves that all 3 MiB arrived, not a cut page.
        QCOMPARE(Evaluate(&browser, "document.getElementById('end').textContent.length").toInt(), 3 * 1024 * 1024);
    }

    void traceMap_data()
    {
        // Markers and path points count only the located hops: in the first row the empty third
        // hop is left out, giving 3 of 4.
        QTest::addColumn<QStringList>("latitudes"); // one per hop, empty: not located
        QTest::addColumn<QStringList>("longitudes");
        QTest::addColumn<int>("markers");
        QTest::addColumn<int>("pathPoints");
        QTest::newRow("hops 1, 2 and 4 located") << QStringList{"52.23", "50.11", "", "40.71"}
                                                 << QStringList{"21.01", "8.68", "", "-74.01"} << 3 << 3;
        QTest::newRow("one hop") << QStringList{"35.68"} << QStringList{"139.69"} << 1 << 1;
    }
    void traceMap()
    {
        QFETCH(QStringList, latitudes);
        QFETCH(QStringList, longitudes);
        QFETCH(int, markers);
        QFETCH(int, pathPoints);
        TResultTable trace(QStringLiteral("TraceData"), TTraceDataModule::TraceFields());
        // The first hop's address closes the script tag and carries both kinds of quote, so it
        // would run if the page inserted it raw.
        const QString evil = QStringLiteral("</script><script>window.__xss=1;alert(1)</script>\"'");
        for (int i = 0; i < latitudes.size(); ++i) {
            trace.Append();
            trace.SetField("HopNo", i + 1);
            trace.SetField("ResultAddress", i == 0 ? evil : QStringLiteral("hop%1.example").arg(i + 1));
            trace.SetField("ResultIPv4", QStringLiteral("192.0.2.%1").arg(i + 1));
            trace.SetField("ResultIPv6", QStringLiteral("::ffff:192.0.2.%1").arg(i + 1));
            trace.SetField("Latitude", latitudes[i]);
            trace.SetField("Longitude", longitudes[i]);
            // Unlocated hops get null country values.
            trace.SetField("CountryCode", latitudes[i].isEmpty() ? QString() : QStringLiteral("XX"));
            trace.SetField("CountryName", latitudes[i].isEmpty() ? QString() : QStringLiteral("Testland"));
            trace.Post();
        }
        TGeolocationForm form;
        form.SetTraceTable(&trace);
        QSignalSpy complete(form.WebBrowser, &TWebBrowser::DocumentComplete);
        form.show(); // the window builds and loads the trace page as it is shown
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 30000);
        // The record is read only after its listener count reaches the expected marker count, so
        // the page's script has set up every marker.
        QTRY_VERIFY_WITH_TIMEOUT(mapRecord(form.WebBrowser).value("listeners").toInt() == markers, 20000);

        const QJsonObject rec = mapRecord(form.WebBrowser);
        // The key and the marker image URL come from the Services.ini written in initTestCase.
        QCOMPARE(rec["key"].toString(), QStringLiteral("TESTKEY"));
        QCOMPARE(rec["callback"].toString(), QStringLiteral("initMap"));
        QCOMPARE(rec["maps"].toInt(), 1);
        QCOMPARE(rec["styles"].toInt(), 18);
        QCOMPARE(rec["zoom"].toInt(), 2);
        QCOMPARE(rec["markers"].toArray().size(), markers);
        QCOMPARE(rec["infoWindows"].toArray().size(), markers);
        // paths holds one entry per path, that path's point count, so a single path of pathPoints
        // points is expected.
        QCOMPARE(rec["paths"].toArray(), QJsonArray{pathPoints});
        QCOMPARE(rec["pathsOnMap"].toInt(), 1);
        QCOMPARE(rec["images"].toArray().at(0).toString(), m_stub.BaseUrl() + "/marker.png");
        QCOMPARE(rec["markers"].toArray().at(0).toObject()["lat"].toDouble(), latitudes[0].toDouble());
        // The reverse name with a script in it is text in its bubble, nothing more.
        QVERIFY(Evaluate(form.WebBrowser, "typeof window.__xss").toString() == QStringLiteral("undefined"));
        // The info window holds the address HTML-escaped.
        QVERIFY(rec["infoWindows"].toArray().at(0).toString().contains("Address: &lt;/script&gt;&lt;script&gt;"));

        // The memo gets one "Router No" block per hop, located or not.
        QCOMPARE(form.AddressMemo->Text().count("Router No"), latitudes.size());
        QCOMPARE(form.PingProgressBar->value(), 0);
        if (latitudes.size() > 1)
            SavePicture(&form, "map.png");

        // Shown again, the memo takes the hop blocks once more.
        form.hide();
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 2, 30000);
        // The blocks are added again, not replaced: 4 hops give 8.
        QCOMPARE(form.AddressMemo->Text().count("Router No"), 2 * latitudes.size());
    }

    void preview()
    {
        // The main window's web sheet as far as the preview needs it.
        QWidget sheet;
        // Only the widgets that PreviewAddress uses are built: the address line, the browser and
        // the memo.
        auto *layout = new QVBoxLayout(&sheet);
        auto *address = new QLineEdit(&sheet);
        auto *split = new QSplitter(Qt::Vertical, &sheet);
        auto *browser = new TWebBrowser(split);
        auto *memo = new TRichTextPane(split);
        layout->addWidget(new QLabel("Google Map ID: N/A", &sheet));
        layout->addWidget(address);
        layout->addWidget(split, 1);
        split->setSizes({420, 300});
        sheet.resize(900, 760);
        sheet.show();

        bool done = false;
        WebSheet::PreviewAddress(browser, address, memo, [&] { done = true; });
        // The address line starts empty and is filled with PreviewAddress from Services.ini.
        QCOMPARE(address->text(), m_stub.BaseUrl() + "/preview"); // the default preview address
        QTRY_VERIFY_WITH_TIMEOUT(done, 40000);

        const QString url = m_stub.BaseUrl() + "/preview";
        QStringList lines = memo->Text().split('\n');
        QCOMPARE(lines.size(), 21);
        // Host and Modified Date differ by machine and time, so they must only have something
        // after their label; then they are replaced by "*" for the full comparison.
        QVERIFY2(lines[5].startsWith("Host:\t\t") && lines[5].size() > 7, qPrintable(lines[5]));
        QVERIFY2(lines[12].startsWith("Modified Date:\t") && lines[12].size() > 16, qPrintable(lines[12]));
        lines[5] = "Host:\t\t*";
        lines[12] = "Modified Date:\t*";
        QCOMPARE(lines, (QStringList{"Title:\t\tStub preview page", "Full URL:\t\t" + url, "Domain:\t\t127.0.0.1",
                                     "Protocol:\t\thttp:", "IP Address:\t127.0.0.1", "Host:\t\t*",
                                     "Current Path:\t-", "Current URI:\t-", "Secure Level:\t-",
                                     "Default Charset:\tN/A", "Charset:\t\tUTF-8", "Created Date:\tN/A",
                                     "Modified Date:\t*", "Update Date:\tN/A", "Unique ID:\tN/A", "Directory:\tltr",
                                     "Base URL:\t" + url, "Media:\t\ttext/html", "Unencoded URL:\t" + url,
                                     "Compat Mode:\tCSS1Compat", "Cookie:\t\tsession=abc"}));
        // The preview leaves the page's domain in WebDocument::CurrentDomain.
        QCOMPARE(WebDocument::CurrentDomain, QStringLiteral("127.0.0.1"));
        // The page's own window.open and a click on its target=_blank link open nothing.
        QTRY_COMPARE_WITH_TIMEOUT(browser->BlockedWindows(), 1, 10000);
        Evaluate(browser, "document.getElementById('away').click()");
        QTRY_COMPARE_WITH_TIMEOUT(browser->BlockedWindows(), 2, 10000);
        QCOMPARE(browser->Url().toString(), url);
        SavePicture(&sheet, "websheet.png");
    }

    void previewOfUnreachableAddress()
    {
        QWidget sheet;
        auto *layout = new QVBoxLayout(&sheet);
        // Listening takes a free port, and closing it again leaves a port where a connection is
        // refused.
        QTcpServer closed; // a port that was free a moment ago: nobody listens there now
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1/nothing").arg(closed.serverPort());
        closed.close();
        auto *address = new QLineEdit(url, &sheet);
        auto *browser = new TWebBrowser(&sheet);
        auto *memo = new TRichTextPane(&sheet);
        layout->addWidget(address);
        layout->addWidget(browser, 1);
        layout->addWidget(memo, 1);
        sheet.resize(900, 760);
        sheet.show();
        bool done = false;
        WebSheet::PreviewAddress(browser, address, memo, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 40000);

        // The report tells the address asked for and why it failed, not the
        // engine's own page about the failure.
        const QString text = memo->Text();
        // The report must not come from the engine's own error page.
        QVERIFY2(!text.contains("chrome"), qPrintable(text));
        const QStringList lines = text.split('\n');
        // A "Load error" line follows the URL, with the engine's error name.
        QCOMPARE(lines.mid(0, 5), (QStringList{"Title:\t\tN/A", "Full URL:\t\t" + url,
                                               "Load error:\tnet::ERR_CONNECTION_REFUSED", "Domain:\t\t127.0.0.1",
                                               "Protocol:\t\thttp:"}));
        QVERIFY(lines.contains("Base URL:\t" + url));
        QCOMPARE(browser->Url().toString(), url);
    }

    void documentInformation_data()
    {
        // Each row is what the page script read, as JSON, and the full report lines expected from
        // it.
        QTest::addColumn<QJsonObject>("read");
        QTest::addColumn<QStringList>("expected"); // lines that differ from the first row's
        QTest::newRow("nothing readable")
            << QJsonObject{}
            << QStringList{"Title:\t\tN/A", "Full URL:\t\tN/A", "Domain:\t\tN/A", "Protocol:\t\tN/A",
                           "IP Address:\t0.0.0.0", "Host:\t\tLocal or wrong IP", "Current Path:\t-",
                           "Current URI:\t-", "Secure Level:\t-", "Server: \t\tThe server not found",
                           "Default Charset:\tN/A", "Charset:\t\tN/A", "Created Date:\tN/A", "Modified Date:\tN/A",
                           "Update Date:\tN/A", "Unique ID:\tN/A", "Directory:\tN/A", "Base URL:\tN/A",
                           "Media:\t\tN/A", "Unencoded URL:\tN/A", "Compat Mode:\tN/A", "Cookie:\t\tN/A"};
        // An empty title, cookie or dir is written as "-", and a present empty domain leaves out
        // the "Server" line, giving 21 lines.
        QTest::newRow("empty values; an empty domain is written as read")
            << QJsonObject{{"title", ""}, {"domain", ""}, {"cookie", ""}, {"dir", ""}}
            << QStringList{"Title:\t\t-", "Full URL:\t\tN/A", "Domain:\t\t", "Protocol:\t\tN/A",
                           "IP Address:\t0.0.0.0", "Host:\t\tLocal or wrong IP", "Current Path:\t-",
                           "Current URI:\t-", "Secure Level:\t-", "Default Charset:\tN/A", "Charset:\t\tN/A",
                           "Created Date:\tN/A", "Modified Date:\tN/A", "Update Date:\tN/A", "Unique ID:\tN/A",
                           "Directory:\t-", "Base URL:\tN/A", "Media:\t\tN/A", "Unencoded URL:\tN/A",
                           "Compat Mode:\tN/A", "Cookie:\t\t-"};
        // A number or a null is treated like a missing key.
        QTest::newRow("a value that is not text could not be read")
            << QJsonObject{{"title", 5}, {"domain", QJsonValue::Null}}
            << QStringList{"Title:\t\tN/A", "Full URL:\t\tN/A", "Domain:\t\tN/A", "Protocol:\t\tN/A",
                           "IP Address:\t0.0.0.0", "Host:\t\tLocal or wrong IP", "Current Path:\t-",
                           "Current URI:\t-", "Secure Level:\t-", "Server: \t\tThe server not found",
                           "Default Charset:\tN/A", "Charset:\t\tN/A", "Created Date:\tN/A", "Modified Date:\tN/A",
                           "Update Date:\tN/A", "Unique ID:\tN/A", "Directory:\tN/A", "Base URL:\tN/A",
                           "Media:\t\tN/A", "Unencoded URL:\tN/A", "Compat Mode:\tN/A", "Cookie:\t\tN/A"};
    }
    void documentInformation()
    {
        QFETCH(QJsonObject, read);
        QFETCH(QStringList, expected);
        TDocumentInfo info = TDocumentInfo::FromJson(read);
        ResolveDocumentHost(info); // no domain: no name is looked up
        QCOMPARE(DocumentInformationLines(info), expected);
    }
};

// Registers the class in the registry that geo_main walks, creating each test object in turn.
ORVIK_REGISTER_TEST(TestBrowser)
#include "tst_browser.moc"
