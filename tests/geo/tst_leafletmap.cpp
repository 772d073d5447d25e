// The maps without a map key: Leaflet, served by the program itself, over
// tiles from a stub tile server; markers, path and bubbles read back from
// Leaflet, and the words the page shows when tiles or library are missing.
#include "../common/WindowControl.h"
#include "GeoTestSupport.h"
#include "MultiTest.h"
#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "geo/GeolocationUnit.h"
#include "geo/MapPages.h"
#include "geo/WebBrowser.h"
#include "geo/WebSheet.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace GeoTest;

namespace {

// What Leaflet holds: markers and lines with their points, the bubble of the
// first marker once it is clicked, the tiles shown, and the page's message.
const char readMap[] = R"((function () {
  var out = {markers: [], paths: [], bubble: null, tiles: 0, attribution: '', message: ''};
  if (!window.orvikMap)
    return JSON.stringify(out);
  var first = null;
  orvikMap.eachLayer(function (layer) {
    if (layer instanceof L.Marker) {
      out.markers.push([layer.getLatLng().lat, layer.getLatLng().lng]);
      first = first || layer;
    } else if (layer instanceof L.Polyline) {
      out.paths.push(layer.getLatLngs().map(function (p) { return [p.lat, p.lng]; }));
    }
  });
  if (first) {
    first.fire('click');
    var bubble = document.querySelector('.leaflet-popup-content');
    out.bubble = bubble ? bubble.innerHTML : null;
  }
  out.tiles = document.querySelectorAll('img.leaflet-tile-loaded').length;
  out.attribution = document.querySelector('.leaflet-control-attribution').textContent;
  var box = document.getElementById('mapMessage');
  out.message = box.hidden ? '' : box.textContent;
  return JSON.stringify(out);
})())";

// Runs readMap in the page and parses the JSON text it returns. The script clicks the first marker
// so its bubble can be read. Without orvikMap, the defaults come back with no markers.
QJsonObject leafletState(TWebBrowser *browser)
{
    return QJsonDocument::fromJson(Evaluate(browser, QString::fromLatin1(readMap)).toString().toUtf8()).object();
}

// Gives the text of #mapMessage while it is visible, and an empty string when it is hidden or
// absent.
QString pageMessage(TWebBrowser *browser)
{
    return Evaluate(browser, "(function () { var box = document.getElementById('mapMessage');"
                             " return box && !box.hidden ? box.textContent : ''; })()")
        .toString();
}

// A tile as a tile server draws one: land, water and roads.
bool writeTile(const QString &fileName)
{
    // 256 by 256 is the tile size that the {z}/{x}/{y} tile scheme uses.
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xf2, 0xef, 0xe9));
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xaa, 0xd3, 0xdf));
    p.drawEllipse(QPoint(200, 190), 110, 80);
    p.setPen(QPen(QColor(0xe8, 0x92, 0xa2), 5));
    p.drawLine(0, 60, 256, 110);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff), 3));
    p.drawLine(90, 0, 60, 256);
    p.setPen(QPen(QColor(0xc8, 0xc4, 0xbc), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 255, 255);
    p.end();
    return tile.save(fileName, "PNG");
}

// Builds [lat, lng] pairs in the same shape readMap gives markers, so the two compare directly.
QJsonArray points(const QList<QPair<double, double>> &located)
{
    QJsonArray out;
    for (const auto &[lat, lng] : located)
        out.append(QJsonArray{lat, lng});
    return out;
}

} // namespace

class TestLeafletMap : public QObject {
    Q_OBJECT

    TStubServer m_stub;
    // Holds the tile file for as long as the stub serves it.
    QTemporaryDir m_dir;

    // Leaflet fills in {z}, {x} and {y} for each tile it asks for.
    QString tiles() const { return m_stub.BaseUrl() + QStringLiteral("/tiles/{z}/{x}/{y}.png"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString tile = m_dir.filePath(QStringLiteral("tile.png"));
        QVERIFY(writeTile(tile));
        // One route matches any tile path and serves the same PNG for all of them.
        const QJsonArray routes{
            With(With(With(QJsonObject{}, "match", "^/tiles/\\d+/\\d+/\\d+\\.png$"), "file", tile), "type", "image/png"),
        };
        GEO_START_STUB(m_stub, routes, nullptr);
        WriteServices([&](TServiceSettings &s) {
            // With no map key, the Leaflet map is used. MapHost points at port 9 so a stray
            // request to it could not succeed.
            s.MapKey.clear();
            s.MapHost = QStringLiteral("http://127.0.0.1:9"); // never asked without a key
            s.TileUrl = tiles();
            s.TileAttribution = QStringLiteral("Stub tiles");
            s.MarkerImage.clear();
        });
    }

    void init() { m_stub.ClearRequests(); }

    // The trace map in the map window and the address map of the web sheet.
    void maps_data()
    {
        QTest::addColumn<bool>("trace");
        QTest::addColumn<QStringList>("latitudes"); // one per record; empty: not located
        QTest::addColumn<QStringList>("longitudes");
        QTest::addColumn<QString>("bubble");        // of the first located record
        // Hop 3 is not located, so it must get no marker and no point on the path. With n = 1, the
        // pings are 10+1, 20+1 and 30+1, giving 11, 21 and 31 ms.
        QTest::newRow("trace, hops 1, 2 and 4 located")
            << true << QStringList{"52.23", "50.11", "", "40.71"} << QStringList{"21.01", "8.68", "", "-74.01"}
            << "Hop No: 1<br>Address: hop1.example<br>IPv4: 192.0.2.1<br>Ping-1: 11 ms<br>Ping-2: 21 ms<br>Ping-3: 31 ms";
        QTest::newRow("trace, one hop") << true << QStringList{"35.68"} << QStringList{"139.69"}
                                        << "Hop No: 1<br>Address: hop1.example<br>IPv4: 192.0.2.1<br>Ping-1: 11 ms"
                                           "<br>Ping-2: 21 ms<br>Ping-3: 31 ms";
        QTest::newRow("addresses") << false << QStringList{"48.86", "", "-33.87"} << QStringList{"2.35", "", "151.21"}
                                   << "URL: hop1.example<br>IPv4: 192.0.2.1";
    }
    void maps()
    {
        QFETCH(bool, trace);
        QFETCH(QStringList, latitudes);
        QFETCH(QStringList, longitudes);
        QFETCH(QString, bubble);

        TResultTable table;
        // Trace and address tables have different schemas, hence the different field names below.
        table.CreateDataSet(trace ? TTraceDataModule::TraceFields() : TPingDataModule::AddressFields());
        QList<QPair<double, double>> located;
        for (int i = 0; i < latitudes.size(); ++i) {
            const int n = i + 1;
            table.Append();
            if (trace) {
                table.SetField("HopNo", n);
                table.SetField("Ping01", 10 + n);
                table.SetField("Ping02", 20 + n);
                table.SetField("Ping03", 30 + n);
                table.SetField("ResultAddress", QStringLiteral("hop%1.example").arg(n));
                table.SetField("ResultIPv4", QStringLiteral("192.0.2.%1").arg(n));
                table.SetField("Latitude", latitudes[i]);
                table.SetField("Longitude", longitudes[i]);
            } else {
                table.SetField("URL", QStringLiteral("hop%1.example").arg(n));
                table.SetField("IPv4Address", QStringLiteral("192.0.2.%1").arg(n));
                table.SetField("AddressLatitude", latitudes[i]);
                table.SetField("AddressLongitude", longitudes[i]);
            }
            QVERIFY(table.Post());
            // Only rows with a latitude are expected on the map, kept in table order.
            if (!latitudes[i].isEmpty())
                located.append({latitudes[i].toDouble(), longitudes[i].toDouble()});
        }

        // The map window builds its page as it is shown; the web sheet on request.
        std::unique_ptr<TGeolocationForm> form;
        std::unique_ptr<TWebBrowser> sheet;
        TWebBrowser *browser;
        if (trace) {
            form = std::make_unique<TGeolocationForm>();
            form->resize(1400, 950);
            // The table is set before show(), because the form builds its page as it is shown.
            form->SetTraceTable(&table);
            browser = FindControl<TWebBrowser>(form.get(), "WebBrowser");
        } else {
            sheet = std::make_unique<TWebBrowser>();
            sheet->resize(1000, 700);
            browser = sheet.get();
        }
        QSignalSpy complete(browser, &TWebBrowser::DocumentComplete);
        if (trace) {
            form->show();
        } else {
            sheet->show();
            // ResultsGeolocation returns how many records it placed, which should be the located
            // rows.
            QCOMPARE(WebSheet::ResultsGeolocation(browser, table), int(located.size()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 30000);
        // The signal's first argument tells whether the page loaded successfully.
        QVERIFY(complete[0][0].toBool());
        // Waits for at least one loaded tile, so the state read below is that of a drawn map.
        QTRY_VERIFY_WITH_TIMEOUT(leafletState(browser)["tiles"].toInt() > 0, 20000);

        const QJsonObject map = leafletState(browser);
        QCOMPARE(map["markers"].toArray(), points(located));
        // A trace is drawn as one line through the located hops in order. The address map has no
        // line.
        QCOMPARE(map["paths"].toArray(), trace ? QJsonArray{points(located)} : QJsonArray{});
        QCOMPARE(map["bubble"].toString(), bubble);
        QVERIFY2(map["attribution"].toString().contains("Stub tiles"), qPrintable(map["attribution"].toString()));
        QCOMPARE(map["message"].toString(), QString());

        // The library came from the program, the tiles from the tile server.
        QVERIFY(Evaluate(browser, "document.querySelector('script[src$=\"leaflet.js\"]').src").toString()
                    .startsWith(QLatin1String(MapPages::LeafletLibrary)));
        // init() cleared the log, so these are this test's requests only. Each one must be a
        // zoom-2 tile.
        const QStringList asked = m_stub.Targets();
        QVERIFY(!asked.isEmpty());
        for (const QString &target : asked)
            QVERIFY2(target.startsWith("/tiles/2/"), qPrintable(target));

        // Saves a picture for the first row only, the one with three located hops.
        if (trace && located.size() == 3)
            SavePicture(form.get(), "leaflet-map.png");
    }

    void saysWhyThereIsNoMap_data()
    {
        // The stub's address is known only at run time, so rows use "@" in its place.
        QTest::addColumn<QString>("tiles");   // "@" stands for the stub's address
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("message"); // "@" as above
        const QString tilesFailed = QStringLiteral("The map tiles could not be loaded from @.");
        // Only /tiles/ paths have a route, so /none/ gets 404 from the stub.
        QTest::newRow("tile server answers 404") << "@/none/{z}/{x}/{y}.png" << MapPages::LeafletLibrary
                                                 << tilesFailed;
        QTest::newRow("nobody serves tiles") << "http://127.0.0.1:9/{z}/{x}/{y}.png" << MapPages::LeafletLibrary
                                             << "The map tiles could not be loaded from 127.0.0.1:9.";
        // An unknown scheme makes the library load fail, and the message names the package that
        // provides it.
        QTest::newRow("no map library") << "@/tiles/{z}/{x}/{y}.png" << "orvik-page:no-such-library/"
                                        << "The map library could not be loaded: Leaflet (Debian package "
                                           "libjs-leaflet) is needed to draw the map.";
    }
    void saysWhyThereIsNoMap()
    {
        QFETCH(QString, tiles);
        QFETCH(QString, library);
        QFETCH(QString, message);
        tiles.replace('@', m_stub.BaseUrl());
        message.replace('@', m_stub.Host());

        TResultTable table;
        table.CreateDataSet(TPingDataModule::AddressFields());
        table.Append();
        table.SetField("URL", QStringLiteral("a.example"));
        table.SetField("AddressLatitude", QStringLiteral("10"));
        table.SetField("AddressLongitude", QStringLiteral("20"));
        QVERIFY(table.Post());

        TWebBrowser browser;
        browser.resize(800, 500);
        browser.show();
        QSignalSpy complete(&browser, &TWebBrowser::DocumentComplete);
        // Builds the page straight from LeafletTemplate with the row's tiles and library,
        // bypassing the saved settings. The single located row makes Leaflet ask for tiles.
        browser.LoadPage(MapPages::BuildAddressPage(table, MapPages::LeafletTemplate(false, tiles, "t", library), QString()));
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 30000);
        // The message appears only after the failed loads are noticed, later than
        // DocumentComplete, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(pageMessage(&browser), message, 20000);
    }
};

ORVIK_REGISTER_TEST(TestLeafletMap)
#include "tst_leafletmap.moc"
