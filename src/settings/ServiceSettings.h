#pragma once
#include "support/HttpClient.h"
#include <QString>

class TIniFile;

// Hosts, keys and addresses of the outside services, and the limits of web
// requests. Kept in Services.ini beside the ping settings file; a missing file
// or key gives the built-in value below.
//
// A host is "name" or "name:port"; the request form of each service decides
// between http and https. A host written with its own "http://" or "https://"
// in front uses that scheme instead (e.g. a local stand-in of a service).
struct TServiceSettings {
    // [GEOLOCATION]
    QString IpApiHost = QStringLiteral("ip-api.com");
    QString IpLookupHost = QStringLiteral("extreme-ip-lookup.com");
    QString GeopluginHost = QStringLiteral("www.geoplugin.net");
    QString FreegeoipHost = QStringLiteral("freegeoip.app");
    QString KeyedHost = QStringLiteral("api.ipstack.com");
    QString AccessKey = QStringLiteral("7c1e5a0b93f8d2641e7b0c5a9d3f8e21");

    // [MAP]
    QString MapHost = QStringLiteral("maps.googleapis.com");
    QString MapKey;      // none built in: without one the maps are drawn with Leaflet over the tiles below
    QString MarkerImage; // address of the marker picture; empty: the library's own marker
    // Tiles of the Leaflet maps: an address template with {z}, {x}, {y} (and {s}
    // for a subdomain), and the text that credits their makers.
    QString TileUrl = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    QString TileAttribution = QStringLiteral("\u00A9 OpenStreetMap contributors");

    // [WEB]
    QString PreviewAddress = QStringLiteral("https://www.debian.org/");

    // [WHOIS] the regional registries' whois servers, "name" or "name:port"
    // (port 43 when none is given).
    QString ArinWhois = QStringLiteral("whois.arin.net");
    QString ApnicWhois = QStringLiteral("whois.apnic.net");
    QString LacnicWhois = QStringLiteral("whois.lacnic.net");
    QString RipeWhois = QStringLiteral("whois.ripe.net");
    QString AfrinicWhois = QStringLiteral("whois.afrinic.net");

    // [SUPPORT] the update, help and mail servers. Empty: not configured (the
    // update check then reports no new version, help shows the pages that
    // ship with the program, a contact message cannot be sent).
    QString UpdateHost;  // serves /OrvikPing/Updates/NewVersion.txt over https
    QString HelpAddress; // full address of the online help index page
    // "name" or "name:port" (port 26 when none is given); "smtps://name:port"
    // for TLS from the start. Without smtps, STARTTLS is required unless
    // MailRequireTls is 0.
    QString MailServer;
    int MailRequireTls = 1;
    QString MailFrom;    // the product's own mailbox, the sender
    QString MailTo;      // the support mailbox
    QString MailUser;    // account on the mail server
    // The account's password when the desktop's secret store does not hold
    // one; kept here only because the file is owner-only.
    QString MailPassword;

    // [NETWORK] limits of web and whois requests
    int ConnectTimeout = 10000;     // ms
    int TotalTimeout = 30000;       // ms
    int MaxAnswerSize = 1048576;    // bytes
    QString CaFile;                 // certificate authorities for TLS peers; empty: the system's

    // Request options built from the [NETWORK] values.
    THttpOptions HttpOptions() const;

    bool operator==(const TServiceSettings &) const = default;
};

namespace ServiceIni {
inline const char GeolocationSection[] = "GEOLOCATION";
inline const char MapSection[] = "MAP";
inline const char WebSection[] = "WEB";
inline const char WhoisSection[] = "WHOIS";
inline const char NetworkSection[] = "NETWORK";
inline const char SupportSection[] = "SUPPORT";
} // namespace ServiceIni

// PingSettingsFolder() + "Services.ini"; empty when there is no config folder.
QString ServiceSettingsFileName();

// Every value from the INI contents; absent keys, and numbers that are not
// positive integers, give the built-in value.
TServiceSettings ServiceSettingsFromIni(const TIniFile &ini);
void ServiceSettingsToIni(const TServiceSettings &settings, TIniFile &ini);

// Reads the file (ServiceSettingsFileName() when empty); built-in values when
// it is missing or unreadable. Reads the file on each call and keeps no
// state, so any thread may call it. The program reads its settings from
// ServiceSettingsStore() (settings/ServiceSettingsStore.h), which reads the
// file once.
TServiceSettings LoadServiceSettings(const QString &fileName = QString());
// Writes every value, creating the folder when missing; the file is readable
// and writable by its owner only; the store then holds the values written.
// False with *error when it cannot be written.
bool SaveServiceSettings(const TServiceSettings &settings, const QString &fileName = QString(),
                         QString *error = nullptr);
// Writes the file with the built-in values when it does not exist yet (keys
// already in an existing file are left alone). False only on a write failure.
bool CreateServiceSettingsIfMissing(const QString &fileName = QString(), QString *error = nullptr);

// Start-up: an existing file that others may read or write (left so by hand
// or by an older version) is made owner-only at once, not at its next save.
// True when it had to be tightened and was; false when it already was
// owner-only, is missing, or could not be changed (then with *error).
bool TightenServiceSettingsPermissions(const QString &fileName = QString(), QString *error = nullptr);

// scheme + "://" + host + rest, where scheme is https or http as the service's
// request form says, unless host carries its own scheme.
QString ServiceAddress(const QString &host, bool https, const QString &rest);
