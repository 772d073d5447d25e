/*
 * Turns what a page script reads from the browser's document into a TDocumentInfo, adds the
 * domain's IP address and host by name lookups, and lays the result out as labelled lines. The
 * script from DocumentInfoScript returns an object whose keys are those of the items table, and
 * FromJson maps each key to its member. FailedLoad builds the same structure from the address
 * alone for a page that never loaded. ResolveDocumentHost fills the two lookup fields, and
 * DocumentInformationLines renders everything together with the shared WebDocument texts.
 */
#include "geo/DocumentInfo.h"
#include "support/Orvik_Net.h"

namespace WebDocument {
QString CurrentDomain;
bool DomainReadable = true;
QString CurrentPath;
QString CurrentURI;
QString URLSecureLevel;
} // namespace WebDocument

namespace {

// Links a key of the script's result object to the optional member of TDocumentInfo it fills, so
// FromJson needs only one loop over the table.
struct Item {
    const char *key; // name in the script's object
    std::optional<QString> TDocumentInfo::*field;
};

// Keys must match the read() calls in DocumentInfoScript exactly; a key missing on either side
// leaves that member nullopt, which shows as N/A.
const Item items[] = {
    {"title", &TDocumentInfo::Title},
    {"url", &TDocumentInfo::FullUrl},
    {"domain", &TDocumentInfo::Domain},
    {"protocol", &TDocumentInfo::Protocol},
    {"defaultCharset", &TDocumentInfo::DefaultCharset},
    {"charset", &TDocumentInfo::Charset},
    {"created", &TDocumentInfo::CreatedDate},
    {"modified", &TDocumentInfo::ModifiedDate},
    {"updated", &TDocumentInfo::UpdateDate},
    {"uniqueId", &TDocumentInfo::UniqueId},
    {"dir", &TDocumentInfo::Directory},
    {"baseUrl", &TDocumentInfo::BaseUrl},
    {"media", &TDocumentInfo::Media},
    {"unencodedUrl", &TDocumentInfo::UnencodedUrl},
    {"compatMode", &TDocumentInfo::CompatMode},
    {"cookie", &TDocumentInfo::Cookie},
};

// Three cases: nullopt gives "N/A", an empty text gives "-", any other text is returned as it is.
// The WebDocument strings passed in become engaged optionals, so they never show N/A, only "-"
// when empty.
QString shown(const std::optional<QString> &value)
{
    if (!value)
        return QStringLiteral("N/A");
    return value->isEmpty() ? QStringLiteral("-") : *value;
}

} // namespace

TDocumentInfo TDocumentInfo::FromJson(const QJsonObject &object)
{
    TDocumentInfo info;
    for (const Item &item : items) {
        // value() on a missing key gives an undefined value, which fails isString just as null or
        // a number does, so the member stays nullopt.
        const QJsonValue v = object.value(QLatin1String(item.key));
        if (v.isString())
            info.*item.field = v.toString();
    }
    return info;
}

TDocumentInfo TDocumentInfo::FailedLoad(const QUrl &url, const QString &error)
{
    TDocumentInfo info;
    // Fully encoded form here and fully decoded form for UnencodedUrl, like d.URL and
    // decodeURI(d.URL) in the script; the scheme gets a colon as location.protocol has, so "https"
    // becomes "https:".
    info.FullUrl = url.toString(QUrl::FullyEncoded);
    info.Domain = url.host();
    info.Protocol = url.scheme() + QLatin1Char(':');
    info.BaseUrl = info.FullUrl;
    info.UnencodedUrl = url.toString(QUrl::FullyDecoded);
    // Title, charsets, dates and the other document items stay nullopt, so their lines read N/A.
    info.LoadError = error;
    return info;
}

QString DocumentInfoScript()
{
    // Each item on its own, so one that throws leaves the others; items this
    // engine does not have (creation and update dates, unique id, default
    // character set) come back unread.
    return QStringLiteral(R"((function() {
  var d = document, out = {};
  function read(key, get) {
    try { var v = get(); if (typeof v === 'string') out[key] = v; } catch (e) {}
  }
  read('title', function() { return d.title; });
  read('url', function() { return d.URL; });
  read('domain', function() { return d.domain; });
  read('protocol', function() { return d.location.protocol; });
  read('defaultCharset', function() { return d.defaultCharset; });
  read('charset', function() { return d.characterSet; });
  read('created', function() { return d.fileCreatedDate; });
  read('modified', function() { return d.lastModified; });
  read('updated', function() { return d.fileUpdatedDate; });
  read('uniqueId', function() { return d.uniqueID; });
  read('dir', function() { return d.dir; });
  read('baseUrl', function() { return d.baseURI; });
  read('media', function() { return d.contentType; });
  read('unencodedUrl', function() { return decodeURI(d.URL); });
  read('compatMode', function() { return d.compatMode; });
  read('cookie', function() { return d.cookie; });
  return out;
})())");
}

void ResolveDocumentHost(TDocumentInfo &info)
{
    // An unread domain is treated like an empty one, and no lookup is made for either.
    const QString domain = info.Domain.value_or(QString());
    info.IpAddress = domain.isEmpty() ? QString() : Orvik_Net::GetIP(domain);
    if (info.IpAddress.isEmpty())
        info.IpAddress = QStringLiteral("0.0.0.0");
    // No address: nothing to ask the name service about.
    info.Host = info.IpAddress == QLatin1String("0.0.0.0") ? QStringLiteral("Local or wrong IP")
                                                           : Orvik_Net::GetHost(info.IpAddress);
}

QStringList DocumentInformationLines(const TDocumentInfo &info)
{
    QStringList lines;
    lines << QStringLiteral("Title:\t\t") + shown(info.Title);
    lines << QStringLiteral("Full URL:\t\t") + shown(info.FullUrl);
    // Only a result with LoadError set, such as one from FailedLoad, gets this line, placed right
    // after the address.
    if (!info.LoadError.isEmpty())
        lines << QStringLiteral("Load error:\t") + info.LoadError;
    // Unlike the other items, the domain is not passed through shown(): a domain that was read but
    // is empty gives an empty text after the label, not "-".
    lines << QStringLiteral("Domain:\t\t") + (info.Domain ? *info.Domain : QStringLiteral("N/A"));
    lines << QStringLiteral("Protocol:\t\t") + shown(info.Protocol);
    lines << QStringLiteral("IP Address:\t") + (info.IpAddress.isEmpty() ? QStringLiteral("0.0.0.0") : info.IpAddress);
    lines << QStringLiteral("Host:\t\t") + (info.Host.isEmpty() ? QStringLiteral("-") : info.Host);
    lines << QStringLiteral("Current Path:\t") + shown(WebDocument::CurrentPath);
    lines << QStringLiteral("Current URI:\t") + shown(WebDocument::CurrentURI);
    lines << QStringLiteral("Secure Level:\t") + shown(WebDocument::URLSecureLevel);
    // Only a nullopt domain adds this line; a domain that was read but is empty does not.
    if (!info.Domain)
        lines << QStringLiteral("Server: \t\tThe server not found");
    lines << QStringLiteral("Default Charset:\t") + shown(info.DefaultCharset);
    lines << QStringLiteral("Charset:\t\t") + shown(info.Charset);
    lines << QStringLiteral("Created Date:\t") + shown(info.CreatedDate);
    lines << QStringLiteral("Modified Date:\t") + shown(info.ModifiedDate);
    lines << QStringLiteral("Update Date:\t") + shown(info.UpdateDate);
    lines << QStringLiteral("Unique ID:\t") + shown(info.UniqueId);
    lines << QStringLiteral("Directory:\t") + shown(info.Directory);
    lines << QStringLiteral("Base URL:\t") + shown(info.BaseUrl);
    lines << QStringLiteral("Media:\t\t") + shown(info.Media);
    lines << QStringLiteral("Unencoded URL:\t") + shown(info.UnencodedUrl);
    lines << QStringLiteral("Compat Mode:\t") + shown(info.CompatMode);
    lines << QStringLiteral("Cookie:\t\t") + shown(info.Cookie);
    return lines;
}
