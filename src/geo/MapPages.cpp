/*
 * Builds the HTML of the map pages. A template string is assembled from head, style, body and
 * script parts, and its tags are then replaced with script fragments built row by row from a
 * result table. TMapFragments collects a position, a bubble, a marker and a click handler for each
 * located row, plus the trace path, and FillTemplate puts them into the template. Both templates
 * use the same fragments: the provider's page loads its map library with a key, while the Leaflet
 * page installs a small adapter under window.google.maps that the same initMap code calls.
 * JsString and HtmlText escape every inserted text.
 */
#include "geo/MapPages.h"
#include "data/ResultTable.h"
#include "settings/ServiceSettingsStore.h"
#include "support/XmlAnswer.h"

#include <QUrl>
#include <cmath>

namespace MapPages {

namespace {

// Put before each fragment statement, so that each statement starts on its own line inside
// initMap.
const QString CrLf = QStringLiteral("\r\n");

// The head up to the page's own style rules.
const char pageHead[] = R"(<!DOCTYPE html>
<html>
  <head>
    <title>Styled Maps - Night Mode</title>
    <meta name="viewport" content="initial-scale=1.0, user-scalable=no">
    <meta charset="utf-8">
)";

const char styleStart[] = R"(    <style>
      #map {
        height: 100%;
      }
      html, body {
        height: 100%;
        margin: 0;
        padding: 0;
      }
)";

// The Leaflet page's dark look: the tiles through a colour filter, a
// background like the night-mode water while they load.
const char leafletStyle[] = R"(      #map {
        background: #17263c;
      }
      .leaflet-tile-pane {
        filter: invert(100%) hue-rotate(180deg) brightness(95%) contrast(90%);
      }
      .orvik-marker-image {
        position: absolute;
        transform: translate(-50%, -100%);
      }
)";

// Closes the head and opens the body: the map, and a box that tells in
// words why there is no map (hidden until then) with the functions that show
// and hide it.
const char bodyStart[] = R"(      #mapMessage {
        position: absolute;
        top: 40%;
        left: 50%;
        transform: translate(-50%, -50%);
        z-index: 1000;
        max-width: 80%;
        padding: 12px 16px;
        border-radius: 4px;
        background: rgba(36, 47, 62, 0.92);
        color: #f3d19c;
        font: 14px sans-serif;
        text-align: center;
      }
    </style>
  </head>
  <body>
    <div id="map"></div>
    <div id="mapMessage" hidden></div>
    <script>
      function showMapMessage(text) {
        var box = document.getElementById('mapMessage');
        box.textContent = text;
        box.hidden = false;
      }
      function hideMapMessage() {
        document.getElementById('mapMessage').hidden = true;
      }
)";

// Opens initMap and creates the map, which every later fragment refers to as map. The body of
// initMap continues through the trace part and the tags, and tagPart closes it.
const char mapStart[] = R"(    <script>
      function initMap() {
        var map = new google.maps.Map(document.getElementById('map'), {
          center: {lat: 40.674, lng: -73.945},
          zoom: 2,
          styles: [
            {elementType: 'geometry', stylers: [{color: '#242f3e'}]},
            {elementType: 'labels.text.stroke', stylers: [{color: '#242f3e'}]},
            {elementType: 'labels.text.fill', stylers: [{color: '#746855'}]},
            {
              featureType: 'administrative.locality',
              elementType: 'labels.text.fill',
              stylers: [{color: '#d59563'}]
            },
            {
              featureType: 'poi',
              elementType: 'labels.text.fill',
              stylers: [{color: '#d59563'}]
            },
            {
              featureType: 'poi.park',
              elementType: 'geometry',
              stylers: [{color: '#263c3f'}]
            },
            {
              featureType: 'poi.park',
              elementType: 'labels.text.fill',
              stylers: [{color: '#6b9a76'}]
            },
            {
              featureType: 'road',
              elementType: 'geometry',
              stylers: [{color: '#38414e'}]
            },
            {
              featureType: 'road',
              elementType: 'geometry.stroke',
              stylers: [{color: '#212a37'}]
            },
            {
              featureType: 'road',
              elementType: 'labels.text.fill',
              stylers: [{color: '#9ca5b3'}]
            },
            {
              featureType: 'road.highway',
              elementType: 'geometry',
              stylers: [{color: '#746855'}]
            },
            {
              featureType: 'road.highway',
              elementType: 'geometry.stroke',
              stylers: [{color: '#1f2835'}]
            },
            {
              featureType: 'road.highway',
              elementType: 'labels.text.fill',
              stylers: [{color: '#f3d19c'}]
            },
            {
              featureType: 'transit',
              elementType: 'geometry',
              stylers: [{color: '#2f3948'}]
            },
            {
              featureType: 'transit.station',
              elementType: 'labels.text.fill',
              stylers: [{color: '#d59563'}]
            },
            {
              featureType: 'water',
              elementType: 'geometry',
              stylers: [{color: '#17263c'}]
            },
            {
              featureType: 'water',
              elementType: 'labels.text.fill',
              stylers: [{color: '#515c6d'}]
            },
            {
              featureType: 'water',
              elementType: 'labels.text.stroke',
              stylers: [{color: '#17263c'}]
            }
          ]
        });
)";

// Only in trace templates. The TRACE tag becomes the declaration of tracePathCoordinates, which
// must come before the polyline that reads it.
const char tracePart[] = R"(
[- TRACE -]
        tracePath = new google.maps.Polyline({
          path: tracePathCoordinates,
          strokeColor: '#E68A00',
          strokeOpacity: 1.0,
          strokeWeight: 2
        });
        tracePath.setMap(map);
)";

// The order of the tags matters to the script: image is declared before the markers use it, and
// positions and bubbles come before the markers and click handlers that name them.
const char tagPart[] = R"(
[- IMAGE -]

[- POSITION -]

[- IP INFO -]

[- MARKER -]

[- OPEN INFO -]
      }
    </script>
)";

// The Leaflet page draws what the map fragments ask of the provider's
// library (a map, markers, information bubbles opened by a click, a line)
// with Leaflet: the fragments stay the same for both pages. The Leaflet map
// is kept as window.orvikMap so that scripts run in the page can read it.
const char leafletAdapter[] = R"(
      (function (library, tiles, attribution, tilesFailed) {
        if (typeof L === 'undefined')
          return;
        L.Icon.Default.imagePath = library + 'images/';
        function Map(element, options) {
          var map = this.leaflet = L.map(element, {center: options.center, zoom: options.zoom, worldCopyJump: true});
          map.attributionControl.setPrefix('Leaflet');
          var failed = 0;
          L.tileLayer(tiles, {attribution: attribution})
            .on('loading', function () { failed = 0; })
            .on('tileerror', function () { failed++; showMapMessage(tilesFailed); })
            .on('load', function () { if (!failed) hideMapMessage(); })
            .addTo(map);
          window.orvikMap = map;
        }
        function markerIcon(url) {
          if (!url)
            return new L.Icon.Default();
          var image = document.createElement('img');
          image.src = url;
          image.className = 'orvik-marker-image';
          return L.divIcon({html: image, className: 'orvik-marker', iconSize: null});
        }
        function Marker(options) {
          this.leaflet = L.marker(options.position, {icon: markerIcon(options.icon), draggable: !!options.draggable});
          if (options.map)
            this.leaflet.addTo(options.map.leaflet);
        }
        Marker.prototype.addListener = function (event, handler) {
          this.leaflet.on(event, handler);
        };
        function InfoWindow(options) {
          this.content = options.content;
        }
        InfoWindow.prototype.open = function (map, anchor) {
          var icon = anchor.leaflet.options.icon.options;
          L.popup({offset: L.point(0, 7).add(icon.popupAnchor || [0, 0])})
            .setLatLng(anchor.leaflet.getLatLng()).setContent(this.content).openOn(map.leaflet);
        };
        function Polyline(options) {
          this.leaflet = L.polyline(options.path,
                                    {color: options.strokeColor, opacity: options.strokeOpacity, weight: options.strokeWeight});
        }
        Polyline.prototype.setMap = function (map) {
          this.leaflet.addTo(map.leaflet);
        };
        window.google = {maps: {Map: Map, Marker: Marker, InfoWindow: InfoWindow, Polyline: Polyline}};
        initMap();
      })()";

QString field(const TResultTable &table, int row, const char *name)
{
    // A column the table lacks gives an empty string, just as an empty value does, so a table
    // without coordinate columns locates nothing instead of failing.
    const int index = table.FieldIndex(QLatin1String(name));
    return index < 0 ? QString() : table.Value(row, index).toString();
}

void replaceTag(QString &page, const char *tag, const QString &with)
{
    // Every occurrence is replaced, in any case of letters. Text passed through JsString cannot
    // form a tag, because its square brackets are escaped.
    page.replace(QLatin1String(tag), with, Qt::CaseInsensitive);
}

// The page up to the end of initMap: headExtra goes into the head before its
// style rules and styleExtra among them; libraryFailed is what the page says
// when the map library cannot be loaded.
QString pageStart(bool trace, const QString &headExtra, const char *styleExtra, const QString &libraryFailed)
{
    // Assembled in document order: the extra head lines, then the shared style rules with
    // styleExtra among them, then bodyStart, which closes the style and the head and opens the
    // body's first script.
    QString page = QString::fromUtf8(pageHead) + headExtra + QString::fromUtf8(styleStart)
        + QString::fromUtf8(styleExtra) + QString::fromUtf8(bodyStart);
    // A script element that fails, as the map library's does when it cannot
    // be fetched, has the page say so.
    page += QStringLiteral("      window.addEventListener('error', function (event) {\n"
                           "        if (event.target instanceof HTMLScriptElement)\n"
                           "          showMapMessage(")
        + JsString(libraryFailed) + QStringLiteral(");\n      }, true);\n    </script>\n");
    // The first script was closed just above, so mapStart opens a second one that holds initMap.
    page += QString::fromUtf8(mapStart);
    // Without trace, the TRACE tag is absent, so FillTemplate finds nothing to replace for it.
    if (trace)
        page += QString::fromUtf8(tracePart);
    page += QString::fromUtf8(tagPart);
    // Returned with initMap closed but the body still open; each caller appends the script that
    // loads its map library and the closing tags.
    return page;
}

// "host" or "host:port" of an address, for the page's words.
QString hostOf(const QString &address)
{
    const QUrl url(address);
    // QUrl reports port -1 when the address names none, so the port is shown only when given. An
    // address on port 8080 of host h gives h:8080, and one without a port gives h.
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

} // namespace

QString ProviderTemplate(bool trace, const QString &mapHost, const QString &mapKey)
{
    // The key is percent-encoded so that characters such as & or # in it cannot end the key
    // parameter. callback=initMap has the library call initMap once it has loaded. An empty
    // mapHost falls back to the provider's public host.
    const QString library = ServiceAddress(mapHost.isEmpty() ? QStringLiteral("maps.googleapis.com") : mapHost, true,
                                           QStringLiteral("/maps/api/js?key=")
                                               + QString::fromLatin1(QUrl::toPercentEncoding(mapKey))
                                               + QStringLiteral("&callback=initMap"));
    // An empty head and style extra give the provider's page the plain night style. The failure
    // message names the host the library was requested from.
    QString page = pageStart(trace, QString(), "",
                             QStringLiteral("The map library could not be loaded from %1.").arg(hostOf(library)));
    // HtmlText keeps quotes in the address from ending the src attribute. async defer lets the
    // page finish before the library arrives and calls initMap.
    page += QStringLiteral("    <script async defer\n    src=\"") + HtmlText(library)
        + QStringLiteral("\">\n    </script>\n  </body>\n</html>\n");
    return page;
}

QString LeafletTemplate(bool trace, const QString &tileUrl, const QString &attribution, const QString &library)
{
    // library is expected to end with a slash, as the default does, because file names are
    // appended to it directly.
    const QString head = QStringLiteral("    <link rel=\"stylesheet\" href=\"") + HtmlText(library)
        + QStringLiteral("leaflet.css\">\n");
    QString page = pageStart(trace, head, leafletStyle,
                             QStringLiteral("The map library could not be loaded: "
                                            "Leaflet (Debian package libjs-leaflet) is needed to draw the map."));
    // The attribution is HTML-escaped before it is quoted, since Leaflet shows it as HTML. The
    // last argument is the message shown on a tileerror. It is hidden again on a load event only
    // when no tile of that round failed, because the failure count is reset on each loading event.
    const QStringList arguments{
        JsString(library), JsString(tileUrl), JsString(HtmlText(attribution)),
        JsString(QStringLiteral("The map tiles could not be loaded from %1.").arg(hostOf(tileUrl)))};
    // The adapter text ends with an open call, so the four joined arguments become its library,
    // tiles, attribution and tilesFailed parameters. It defines Map, Marker, InfoWindow and
    // Polyline over Leaflet, then calls initMap itself, because no loader callback does so here.
    // If L is undefined the adapter returns at once, and the error listener's message stays on
    // screen.
    page += QStringLiteral("    <script src=\"") + HtmlText(library) + QStringLiteral("leaflet.js\"></script>\n")
        + QStringLiteral("    <script>") + QString::fromUtf8(leafletAdapter) + arguments.join(QStringLiteral(", "))
        + QStringLiteral(");\n    </script>\n  </body>\n</html>\n");
    return page;
}

QString MapTemplate(bool trace, const TServiceSettings &services)
{
    // A missing key chooses Leaflet with the default library, so a page can be drawn without any
    // key.
    if (services.MapKey.isEmpty())
        return LeafletTemplate(trace, services.TileUrl, services.TileAttribution);
    return ProviderTemplate(trace, services.MapHost, services.MapKey);
}

// Builds the literal one character at a time. Quotes and backslashes are escaped so the string
// cannot end early, and line ends so it stays on one line. < > & are escaped so a closing script
// tag cannot end the script element. U+2028 and U+2029 are escaped because older JavaScript treats
// them as line ends inside strings. For example, a"b becomes "a\"b".
QString JsString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '<': out += QLatin1String("\\u003C"); break;
        case '>': out += QLatin1String("\\u003E"); break;
        case '&': out += QLatin1String("\\u0026"); break;
        case '[': out += QLatin1String("\\u005B"); break; // no tag can appear in inserted text
        case ']': out += QLatin1String("\\u005D"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString HtmlText(const QString &text)
{
    QString out = text.toHtmlEscaped(); // & < > "
    // toHtmlEscaped leaves the apostrophe as it is, so it is replaced here so that the text can
    // also stand inside a single-quoted attribute.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

bool TMapFragments::Add(int n, const QString &lat, const QString &lng, const QString &content)
{
    // A row whose coordinates fail the check is skipped entirely, so no fragment can refer to a
    // position that was never declared.
    if (!IsPlainDecimal(lat) || !IsPlainDecimal(lng))
        return false;
    // n names the Position, InfoWindow and Marker variables, so each n must be used only once. A
    // repeated n declares the same names again, and the later values replace the earlier ones.
    const QString N = QString::number(n);
    Positions += CrLf + QStringLiteral("var Position") + N + QStringLiteral(" = {lat: ") + lat + QStringLiteral(", ")
        + QStringLiteral("lng: ") + lng + QStringLiteral("};");
    Bubbles += CrLf + QStringLiteral("var InfoWindow") + N + QStringLiteral(" = new google.maps.InfoWindow({")
        + QStringLiteral("content: ") + JsString(content) + QStringLiteral("});");
    // The marker uses image, which the IMAGE fragment declares before it, and is put on map as
    // soon as it is created.
    Markers += CrLf + QStringLiteral("Marker") + N + QStringLiteral(" = new google.maps.Marker({")
        + QStringLiteral("map: map,") + QStringLiteral("position: Position") + N + QStringLiteral(",")
        + QStringLiteral("icon: image,") + QStringLiteral("draggable: true") + QStringLiteral("});");
    // The handler opens this marker's own bubble, which it finds through their shared number.
    Clicks += CrLf + QStringLiteral("Marker") + N + QStringLiteral(".addListener(") + QStringLiteral("\"click\"")
        + QStringLiteral(", function(){") + QStringLiteral("InfoWindow") + N + QStringLiteral(".open(map, Marker") + N
        + QStringLiteral(")") + QStringLiteral("});");
    // A brace already in Path means a point was added before, so a comma separates the new point;
    // the first point gets none. Two points give {lat: 1, lng: 2}, {lat: 3, lng: 4}.
    if (Path.contains(QLatin1Char('{')))
        Path += QStringLiteral(", ");
    Path += QStringLiteral("{lat: ") + lat + QStringLiteral(", ") + QStringLiteral("lng: ") + lng + QStringLiteral("}");
    // Counts only the rows actually added; callers report it as the number of located hops or
    // addresses.
    ++Located;
    return true;
}

QString ImageFragment(const QString &imageUrl)
{
    return QStringLiteral("var image = ") + JsString(imageUrl) + QLatin1Char(';');
}

QString PathFragment(const QString &path)
{
    return QStringLiteral("var tracePathCoordinates = [") + path + QStringLiteral("];");
}

// page is taken by value, so the caller's template is left unchanged. With withPath false, any
// TRACE tag stays in the page as it is.
QString FillTemplate(QString page, bool withPath, const QString &imageUrl, const TMapFragments &f)
{
    if (withPath)
        replaceTag(page, TraceTag, PathFragment(f.Path));
    replaceTag(page, ImageTag, ImageFragment(imageUrl));
    replaceTag(page, PositionTag, f.Positions);
    replaceTag(page, InfoTag, f.Bubbles);
    replaceTag(page, MarkerTag, f.Markers);
    replaceTag(page, OpenInfoTag, f.Clicks);
    return page;
}

int TraceProgress(int k, int n)
{
    // An n of 0 or 1 returns 100, which also keeps n - 1 from being zero. Otherwise the last
    // record reaches 100: with n = 5, k = 0, 2 and 4 give 0, 50 and 100.
    if (n <= 1)
        return 100;
    return int(std::lround(double(k) / double(n - 1) * 100.0));
}

TTracePage BuildTracePage(const TResultTable &trace, const QString &pageTemplate, const QString &imageUrl,
                          const std::function<void(int)> &progress)
{
    TTracePage result;
    TMapFragments f;
    // The bar is set to 0 before the first record and again once the page is built, so it is empty
    // after the work is done.
    if (progress)
        progress(0);
    const int n = trace.RecordCount();
    const QString br = QStringLiteral("<br>");
    for (int row = 0; row < n; ++row) {
        const QString url = field(trace, row, "ResultAddress");
        const QString ipv4 = field(trace, row, "ResultIPv4");
        const QString lat = field(trace, row, "Latitude");
        const QString lng = field(trace, row, "Longitude");
        // Every record gets a memo block, whether located or not, ending with an empty line.
        // Router No counts from 1.
        result.Memo << QStringLiteral("Router No") + QString::number(row + 1)
                    << QStringLiteral("URL \t\t") + url
                    << QStringLiteral("IPv4 \t\t") + ipv4
                    << QStringLiteral("IPv6 \t\t") + field(trace, row, "ResultIPv6")
                    << QStringLiteral("Country code \t") + field(trace, row, "CountryCode")
                    << QStringLiteral("Country name \t") + field(trace, row, "CountryName")
                    << QStringLiteral("Latitude\t\t") + lat
                    << QStringLiteral("Longitude\t\t") + lng
                    << QString();
        // Only a record with both coordinates becomes a bubble. Add may still refuse it when the
        // coordinates are not plain decimals, and then it is left out of Located.
        if (!lat.isEmpty() && !lng.isEmpty()) {
            // Each table value is HTML-escaped for the bubble, and Add then quotes the whole
            // bubble with JsString, so the bubble passes through both the script and the HTML.
            const QString content = QStringLiteral("Hop No: ") + HtmlText(field(trace, row, "HopNo")) + br
                + QStringLiteral("Address: ") + HtmlText(url) + br + QStringLiteral("IPv4: ") + HtmlText(ipv4) + br
                + QStringLiteral("Ping-1: ") + HtmlText(field(trace, row, "Ping01")) + QStringLiteral(" ms") + br
                + QStringLiteral("Ping-2: ") + HtmlText(field(trace, row, "Ping02")) + QStringLiteral(" ms") + br
                + QStringLiteral("Ping-3: ") + HtmlText(field(trace, row, "Ping03")) + QStringLiteral(" ms");
            // row + 1 is the same number as Router No in the memo, so markers and memo blocks
            // share their numbers.
            f.Add(row + 1, lat, lng, content);
        }
        if (progress)
            progress(TraceProgress(row, n));
    }
    // The template is filled with the path, so it should be one built with trace set to true.
    result.Page = FillTemplate(pageTemplate, true, imageUrl, f);
    result.Located = f.Located;
    if (progress)
        progress(0);
    return result;
}

QString BuildAddressPage(const TResultTable &addresses, const QString &pageTemplate, const QString &imageUrl,
                         int *located)
{
    TMapFragments f;
    // Unlike the trace page, this builds no memo and reports no progress. Rows missing either
    // coordinate are skipped before Add is called.
    for (int row = 0; row < addresses.RecordCount(); ++row) {
        const QString lat = field(addresses, row, "AddressLatitude");
        const QString lng = field(addresses, row, "AddressLongitude");
        if (lat.isEmpty() || lng.isEmpty())
            continue;
        const QString content = QStringLiteral("URL: ") + HtmlText(field(addresses, row, "URL"))
            + QStringLiteral("<br>") + QStringLiteral("IPv4: ") + HtmlText(field(addresses, row, "IPv4Address"));
        f.Add(row + 1, lat, lng, content);
    }
    // located is optional; with a null pointer, no count is given back.
    if (located)
        *located = f.Located;
    return FillTemplate(pageTemplate, false, imageUrl, f);
}

QString PingGeolocation()
{
    // Asks a new settings store for its values at each call, and passes trace as false.
    return MapTemplate(false, ServiceSettingsStore().Value());
}

} // namespace MapPages
