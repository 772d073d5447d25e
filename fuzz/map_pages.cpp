// The map pages fed any texts from the tables and Services.ini: every text
// becomes a JavaScript string that reads back as exactly that text and holds
// nothing that ends the string or the script, every bubble text is inert
// HTML, and a whole page keeps the template's script tags and no tag marker.
#include "FuzzSupport.h"
#include "data/TraceDataUnit.h"
#include "geo/MapPages.h"

#include <QCoreApplication>

using namespace MapPages;

namespace {

// The text of a literal as JsString writes it; false when it is anything
// else (a character that ends it or the script, an unknown escape).
bool readJsString(const QString &literal, QString *text)
{
    if (literal.size() < 2 || literal.front() != QLatin1Char('"') || literal.back() != QLatin1Char('"'))
        return false;
    text->clear();
    for (qsizetype i = 1; i < literal.size() - 1; ++i) {
        const QChar c = literal[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('[')
            || c == QLatin1Char(']') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028
            || c.unicode() == 0x2029 || c.unicode() < 0x20)
            return false;
        if (c != QLatin1Char('\\')) {
            *text += c;
            continue;
        }
        if (++i >= literal.size() - 1)
            return false;
        switch (literal[i].unicode()) {
        case '"': *text += QLatin1Char('"'); break;
        case '\\': *text += QLatin1Char('\\'); break;
        case 'n': *text += QLatin1Char('\n'); break;
        case 'r': *text += QLatin1Char('\r'); break;
        case 't': *text += QLatin1Char('\t'); break;
        case 'u': {
            bool ok = false;
            const uint code = literal.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok || i + 4 >= literal.size() - 1)
                return false;
            *text += QChar(char16_t(code));
            i += 4;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// The text of HtmlText's output; false when it holds markup.
bool readHtmlText(const QString &html, QString *text)
{
    static const QList<QPair<QString, QChar>> entities{{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
                                                       {"&quot;", '"'}, {"&#39;", '\''}};
    text->clear();
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"') || c == QLatin1Char('\''))
            return false;
        if (c != QLatin1Char('&')) {
            *text += c;
            continue;
        }
        bool known = false;
        for (const auto &[entity, ch] : entities) {
            if (html.mid(i, entity.size()) == entity) {
                *text += ch;
                i += entity.size() - 1;
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

int count(const QString &page, const char *what)
{
    return int(page.count(QLatin1String(what), Qt::CaseInsensitive));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::TInput in(data, size);
    const QString image = in.Text();
    QString decoded;
    FUZZ_CHECK(readJsString(JsString(image), &decoded) && decoded == image, JsString(image));
    FUZZ_CHECK(readHtmlText(HtmlText(image), &decoded) && decoded == image, HtmlText(image));

    // Hops of a trace: address, IPv4, latitude, longitude, country.
    TResultTable trace(QStringLiteral("trace"), TTraceDataModule::TraceFields());
    for (int hop = 1; hop <= 8 && !in.Empty(); ++hop) {
        trace.Append();
        trace.SetField(QStringLiteral("HopNo"), hop);
        for (const char *name : {"ResultAddress", "ResultIPv4", "Latitude", "Longitude", "CountryName"})
            trace.SetField(QLatin1String(name), in.Text());
        trace.Post();
    }
    static const QString pageTemplate = ProviderTemplate(true, QStringLiteral("maps.orvik.test"), QStringLiteral("key"));
    const QString page = BuildTracePage(trace, pageTemplate, image).Page;
    FUZZ_CHECK(count(page, "<script") == count(pageTemplate, "<script"), page);
    FUZZ_CHECK(count(page, "</script") == count(pageTemplate, "</script"), page);
    FUZZ_CHECK(count(page, "<!--") == count(pageTemplate, "<!--"), page);
    FUZZ_CHECK(!page.contains(QLatin1String("[-")), page);
    return 0;
}
