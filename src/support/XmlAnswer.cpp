#include "support/XmlAnswer.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

const QString XmlErrorKind = QStringLiteral("EXmlDocument");
const QString XmlContentKind = QStringLiteral("EXmlContent");

struct ChildText {
    QString text;
    bool plainText = true; // false when the element holds child elements
};

} // namespace

QString TXmlAnswer::ErrorText() const
{
    if (Ok())
        return {};
    return QStringLiteral("Error ") + ErrorKind + QStringLiteral(" [ ") + ErrorMessage + QStringLiteral(" ]");
}

TXmlAnswer ReadXmlAnswer(const QByteArray &document, const QStringList &elements)
{
    TXmlAnswer answer;
    QXmlStreamReader xml(document);
    QHash<QString, ChildText> children; // first child of the root of each name
    int depth = 0;
    QString current;  // name of the root child being read, at depth 2 and below
    ChildText text;
    bool rootSeen = false;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            answer.ErrorKind = XmlErrorKind;
            answer.ErrorMessage = QStringLiteral("A document type declaration is not accepted");
            return answer;
        case QXmlStreamReader::EntityReference:
            answer.ErrorKind = XmlErrorKind;
            answer.ErrorMessage = QStringLiteral("Unresolved entity reference '%1'").arg(xml.name());
            return answer;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                rootSeen = true;
            } else if (depth == 2) {
                current = xml.name().toString();
                text = ChildText();
            } else {
                text.plainText = false;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2 && !children.contains(current))
                children.insert(current, text);
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth >= 2)
                text.text += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || !rootSeen) {
        answer.ErrorKind = XmlErrorKind;
        answer.ErrorMessage = xml.hasError()
            ? QStringLiteral("%1 (line %2, column %3)").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber())
            : QStringLiteral("The document has no root element");
        return answer;
    }

    for (const QString &name : elements) {
        const auto it = children.constFind(name);
        if (it == children.constEnd()) {
            answer.Values << QString();
            continue;
        }
        if (!it->plainText) {
            answer.ErrorKind = XmlContentKind;
            answer.ErrorMessage = QStringLiteral("The element '%1' does not hold text").arg(name);
            return answer;
        }
        answer.Values << it->text;
    }
    return answer;
}

TXmlAnswer GetXmlAnswer(const THttpClient &client, const QString &url, const QStringList &elements,
                        const THttpOptions &options)
{
    const THttpAnswer http = client.Get(url, options);
    if (!http.Ok()) {
        TXmlAnswer answer;
        answer.ErrorKind = http.ErrorKindName();
        answer.ErrorMessage = http.ErrorMessage;
        return answer;
    }
    return ReadXmlAnswer(http.Body, elements);
}

bool IsPlainDecimal(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == QLatin1Char('-'))
        ++i;
    const qsizetype intStart = i;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i;
    if (i == intStart || i - intStart > 3)
        return false;
    if (i == n)
        return true;
    if (text[i] != QLatin1Char('.'))
        return false;
    const qsizetype fracStart = ++i;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i;
    return i == n && i > fracStart && i - fracStart <= 15;
}
