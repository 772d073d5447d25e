/*
 * Turns a prepared report into plain text, HTML or RTF, and writes the bytes to disk. For text and
 * RTF, pieces splits each exported text item into one piece per wrapped line at its page position.
 * lines then groups pieces whose tops lie within 1.5 mm into one text line, ordered by left edge,
 * and layOut maps each line to character columns at 2 mm per character. HTML skips that path and
 * places every exported item absolutely, converting millimetres to 96 dpi pixels.
 */
#include "report/ReportTextExport.h"
#include "report/RtfWriter.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

constexpr double MmPerChar = 2.0;
constexpr double SameLine = 1.5; // mm: tops this close share a text line

struct TTextPiece {
    double Top, Left, Right;
    QString Text;
    TReportAlign Align;
    TColor Color;
};

// Every line of every exported text item as a piece placed on the page.
QList<TTextPiece> pieces(const TPreparedPage &page, bool dataOnly)
{
    QList<TTextPiece> out;
    for (const TPreparedItem &item : page.Items) {
        if (item.Kind != TReportObjectKind::Text || !TPreparedReport::Exported(item, dataOnly))
            continue;
        // Each wrapped line gets its own top, one line height apart, so multi-line items
        // interleave with their neighbours' lines.
        const double lh = ReportLineHeight(item.Font);
        for (int i = 0; i < item.Lines.size(); ++i)
            out << TTextPiece{item.Rect.top() + i * lh, item.Rect.left(), item.Rect.right(), item.Lines[i], item.Align,
                              item.Color};
    }
    // The stable sort keeps page order for pieces with equal tops.
    std::stable_sort(out.begin(), out.end(), [](const TTextPiece &a, const TTextPiece &b) { return a.Top < b.Top; });
    return out;
}

// Pieces grouped into text lines, each line's pieces by their left edge.
QList<QList<TTextPiece>> lines(const TPreparedPage &page, bool dataOnly)
{
    QList<QList<TTextPiece>> out;
    for (const TTextPiece &p : pieces(page, dataOnly)) {
        // A piece joins the current line while its top is within 1.5 mm of that line's first
        // piece. The distance is measured from the first piece, not the previous one, so a slow
        // drift starts a new line once it passes 1.5 mm.
        if (out.isEmpty() || p.Top - out.last().first().Top > SameLine)
            out.append(QList<TTextPiece>{});
        out.last() << p;
    }
    for (auto &l : out)
        std::stable_sort(l.begin(), l.end(), [](const TTextPiece &a, const TTextPiece &b) { return a.Left < b.Left; });
    return out;
}

QString layOut(const QList<TTextPiece> &line)
{
    QString s;
    for (const TTextPiece &p : line) {
        const QString t = p.Text.trimmed();
        if (t.isEmpty())
            continue;
        // Examples: a left-aligned piece at 42 mm goes to column 21 − 5 = 16. A right-aligned
        // 10-character piece ending at 200 mm goes to 100 − 10 − 5 = 85. A 20-character piece
        // centred between 10 and 200 mm goes to 53 − 10 − 5 = 38.
        int column = int(std::lround(p.Left / MmPerChar));
        if (p.Align == TReportAlign::Right)
            column = int(std::lround(p.Right / MmPerChar)) - int(t.size());
        else if (p.Align == TReportAlign::Center)
            column = int(std::lround((p.Left + p.Right) / 2 / MmPerChar)) - int(t.size()) / 2;
        column -= int(TReportTemplate::Margin / MmPerChar);
        // A piece that would start at or before the end of the text already laid out moves right
        // to keep one space, so nothing is overwritten; later text can thus drift past its page
        // column.
        if (!s.isEmpty())
            column = qMax(column, int(s.size()) + 1);
        s += QString(qMax(0, column - int(s.size())), QLatin1Char(' '));
        s += t;
    }
    return s;
}

QString cssColor(TColor c)
{
    // Two lowercase hex digits per channel, zero padded: (0, 128, 192) gives #0080c0.
    return QStringLiteral("#%1%2%3")
        .arg(c.r, 2, 16, QLatin1Char('0'))
        .arg(c.g, 2, 16, QLatin1Char('0'))
        .arg(c.b, 2, 16, QLatin1Char('0'));
}

QString px(double mm)
{
    // E.g. 210 mm gives 793.7px.
    return QString::number(mm / MmPerPx, 'f', 1) + QStringLiteral("px");
}

} // namespace

QStringList ReportTextLines(const TPreparedReport &report, int page, bool dataOnly)
{
    QStringList out;
    for (const auto &l : lines(report.Pages.at(page), dataOnly)) {
        const QString s = layOut(l);
        if (!s.trimmed().isEmpty())
            out << s;
    }
    return out;
}

QByteArray ReportToText(const TPreparedReport &report, bool dataOnly)
{
    QByteArray out;
    for (int p = 0; p < report.Pages.size(); ++p)
        for (const QString &l : ReportTextLines(report, p, dataOnly))
            out += l.toUtf8() + '\n';
    return out;
}

QByteArray ReportToHtml(const TPreparedReport &report, bool dataOnly)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                        "<meta charset=\"utf-8\"/>\n<title>%1</title>\n<style>\n"
                        "div.page { position: relative; background: #ffffff; border: 1px solid #808080; margin: 8px 0; }\n"
                        "div.page div { position: absolute; overflow: hidden; white-space: pre; box-sizing: border-box; }\n"
                        "</style>\n</head>\n<body>\n")
             .arg(report.Title.toHtmlEscaped());
    for (const TPreparedPage &page : report.Pages) {
        h += QStringLiteral("<div class=\"page\" style=\"width: %1; height: %2;\">\n")
                 .arg(px(report.PageWidth), px(report.PageHeight));
        for (const TPreparedItem &item : page.Items) {
            if (!TPreparedReport::Exported(item, dataOnly))
                continue;
            const QRectF r = item.Rect;
            QString style = QStringLiteral("left: %1; top: %2; width: %3; height: %4;")
                                .arg(px(r.left()), px(r.top()), px(r.width()), px(qMax(r.height(), 0.3)));
            if (item.Kind == TReportObjectKind::Rule) {
                h += QStringLiteral("<div style=\"%1 border-top: 1px solid %2;\"></div>\n").arg(style, cssColor(item.Color));
                continue;
            }
            // Charts appear in HTML only as their bordered rectangle.
            if (item.Kind == TReportObjectKind::Frame || item.Kind == TReportObjectKind::Chart) {
                h += QStringLiteral("<div style=\"%1 border: 1px solid %2;\"></div>\n").arg(style, cssColor(item.Color));
                continue;
            }
            // SizePx is already in 96 dpi pixels, so it goes into font-size unchanged.
            style += QStringLiteral(" font-family: '%1'; font-size: %2px; color: %3; line-height: 1.2;")
                         .arg(item.Font.Family)
                         .arg(item.Font.SizePx)
                         .arg(cssColor(item.Color));
            if (item.Font.Bold)
                style += QStringLiteral(" font-weight: bold;");
            if (item.Font.Italic)
                style += QStringLiteral(" font-style: italic;");
            if (item.Align != TReportAlign::Left)
                style += item.Align == TReportAlign::Center ? QStringLiteral(" text-align: center;")
                                                            : QStringLiteral(" text-align: right;");
            // Framed cells get a black border whatever the item's colour, plus 1 mm of side
            // padding.
            if (item.Framed)
                style += QStringLiteral(" border: 1px solid #000000; padding: 0 1mm;");
            if (item.Fill)
                style += QStringLiteral(" background: %1;").arg(cssColor(*item.Fill));
            // Each wrapped line is escaped on its own and joined with <br/>, so the engine's line
            // breaks are kept.
            QStringList escaped;
            for (const QString &l : item.Lines)
                escaped << l.toHtmlEscaped();
            h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, escaped.join(QStringLiteral("<br/>")));
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h.toUtf8();
}

QByteArray ReportToRtf(const TPreparedReport &report, bool dataOnly)
{
    TRtfWriter w;
    w.FontName = QStringLiteral("DejaVu Sans Mono");
    w.FontSize = 9;
    for (int p = 0; p < report.Pages.size(); ++p) {
        // An empty paragraph separates one page from the next.
        if (p > 0)
            w.AddLine(QString(), w.DefaultColor);
        for (const auto &l : lines(report.Pages[p], dataOnly)) {
            const QString s = layOut(l);
            if (!s.trimmed().isEmpty())
                w.AddLine(s, l.first().Color);
        }
    }
    return w.Document();
}

bool SaveReportFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile f(fileName);
    // A short write counts as a failure, just like an open or commit error.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    return true;
}
