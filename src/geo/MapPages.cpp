#include "geo/MapPages.h"
#include "data/ResultTable.h"
#include "settings/ServiceSettings.h"
#include "support/XmlAnswer.h"

#include <QUrl>
#include <cmath>

namespace MapPages {

namespace {

const QString CrLf = QStringLiteral("\r\n");

const char pageHead[] = R"(<!DOCTYPE html>
<html>
  <head>
    <title>Styled Maps - Night Mode</title>
    <meta name="viewport" content="initial-scale=1.0, user-scalable=no">
    <meta charset="utf-8">
    <style>
      #map {
        height: 100%;
      }
      html, body {
        height: 100%;
        margin: 0;
        padding: 0;
      }
    </style>
  </head>
  <body>
    <div id="map"></div>
    <script>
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

const char tagPart[] = R"(
[- IMAGE -]

[- POSITION -]

[- IP INFO -]

[- MARKER -]

[- OPEN INFO -]
      }
    </script>
)";

QString attribute(const QString &text)
{
    return HtmlText(text);
}

QString field(const TResultTable &table, int row, const char *name)
{
    const int index = table.FieldIndex(QLatin1String(name));
    return index < 0 ? QString() : table.Value(row, index).toString();
}

void replaceTag(QString &page, const char *tag, const QString &with)
{
    page.replace(QLatin1String(tag), with, Qt::CaseInsensitive);
}

} // namespace

QString MapTemplate(bool trace, const QString &mapHost, const QString &mapKey)
{
    const QString library = ServiceAddress(mapHost.isEmpty() ? QStringLiteral("maps.googleapis.com") : mapHost, true,
                                           QStringLiteral("/maps/api/js?key=")
                                               + QString::fromLatin1(QUrl::toPercentEncoding(mapKey))
                                               + QStringLiteral("&callback=initMap"));
    QString page = QString::fromUtf8(pageHead);
    if (trace)
        page += QString::fromUtf8(tracePart);
    page += QString::fromUtf8(tagPart);
    page += QStringLiteral("    <script async defer\n    src=\"") + attribute(library)
        + QStringLiteral("\">\n    </script>\n  </body>\n</html>\n");
    return page;
}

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
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

bool TMapFragments::Add(int n, const QString &lat, const QString &lng, const QString &content)
{
    if (!IsPlainDecimal(lat) || !IsPlainDecimal(lng))
        return false;
    const QString N = QString::number(n);
    Positions += CrLf + QStringLiteral("var Position") + N + QStringLiteral(" = {lat: ") + lat + QStringLiteral(", ")
        + QStringLiteral("lng: ") + lng + QStringLiteral("};");
    Bubbles += CrLf + QStringLiteral("var InfoWindow") + N + QStringLiteral(" = new google.maps.InfoWindow({")
        + QStringLiteral("content: ") + JsString(content) + QStringLiteral("});");
    Markers += CrLf + QStringLiteral("Marker") + N + QStringLiteral(" = new google.maps.Marker({")
        + QStringLiteral("map: map,") + QStringLiteral("position: Position") + N + QStringLiteral(",")
        + QStringLiteral("icon: image,") + QStringLiteral("draggable: true") + QStringLiteral("});");
    Clicks += CrLf + QStringLiteral("Marker") + N + QStringLiteral(".addListener(") + QStringLiteral("\"click\"")
        + QStringLiteral(", function(){") + QStringLiteral("InfoWindow") + N + QStringLiteral(".open(map, Marker") + N
        + QStringLiteral(")") + QStringLiteral("});");
    if (Path.contains(QLatin1Char('{')))
        Path += QStringLiteral(", ");
    Path += QStringLiteral("{lat: ") + lat + QStringLiteral(", ") + QStringLiteral("lng: ") + lng + QStringLiteral("}");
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
    if (n <= 1)
        return 100;
    return int(std::lround(double(k) / double(n - 1) * 100.0));
}

TTracePage BuildTracePage(const TResultTable &trace, const QString &pageTemplate, const QString &imageUrl,
                          const std::function<void(int)> &progress)
{
    TTracePage result;
    TMapFragments f;
    if (progress)
        progress(0);
    const int n = trace.RecordCount();
    const QString br = QStringLiteral("<br>");
    for (int row = 0; row < n; ++row) {
        const QString url = field(trace, row, "ResultAddress");
        const QString ipv4 = field(trace, row, "ResultIPv4");
        const QString lat = field(trace, row, "Latitude");
        const QString lng = field(trace, row, "Longitude");
        result.Memo << QStringLiteral("Router No") + QString::number(row + 1)
                    << QStringLiteral("URL \t\t") + url
                    << QStringLiteral("IPv4 \t\t") + ipv4
                    << QStringLiteral("IPv6 \t\t") + field(trace, row, "ResultIPv6")
                    << QStringLiteral("Country code \t") + field(trace, row, "CountryCode")
                    << QStringLiteral("Country name \t") + field(trace, row, "CountryName")
                    << QStringLiteral("Latitude\t\t") + lat
                    << QStringLiteral("Longitude\t\t") + lng
                    << QString();
        if (!lat.isEmpty() && !lng.isEmpty()) {
            const QString content = QStringLiteral("Hop No: ") + HtmlText(field(trace, row, "HopNo")) + br
                + QStringLiteral("Address: ") + HtmlText(url) + br + QStringLiteral("IPv4: ") + HtmlText(ipv4) + br
                + QStringLiteral("Ping-1: ") + HtmlText(field(trace, row, "Ping01")) + QStringLiteral(" ms") + br
                + QStringLiteral("Ping-2: ") + HtmlText(field(trace, row, "Ping02")) + QStringLiteral(" ms") + br
                + QStringLiteral("Ping-3: ") + HtmlText(field(trace, row, "Ping03")) + QStringLiteral(" ms");
            f.Add(row + 1, lat, lng, content);
        }
        if (progress)
            progress(TraceProgress(row, n));
    }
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
    for (int row = 0; row < addresses.RecordCount(); ++row) {
        const QString lat = field(addresses, row, "AddressLatitude");
        const QString lng = field(addresses, row, "AddressLongitude");
        if (lat.isEmpty() || lng.isEmpty())
            continue;
        const QString content = QStringLiteral("URL: ") + HtmlText(field(addresses, row, "URL"))
            + QStringLiteral("<br>") + QStringLiteral("IPv4: ") + HtmlText(field(addresses, row, "IPv4Address"));
        f.Add(row + 1, lat, lng, content);
    }
    if (located)
        *located = f.Located;
    return FillTemplate(pageTemplate, false, imageUrl, f);
}

QString PingGeolocation()
{
    const TServiceSettings services = LoadServiceSettings();
    return MapTemplate(false, services.MapHost, services.MapKey);
}

} // namespace MapPages
