// Map pages as text: the templates, the fragments with their numbering and
// path, the progress rule, and text from outside that must stay inert.
#include "MultiTest.h"
#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "geo/MapPages.h"
#include "settings/ServiceSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace MapPages;

namespace {

struct Hop {
    QString lat, lng;
    QString name = QStringLiteral("router.example");
};
} // namespace
Q_DECLARE_METATYPE(Hop)
namespace {

// Builds a trace table with one posted record per hop, numbered from 1 in both No and HopNo. Pings
// are 10+n, 20+n and 30+n, so hop 2 gets 12, 22 and 32 ms. Its IPv4 is 192.0.2.2.
// fragmentsOfOneHop relies on exactly these numbers.
void fillTrace(TResultTable &t, const QList<Hop> &hops)
{
    t.CreateDataSet(TTraceDataModule::TraceFields());
    int n = 0;
    for (const Hop &h : hops) {
        ++n;
        t.Append();
        t.SetField("No", n);
        t.SetField("HopNo", n);
        t.SetField("Ping01", 10 + n);
        t.SetField("Ping02", 20 + n);
        t.SetField("Ping03", 30 + n);
        t.SetField("ResultAddress", h.name);
        t.SetField("ResultIPv4", QStringLiteral("192.0.2.%1").arg(n));
        t.SetField("ResultIPv6", QStringLiteral("::ffff:192.0.2.%1").arg(n));
        t.SetField("CountryCode", "PL");
        t.SetField("CountryName", "Poland");
        t.SetField("Latitude", h.lat);
        t.SetField("Longitude", h.lng);
        t.Post();
    }
}

// The texts of the JavaScript string literals after "content: " in a page.
QStringList bubbleContents(const QString &page)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("content: (\"(?:[^\"\\\\]|\\\\.)*\")\\}\\);"));
    for (auto it = re.globalMatch(page); it.hasNext();) {
        const QJsonDocument doc = QJsonDocument::fromJson("[" + it.next().captured(1).toUtf8() + "]");
        out << doc.array().at(0).toString(QStringLiteral("<not a string literal>"));
    }
    return out;
}

// Collects every whole match of pattern, in page order. The expression is built on each call
// because the pattern differs between callers.
QStringList names(const QString &page, const QString &pattern)
{
    QStringList out;
    const QRegularExpression re(pattern);
    for (auto it = re.globalMatch(page); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

} // namespace

// Data-driven Qt tests: each slot ending in _data supplies the rows that the slot of the same name
// fetches with QFETCH.
class TestMapPages : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs the trace and address variants of one template family, so templates checks
    // the skeleton the two share.
    void templates_data()
    {
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QString>("address");
        QTest::newRow("provider") << ProviderTemplate(true, "maps.example.test", "AIzaKEY")
                                  << ProviderTemplate(false, "maps.example.test", "AIzaKEY");
        QTest::newRow("Leaflet") << LeafletTemplate(true, "http://tiles.test/{z}/{x}/{y}.png", "Tiles")
                                 << LeafletTemplate(false, "http://tiles.test/{z}/{x}/{y}.png", "Tiles");
    }
    void templates()
    {
        QFETCH(QString, trace);
        QFETCH(QString, address);
        for (const QString &page : {trace, address}) {
            QVERIFY(page.startsWith("<!DOCTYPE html>"));
            QVERIFY(page.contains("<title>Styled Maps - Night Mode</title>"));
            QVERIFY(page.contains("<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\">"));
            QVERIFY(page.contains("<meta charset=\"utf-8\">"));
            QVERIFY(page.contains("<div id=\"map\"></div>"));
            // Both families must hold the same google.maps text, so the Leaflet page carries it as
            // well.
            QVERIFY(page.contains("var map = new google.maps.Map(document.getElementById('map'), {"));
            QVERIFY(page.contains("center: {lat: 40.674, lng: -73.945}"));
            QVERIFY(page.contains("zoom: 2,"));
            // The count of style rules with a colour pins the whole night style, not just the
            // sampled rule below.
            QCOMPARE(page.count("stylers: [{color: '#"), 18);
            QVERIFY(page.contains("featureType: 'road.highway',\n              elementType: 'labels.text.fill',\n"
                                  "              stylers: [{color: '#f3d19c'}]"));
            // BuildTracePage replaces these placeholders. They must appear in this order,
            // separated by blank lines, just before initMap closes.
            QVERIFY(page.contains("\n[- IMAGE -]\n\n[- POSITION -]\n\n[- IP INFO -]\n\n[- MARKER -]\n\n[- OPEN INFO -]\n      }"));
            // A library that cannot be loaded is told in words.
            QVERIFY(page.contains("showMapMessage(\"The map library could not be loaded"));
        }
        // Only the trace variant carries the TRACE tag, followed by the polyline that draws
        // tracePathCoordinates.
        QVERIFY(trace.contains("\n[- TRACE -]\n        tracePath = new google.maps.Polyline({\n"
                               "          path: tracePathCoordinates,\n          strokeColor: '#E68A00',\n"
                               "          strokeOpacity: 1.0,\n          strokeWeight: 2\n        });\n"
                               "        tracePath.setMap(map);\n"));
        QVERIFY(!address.contains("TRACE") && !address.contains("tracePath"));
        // The tags come after the map is made, inside initMap.
        QVERIFY(trace.indexOf("[- TRACE -]") > trace.indexOf("new google.maps.Map"));
    }

    void providerLibrary()
    {
        for (bool trace : {true, false}) {
            QVERIFY(ProviderTemplate(trace, "maps.example.test", "AIzaKEY")
                        .contains("<script async defer\n    src=\"https://maps.example.test/maps/api/js?key=AIzaKEY&amp;callback=initMap\">"));
        }
        // A key or host from the settings cannot leave the attribute.
        const QString odd = ProviderTemplate(false, "maps.example.test\"><script>x()</script>", "k\"&<>");
        QVERIFY(!odd.contains("<script>x()"));
        QVERIFY(odd.contains("key=k%22%26%3C%3E&amp;callback=initMap"));
    }

    void leafletLibraryAndTiles()
    {
        const QString page = LeafletTemplate(true, "http://tiles.test:8080/{z}/{x}/{y}.png", "Tiles & more");
        QVERIFY(page.contains("<link rel=\"stylesheet\" href=\"orvik-page:leaflet/leaflet.css\">"));
        QVERIFY(page.contains("<script src=\"orvik-page:leaflet/leaflet.js\"></script>"));
        QVERIFY(!page.contains("maps/api/js"));
        QVERIFY(page.contains("(\"orvik-page:leaflet/\", \"http://tiles.test:8080/{z}/{x}/{y}.png\", "
                              "\"Tiles \\u0026amp; more\", \"The map tiles could not be loaded from tiles.test:8080.\");"));
        // The dark look comes from a filter on the tiles.
        QVERIFY(page.contains(".leaflet-tile-pane {\n        filter: invert(100%)"));
        // Tile address and attribution from the settings stay strings; the
        // attribution is text, not markup.
        const QString odd = LeafletTemplate(false, "http://t.test/\"</script><script>x()</script>", "<b onclick=y()>");
        QVERIFY(!odd.contains("<script>x()"));
        QVERIFY(!odd.contains("<b onclick"));
        // The odd page has exactly as many closing script tags as the normal one, so nothing from
        // the settings ended a script element early.
        QCOMPARE(odd.count("</script>"), page.count("</script>"));
    }

    // Without a map key, MapTemplate gives the Leaflet page built from the tile settings. Once
    // host and key are set, it gives the provider page.
    void keyChoosesTheLibrary()
    {
        TServiceSettings services;
        services.TileUrl = "http://tiles.test/{z}/{x}/{y}.png";
        services.TileAttribution = "Tiles";
        QCOMPARE(MapTemplate(true, services), LeafletTemplate(true, services.TileUrl, services.TileAttribution));
        services.MapHost = "maps.example.test";
        services.MapKey = "K";
        QCOMPARE(MapTemplate(false, services), ProviderTemplate(false, "maps.example.test", "K"));
        // Out of the box: Leaflet over OpenStreetMap.
        QVERIFY(MapTemplate(false, TServiceSettings()).contains("\"https://tile.openstreetmap.org/{z}/{x}/{y}.png\""));
    }

    // Positions are named by record number, not by how many hops were located: hop 3 has no
    // location, so the names jump from Position2 to Position4. A hop with only one coordinate
    // counts as not located. So does one whose coordinate is not a plain decimal ("2e3", or text
    // carrying script).
    void tracePage_data()
    {
        QTest::addColumn<QList<Hop>>("hops");
        QTest::addColumn<QStringList>("positions");
        QTest::addColumn<QString>("path");
        const Hop none{};
        QTest::newRow("hops 1, 2 and 4 located")
            << QList<Hop>{{"52.2297", "21.0122"}, {"50.06", "19.94"}, none, {"48.8566", "2.3522"}}
            << QStringList{"Position1", "Position2", "Position4"}
            << "[{lat: 52.2297, lng: 21.0122}, {lat: 50.06, lng: 19.94}, {lat: 48.8566, lng: 2.3522}]";
        QTest::newRow("one hop") << QList<Hop>{{"-33.8688", "151.2093"}} << QStringList{"Position1"}
                                 << "[{lat: -33.8688, lng: 151.2093}]";
        QTest::newRow("no hop located") << QList<Hop>{none, none} << QStringList{} << "[]";
        QTest::newRow("empty table") << QList<Hop>{} << QStringList{} << "[]";
        QTest::newRow("only one coordinate") << QList<Hop>{{"52.1", ""}, {"", "21"}, {"1", "2"}}
                                             << QStringList{"Position3"} << "[{lat: 1, lng: 2}]";
        QTest::newRow("coordinates that are not numbers")
            << QList<Hop>{{"52.1});alert(1);//", "1"}, {"1", "2e3"}, {"10.5", "-20.25"}}
            << QStringList{"Position3"} << "[{lat: 10.5, lng: -20.25}]";
    }
    void tracePage()
    {
        QFETCH(QList<Hop>, hops);
        QFETCH(QStringList, positions);
        QFETCH(QString, path);
        TResultTable table;
        fillTrace(table, hops);
        const TTracePage page = BuildTracePage(table, ProviderTemplate(true, "maps.example.test", "K"), "https://img.test/m.png");

        // The var names must match the expected list exactly and in order, with "var " put before
        // each expected name.
        QCOMPARE(names(page.Page, "var Position\\d+"), QStringList(positions).replaceInStrings("Position", "var Position"));
        QCOMPARE(page.Located, positions.size());
        QCOMPARE(page.Page.count("new google.maps.Marker({"), positions.size());
        QCOMPARE(page.Page.count("new google.maps.InfoWindow({"), positions.size());
        QCOMPARE(page.Page.count(".addListener(\"click\""), positions.size());
        QVERIFY(page.Page.contains("var tracePathCoordinates = " + path + ";"));
        QVERIFY(page.Page.contains("var image = \"https://img.test/m.png\";"));
        // Every placeholder is replaced even when nothing is located, including for the empty
        // table.
        for (const char *tag : {"[- TRACE -]", "[- IMAGE -]", "[- POSITION -]", "[- IP INFO -]", "[- MARKER -]", "[- OPEN INFO -]"})
            QVERIFY(!page.Page.contains(QLatin1String(tag)));
        // One memo block of nine lines per record, located or not.
        QCOMPARE(page.Memo.size(), 9 * int(hops.size()));
    }

    void fragmentsOfOneHop()
    {
        TResultTable table;
        // The first hop has no location and the second is located. The fragments therefore carry
        // the record number 2, and each begins with CRLF.
        fillTrace(table, {{"", ""}, {"52.2297", "21.0122", "gw.example"}});
        const TTracePage page = BuildTracePage(table, ProviderTemplate(true, "h", "k"), "i");
        QVERIFY(page.Page.contains("\r\nvar Position2 = {lat: 52.2297, lng: 21.0122};"));
        QVERIFY(page.Page.contains("\r\nvar InfoWindow2 = new google.maps.InfoWindow({content: \"Hop No: 2\\u003Cbr\\u003E"
                                   "Address: gw.example\\u003Cbr\\u003EIPv4: 192.0.2.2\\u003Cbr\\u003EPing-1: 12 ms"
                                   "\\u003Cbr\\u003EPing-2: 22 ms\\u003Cbr\\u003EPing-3: 32 ms\"});"));
        QVERIFY(page.Page.contains("\r\nMarker2 = new google.maps.Marker({map: map,position: Position2,icon: image,draggable: true});"));
        QVERIFY(page.Page.contains("\r\nMarker2.addListener(\"click\", function(){InfoWindow2.open(map, Marker2)});"));
        QCOMPARE(bubbleContents(page.Page),
                 QStringList{"Hop No: 2<br>Address: gw.example<br>IPv4: 192.0.2.2<br>Ping-1: 12 ms<br>Ping-2: 22 ms<br>Ping-3: 32 ms"});
        // Entries from index 9 onward are the second record's memo block: a "Router No" header,
        // tab-aligned fields, and an empty line that ends the block.
        QCOMPARE(page.Memo.mid(9), (QStringList{"Router No2", "URL \t\tgw.example", "IPv4 \t\t192.0.2.2",
                                                "IPv6 \t\t::ffff:192.0.2.2", "Country code \tPL", "Country name \tPoland",
                                                "Latitude\t\t52.2297", "Longitude\t\t21.0122", ""}));
    }

    // Each row's text is used both as the hop's address and as the marker image address.
    void outsideTextStaysInert_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("script end tag") << "</script><script>alert(1)</script>";
        QTest::newRow("quotes") << "a\"b'c\\\"});alert(1);//";
        QTest::newRow("html in the bubble") << "<img src=x onerror=alert(1)>";
        QTest::newRow("line ends") << "a\r\nb\u2028c";
        QTest::newRow("a tag of the template") << "[- MARKER -][- open info -]";
    }
    void outsideTextStaysInert()
    {
        QFETCH(QString, name);
        TResultTable table;
        fillTrace(table, {{"1.5", "2.5", name}});
        const QString pageTemplate = ProviderTemplate(true, "h", "k");
        const QString page = BuildTracePage(table, pageTemplate, name).Page;
        QCOMPARE(page.count("</script>"), pageTemplate.count("</script>")); // the template's own
        QVERIFY(!page.contains("alert(1)</script>"));
        QVERIFY(!page.contains("<img"));
        // A name holding a template tag such as "[- MARKER -]" must not produce a second marker.
        QCOMPARE(page.count("new google.maps.Marker("), 1);
        // The bubble shows the name as text: HTML-escaped inside a string literal.
        const QStringList bubbles = bubbleContents(page);
        QCOMPARE(bubbles.size(), 1);
        QVERIFY2(bubbles[0].contains("Address: " + HtmlText(name) + "<br>"), qPrintable(bubbles[0]));
        // The marker picture's address comes back as it was given.
        static const QRegularExpression image(QStringLiteral("var image = (\"(?:[^\"\\\\]|\\\\.)*\");"));
        const QString literal = image.match(page).captured(1);
        // The image address is only escaped as a string literal, not HTML-escaped, so decoding it
        // gives the input back unchanged.
        QCOMPARE(QJsonDocument::fromJson("[" + literal.toUtf8() + "]").array().at(0).toString(), name);
    }

    // The expected values follow k/(n-1)*100, rounded half up: 1/7 is 14.28, giving 14, and 1/200
    // is 0.5, giving 1. The single record, with n-1 equal to 0, reports 100.
    void progress_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("percent");
        QTest::newRow("single record") << 0 << 1 << 100;
        QTest::newRow("first of five") << 0 << 5 << 0;
        QTest::newRow("second of five") << 1 << 5 << 25;
        QTest::newRow("last of five") << 4 << 5 << 100;
        QTest::newRow("rounded down") << 1 << 8 << 14;
        QTest::newRow("rounded up") << 2 << 7 << 33;
        QTest::newRow("half rounds up") << 1 << 201 << 1; // 0.5 %
    }
    void progress()
    {
        QFETCH(int, k);
        QFETCH(int, n);
        QFETCH(int, percent);
        QCOMPARE(TraceProgress(k, n), percent);
    }

    // The callback sees a leading 0, one value per record, and a trailing 0. One record gives 0,
    // 100, 0. Three records give 0, then 0, 50, 100, then 0.
    void progressWhileBuilding()
    {
        TResultTable table;
        QList<int> seen;
        fillTrace(table, {{"1", "2"}});
        BuildTracePage(table, ProviderTemplate(true, "h", "k"), "i", [&](int p) { seen << p; });
        QCOMPARE(seen, (QList<int>{0, 100, 0}));
        seen.clear();
        // The expected list has three per-record values, so this second fill leaves the table with
        // only the three new records.
        fillTrace(table, {{"1", "2"}, {}, {"3", "4"}});
        BuildTracePage(table, ProviderTemplate(true, "h", "k"), "i", [&](int p) { seen << p; });
        QCOMPARE(seen, (QList<int>{0, 0, 50, 100, 0}));
    }

    // Record 2 has empty coordinates, so only two records are located and the names skip to
    // Position3. Coordinates are printed as given, e.g. "10" stays 10.
    void addressPage()
    {
        TResultTable table;
        table.CreateDataSet(TPingDataModule::AddressFields());
        const QList<QStringList> rows{{"a.example", "192.0.2.1", "10", "20"},
                                      {"b.example", "192.0.2.2", "", ""},
                                      {"c<b>", "192.0.2.3", "-10.5", "170.25"}};
        for (const QStringList &r : rows) {
            table.Append();
            table.SetField("URL", r[0]);
            table.SetField("IPv4Address", r[1]);
            table.SetField("AddressLatitude", r[2]);
            table.SetField("AddressLongitude", r[3]);
            table.Post();
        }
        int located = 0;
        // The located count comes back through the pointer argument.
        const QString page = BuildAddressPage(table, ProviderTemplate(false, "h", "k"), "i", &located);
        QCOMPARE(located, 2);
        QCOMPARE(names(page, "var Position\\d+ = \\{[^}]*\\};"),
                 (QStringList{"var Position1 = {lat: 10, lng: 20};", "var Position3 = {lat: -10.5, lng: 170.25};"}));
        // The URL "c<b>" is HTML-escaped in the bubble to c&lt;b&gt;, while the <br> separator
        // stays markup.
        QCOMPARE(bubbleContents(page), (QStringList{"URL: a.example<br>IPv4: 192.0.2.1", "URL: c&lt;b&gt;<br>IPv4: 192.0.2.3"}));
        QVERIFY(!page.contains("tracePath"));
    }
};

ORVIK_REGISTER_TEST(TestMapPages)
#include "tst_mappages.moc"
