#pragma once
#include "support/HttpClient.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

// The texts read from a web service's XML answer.
struct TXmlAnswer {
    // The texts of the requested elements, in the order requested. After a
    // failure only the elements read before it are present, so a caller can
    // assign exactly those.
    QStringList Values;
    QString ErrorKind;    // empty when the whole answer was read
    QString ErrorMessage;

    bool Ok() const { return ErrorKind.isEmpty(); }
    // "Error <kind> [ <message> ]", or empty when there was no failure.
    QString ErrorText() const;
};

// Reads an XML document (encoding taken from the document itself) and, for
// each name in order, the text of the root's first child element of exactly
// that name; a name the root lacks reads as empty text. Fails when the
// document is not well-formed, has a DTD (so no entity can be declared) or
// when a requested element holds anything but text (at that element: the
// ones before it are in Values).
TXmlAnswer ReadXmlAnswer(const QByteArray &document, const QStringList &elements);

// One request of a web service that answers in XML: GET url with client and
// options, then ReadXmlAnswer on the body. Connection, TLS, time-out, size
// and HTTP status failures come back as errors with no values. Blocks.
TXmlAnswer GetXmlAnswer(const THttpClient &client, const QString &url, const QStringList &elements,
                        const THttpOptions &options = THttpOptions());

// True when text is a plain decimal number as a coordinate is written: an
// optional minus sign, 1 to 3 digits, and optionally a point followed by 1 to
// 15 digits. Nothing else (no blanks, exponent, comma or sign "+").
bool IsPlainDecimal(const QString &text);
