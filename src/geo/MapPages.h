#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class TResultTable;
struct TServiceSettings;

// The map pages: a fixed HTML template with the night-mode map, filled with
// script fragments (a position, an information bubble, a marker and a click
// handler per located address, and for traces a line through the hops).
//
// Every text taken from a table or a service (names, addresses, the marker
// picture's address) goes into the script as an escaped JavaScript string,
// and into a bubble as HTML-escaped text, so nothing in it can end the
// script or run code. Coordinates are inserted as numbers and must be plain
// decimal numbers; a record whose coordinates are not counts as not located.
namespace MapPages {

// The tags of the templates, replaced in this order.
inline const char TraceTag[] = "[- TRACE -]";
inline const char ImageTag[] = "[- IMAGE -]";
inline const char PositionTag[] = "[- POSITION -]";
inline const char InfoTag[] = "[- IP INFO -]";
inline const char MarkerTag[] = "[- MARKER -]";
inline const char OpenInfoTag[] = "[- OPEN INFO -]";

// Where Debian's Leaflet lies, and the address under which the browser
// serves its files to the program's pages (TWebBrowser::PageScheme).
inline const char LeafletFolder[] = "/usr/share/javascript/leaflet";
inline const char LeafletPath[] = "leaflet";
inline const char LeafletLibrary[] = "orvik-page:leaflet/";

// The page templates, with the trace part when trace is true. Both pages say
// in words when the map library cannot be loaded.
//
// The provider's page loads the map library from
// https://mapHost/maps/api/js with the key (mapHost may carry its own
// scheme, as the service hosts may).
QString ProviderTemplate(bool trace, const QString &mapHost, const QString &mapKey);
// The Leaflet page draws the same fragments with Leaflet, loaded from
// library (leaflet.js, leaflet.css, images/), over tiles from tileUrl, an
// address template with {z}, {x} and {y}; attribution is shown as text. The
// tiles are darkened by a colour filter, and the page says in words when
// they cannot be loaded.
QString LeafletTemplate(bool trace, const QString &tileUrl, const QString &attribution,
                        const QString &library = QLatin1String(LeafletLibrary));
// The page the service settings ask for: the provider's with a map key,
// Leaflet's without one.
QString MapTemplate(bool trace, const TServiceSettings &services);

// text as a JavaScript string literal between double quotes: quotes,
// backslashes, line ends and the characters < > & [ ] are written as escapes.
QString JsString(const QString &text);
// text with & < > " ' as HTML character references.
QString HtmlText(const QString &text);

// The script fragments of a page.
struct TMapFragments {
    QString Positions, Bubbles, Markers, Clicks, Path;
    int Located = 0;

    // Adds address number n (1-based table position) when lat and lng are
    // plain decimal numbers; content is the bubble's HTML. False (nothing
    // added) when the address is not located.
    bool Add(int n, const QString &lat, const QString &lng, const QString &content);
};

// "var image = " + the picture's address as a string + ";"
QString ImageFragment(const QString &imageUrl);
// "var tracePathCoordinates = [" + path + "];"
QString PathFragment(const QString &path);

// Replaces the tags of the template (ignoring case) in their order; the
// trace tag only when withPath.
QString FillTemplate(QString page, bool withPath, const QString &imageUrl, const TMapFragments &f);

// Progress while building the trace page: record k (0-based) of n, in
// percent, rounded; a single record shows 100.
int TraceProgress(int k, int n);

// The trace page over the trace table, from its first to its last record.
struct TTracePage {
    QString Page;
    QStringList Memo; // the router memo's lines, one block per record
    int Located = 0;
};
TTracePage BuildTracePage(const TResultTable &trace, const QString &pageTemplate, const QString &imageUrl,
                          const std::function<void(int percent)> &progress = {});

// The address page over the address table.
QString BuildAddressPage(const TResultTable &addresses, const QString &pageTemplate, const QString &imageUrl,
                         int *located = nullptr);

// The address template as Services.ini asks for it (the copy the main
// window's map uses).
QString PingGeolocation();

} // namespace MapPages
