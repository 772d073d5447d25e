#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// What the browser tells of the document it shows. An item that could not be
// read is absent (nullopt); one that was read may be empty.
struct TDocumentInfo {
    std::optional<QString> Title, FullUrl, Domain, Protocol, DefaultCharset, Charset, CreatedDate, ModifiedDate,
        UpdateDate, UniqueId, Directory, BaseUrl, Media, UnencodedUrl, CompatMode, Cookie;
    QString IpAddress; // of the domain by name lookup
    QString Host;      // of that address by reverse lookup
    QString LoadError; // why the document could not be loaded; empty when it was

    // Items from the object DocumentInfoScript() returns: a string value is
    // read, anything else (missing, null, a number) could not be read.
    static TDocumentInfo FromJson(const QJsonObject &object);
    // A document that could not be loaded from url: what the address tells
    // (address, domain, protocol) and why; the document's own items unread.
    static TDocumentInfo FailedLoad(const QUrl &url, const QString &error);
};

// Script run in the document (best in a world of its own, away from the
// page's scripts) that returns an object with one string per item it could
// read.
QString DocumentInfoScript();

// The shared texts of the current page; nothing in the program sets the
// last three, so they show "-".
namespace WebDocument {
extern QString CurrentDomain;
extern bool DomainReadable;
extern QString CurrentPath;
extern QString CurrentURI;
extern QString URLSecureLevel;
} // namespace WebDocument

// Fills IpAddress and Host: the domain's IPv4 address ("0.0.0.0" when the
// domain is empty or unreadable or does not resolve) and that address's host
// name. Blocks on the name service.
void ResolveDocumentHost(TDocumentInfo &info);

// The document-information lines in their order: "N/A" for an item that
// could not be read, "-" for an empty one (the domain is written as read),
// and "Server: \t\tThe server not found" after the shared texts when the
// domain could not be read. A document that could not be loaded has the line
// "Load error:\t" and the reason after its address.
QStringList DocumentInformationLines(const TDocumentInfo &info);
