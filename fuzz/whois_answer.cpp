// The whois answer fed any bytes, through the decoder, the line picker and
// the pane lines, as a lookup does:
//  - decoder: every character of the UTF-8 decoded answer is kept, or, when
//    it is a control character (but tab), a line break or a character that
//    reorders text, replaced by a visible stand-in; lines end at CR LF, LF
//    or CR and only there; the result is valid UTF-16;
//  - picker: a line gives values only if it holds one of the ten keys in
//    exact case; every value is what is left of one answer line with
//    characters removed, in the order of the lines; no value holds two
//    spaces in a row;
//  - pane lines: each non-empty section gives its heading, its values and
//    the empty lines, in the six sections' order.
#include "FuzzSupport.h"
#include "address/Whois.h"

namespace {

const QLatin1String Keys[] = {
    QLatin1String("inetnum:"), QLatin1String("netname:"), QLatin1String("status:"), QLatin1String("address:"),
    QLatin1String("descr:"),   QLatin1String("person:"),  QLatin1String("phone:"),  QLatin1String("fax-no:"),
    QLatin1String("notify:"),  QLatin1String("e-mail:"),
};

// Characters the decoder must not let through as they are.
bool harmful(QChar c)
{
    if (c == QLatin1Char('\t'))
        return false;
    switch (c.direction()) {
    case QChar::DirLRE: case QChar::DirLRO: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirPDF:
    case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
        return true;
    default:
        break;
    }
    const char16_t u = c.unicode();
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph || u == 0x200E || u == 0x200F || u == 0x061C;
}

bool standIn(QChar c)
{
    return (c.unicode() >= 0x2400 && c.unicode() <= 0x243F) || c == QChar(QChar::ReplacementCharacter);
}

QString show(const QStringList &lines) { return lines.join(QStringLiteral("\u23CE\n")); }

void checkDecoder(const QByteArray &answer, const QStringList &lines)
{
    const QString text = QString::fromUtf8(answer);
    qsizetype row = 0, column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            FUZZ_CHECK(row < lines.size() && column == lines.at(row).size(), show(lines));
            ++row;
            column = 0;
            continue;
        }
        FUZZ_CHECK(row < lines.size() && column < lines.at(row).size(), show(lines));
        const QChar out = lines.at(row).at(column++);
        if (harmful(c))
            FUZZ_CHECK(standIn(out) && !harmful(out), show(lines));
        else
            FUZZ_CHECK(out == c, show(lines));
    }
    // A last line without its break counts when it holds something.
    FUZZ_CHECK(lines.size() == (column > 0 ? row + 1 : row), show(lines));
    for (const QString &line : lines)
        FUZZ_CHECK(line.isValidUtf16(), line);
}

bool holdsKey(const QString &line)
{
    for (const QLatin1String &key : Keys)
        if (line.contains(key, Qt::CaseSensitive))
            return true;
    return false;
}

// Whether value is what is left of line once some characters are removed.
bool leftOf(const QString &value, const QString &line)
{
    qsizetype at = 0;
    for (const QChar c : value) {
        at = line.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// The values of a section, the CR after each dropped.
QStringList values(const QString &section)
{
    if (section.isEmpty())
        return {};
    FUZZ_CHECK(section.endsWith(QLatin1Char('\r')), section);
    QStringList parts = section.split(QLatin1Char('\r'));
    parts.removeLast();
    return parts;
}

void checkPicker(const QStringList &lines, const TWhoisSections &sections)
{
    qsizetype keyLines = 0;
    for (const QString &line : lines)
        keyLines += holdsKey(line) ? 1 : 0;

    qsizetype count = 0;
    for (const QString *section : {&sections.Net, &sections.Description, &sections.Addresses, &sections.Phone,
                                   &sections.Notify, &sections.Person}) {
        qsizetype row = 0;
        for (const QString &value : values(*section)) {
            ++count;
            FUZZ_CHECK(!value.contains(QLatin1String("  ")), value);
            // Values of one section come from the lines in order; one line may
            // give several.
            while (row < lines.size() && !(holdsKey(lines.at(row)) && leftOf(value, lines.at(row))))
                ++row;
            FUZZ_CHECK(row < lines.size(), value + QStringLiteral("\n---\n") + show(lines));
        }
    }
    // The first key a line holds always matches; each key at most once more.
    FUZZ_CHECK(count >= keyLines && count <= keyLines * qsizetype(std::size(Keys)),
               QString::number(count) + QLatin1Char('/') + QString::number(keyLines));
}

void checkPane(const TWhoisSections &sections, const QStringList &pane)
{
    const struct {
        const QString &text;
        QLatin1String heading;
        bool gapAfter;
    } order[] = {
        {sections.Net, QLatin1String("NET INFORMATION:"), true},
        {sections.Description, QLatin1String("DESCRIPTION:"), true},
        {sections.Addresses, QLatin1String("ADDRESSES INFORMATION:"), false},
        {sections.Phone, QLatin1String("PHONE INFORMATION:"), false},
        {sections.Notify, QLatin1String("NOTIFY INFORMATION:"), false},
        {sections.Person, QLatin1String("PERSON INFORMATION:"), false},
    };
    QStringList expected;
    for (const auto &section : order) {
        if (section.text.isEmpty())
            continue;
        expected << section.heading << QString() << values(section.text) << QString();
        if (section.gapAfter)
            expected << QString();
    }
    FUZZ_CHECK(pane == expected, show(pane) + QStringLiteral("\n---\n") + show(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = WhoisAnswerLines(answer);
    checkDecoder(answer, lines);
    const TWhoisSections sections = ParseWhoisLines(lines);
    checkPicker(lines, sections);
    checkPane(sections, WhoisSectionLines(sections));
    return 0;
}
