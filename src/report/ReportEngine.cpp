/*
 * Turns a report template and snapshots of its sources into laid-out pages. compile splits each
 * object's text into literals, field references and page marks, and checks sources and fields.
 * TPaginator places title and header bands once and master-data bands once per master row. It puts
 * page headers above a page's first row and footers at each page's bottom, and splits a stretching
 * text across pages. Page marks become numbers once the page count is known, and FindInReport
 * searches the result.
 */
#include "report/ReportEngine.h"

#include <QRegularExpression>
#include <cmath>
#include <variant>

TReportSource TReportSource::Of(const TResultTable &table)
{
    TReportSource s;
    s.Fields = table.FieldDefs();
    s.Rows = table.Rows();
    // A negative RecNo becomes row 0.
    s.Current = qMax(0, table.RecNo());
    return s;
}

// Case-insensitive; the first match wins, -1 when none.
int TReportSource::FieldIndex(const QString &name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A null value gives empty text of any type; dates use one fixed format and blobs are read as
// UTF-8.
QString ReportFieldText(const QVariant &value, TFieldType type)
{
    if (value.isNull())
        return QString();
    switch (type) {
    case TFieldType::DateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case TFieldType::Blob: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}

double ReportLineHeight(const TReportFont &font)
{
    return font.SizePx * MmPerPx * 1.2;
}

namespace {

// Average advance of a character in em: exact for the monospaced face, a
// generous estimate for the proportional one.
double charWidth(const TReportFont &font)
{
    const double em = font.SizePx * MmPerPx;
    if (font.Monospace)
        return em * 0.602;
    return em * (font.Bold ? 0.64 : 0.58);
}

} // namespace

QStringList WrapReportText(const QString &text, const TReportFont &font, double width)
{
    // At least one character per line; a width of 50 with a character width of 2.5 allows 20.
    const int maxChars = qMax(1, int(std::floor(width / charWidth(font))));
    QString clean = text;
    clean.remove(QLatin1Char('\r'));
    // Carriage returns go and tabs become eight spaces; each '\n' starts a paragraph, and an empty
    // paragraph gives an empty line.
    clean.replace(QLatin1Char('\t'), QStringLiteral("        "));
    QStringList lines;
    for (QString para : clean.split(QLatin1Char('\n'))) {
        while (para.size() > maxChars) {
            // Cuts at the last space at or before index maxChars, or hard at maxChars when there
            // is none. With maxChars 4, "aaaa bbbb" gives "aaaa" and "bbbb", since both pieces are
            // trimmed.
            int cut = para.lastIndexOf(QLatin1Char(' '), maxChars);
            if (cut <= 0)
                cut = maxChars;
            lines << para.left(cut).trimmed();
            para = para.mid(cut).trimmed();
        }
        lines << para;
    }
    return lines;
}

namespace {

// Stand-ins for the page variables until the page count is known; stripped
// from field values so data can never turn into a page number.
const QChar PageMark(0x01);
const QChar TotalMark(0x02);

// Resolved by compile: Field indexes the source's Fields, and Type is kept for formatting.
struct TFieldRef {
    QString Source;
    int Field;
    TFieldType Type;
};
using TSegment = std::variant<QString, TFieldRef>;

struct TCompiledObject {
    TReportObject Object;
    QList<TSegment> Segments;
    int ChartFields[3] = {-1, -1, -1}; // a chart's Label, Value and Mark
};
struct TCompiledBand {
    TReportBand Band;
    QList<TCompiledObject> Objects;
};

bool compile(const TReportTemplate &tpl, const TReportSources &sources, QList<TCompiledBand> *out, QString *error)
{
    // Matches [Source."Field"], where Source is an identifier and Field holds no quote or ']',
    // plus the two page variables. Any other bracketed text stays literal.
    static const QRegularExpression ref(QStringLiteral(R"re(\[([A-Za-z_][A-Za-z0-9_]*)\."([^"\]]*)"\]|\[Page#\]|\[TotalPages#\])re"));
    for (const TReportBand &band : tpl.Bands) {
        TCompiledBand cb{band, {}};
        for (const TReportObject &o : band.Objects) {
            TCompiledObject co{o, {}};
            // A chart needs its source bound and all three fields present. Text is compiled below
            // for every kind of object.
            if (o.Kind == TReportObjectKind::Chart) {
                const auto s = sources.constFind(o.Chart.Source);
                if (s == sources.constEnd()) {
                    *error = QStringLiteral("The data source \"%1\" is not bound.").arg(o.Chart.Source);
                    return false;
                }
                const QString names[3] = {o.Chart.Label, o.Chart.Value, o.Chart.Mark};
                for (int i = 0; i < 3; ++i) {
                    co.ChartFields[i] = s->FieldIndex(names[i]);
                    if (co.ChartFields[i] < 0) {
                        *error = QStringLiteral("The data source \"%1\" has no field \"%2\".").arg(o.Chart.Source, names[i]);
                        return false;
                    }
                }
            }
            qsizetype at = 0;
            auto it = ref.globalMatch(o.Text);
            while (it.hasNext()) {
                const auto m = it.next();
                // Text around matches becomes a literal only when it is not empty: "Host
                // [S."Addr"] [Page#]" gives "Host ", a field, " " and the page mark.
                if (m.capturedStart() > at)
                    co.Segments << TSegment(o.Text.mid(at, m.capturedStart() - at));
                at = m.capturedEnd();
                if (m.captured(0) == QLatin1String("[Page#]")) {
                    co.Segments << TSegment(QString(PageMark));
                } else if (m.captured(0) == QLatin1String("[TotalPages#]")) {
                    co.Segments << TSegment(QString(TotalMark));
                } else {
                    const QString source = m.captured(1), name = m.captured(2);
                    const auto s = sources.constFind(source);
                    if (s == sources.constEnd()) {
                        *error = QStringLiteral("The data source \"%1\" is not bound.").arg(source);
                        return false;
                    }
                    const int f = s->FieldIndex(name);
                    if (f < 0) {
                        *error = QStringLiteral("The data source \"%1\" has no field \"%2\".").arg(source, name);
                        return false;
                    }
                    co.Segments << TSegment(TFieldRef{source, f, s->Fields[f].Type});
                }
            }
            if (at < o.Text.size())
                co.Segments << TSegment(o.Text.mid(at));
            cb.Objects << co;
        }
        *out << cb;
    }
    return true;
}

// Holds references to the template and sources, which must outlive it. Layout state is the current
// page's y and whether that page has rows yet.
class TPaginator {
public:
    TPaginator(const TReportTemplate &tpl, const TReportSources &sources, QList<TCompiledBand> bands)
        : m_tpl(tpl), m_sources(sources), m_bands(std::move(bands))
    {
        m_top = TReportTemplate::Margin;
        double footer = 0;
        for (const TCompiledBand &b : m_bands)
            if (b.Band.Kind == TBandKind::PageFooter)
                footer += b.Band.Height;
        // Rows stop above the page footers: a margin of 10, content height 277 and footers of 15
        // give an m_bottom of 272.
        m_bottom = TReportTemplate::Margin + tpl.ContentHeight() - footer;
        m_report.Name = tpl.Name;
        m_report.Title = tpl.Title;
        m_report.Landscape = tpl.Landscape;
        m_report.PageWidth = tpl.PageWidth();
        m_report.PageHeight = tpl.PageHeight();
    }

    bool Run(const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
    {
        startPage();
        // Title bands come before header bands, each placed once on the first page without a break
        // check.
        for (TBandKind kind : {TBandKind::ReportTitle, TBandKind::Header})
            for (const TCompiledBand &b : m_bands)
                if (b.Band.Kind == kind)
                    place(fill(b, -1));
        const auto master = m_sources.constFind(m_tpl.MasterSource);
        // An unbound master source gives no rows, so no master-data bands are placed.
        const int rows = master == m_sources.constEnd() ? 0 : int(master->Rows.size());
        for (int r = 0; r < rows; ++r) {
            // Cancelling leaves the partial pages behind. Progress is reported at rows 0, 64, 128
            // and so on, and once more at the end.
            if (cancel && cancel->load())
                return false;
            if (progress && r % 64 == 0)
                progress(r, rows);
            for (const TCompiledBand &b : m_bands)
                if (b.Band.Kind == TBandKind::MasterData)
                    placeRow(fill(b, r));
        }
        // Only the last page is finished here; newPage finishes the earlier ones.
        finishPage();
        if (progress)
            progress(rows, rows);
        setPageNumbers();
        return true;
    }

    TPreparedReport Take() { return std::move(m_report); }

private:
    struct TFilled {
        QList<TPreparedItem> Items; // relative to the band
        double Height = 0;
        int Stretching = -1; // the item that grew with its text
    };

    QString resolve(const TCompiledObject &o, int row) const
    {
        QString s;
        for (const TSegment &seg : o.Segments) {
            if (const QString *lit = std::get_if<QString>(&seg)) {
                s += *lit;
                continue;
            }
            const TFieldRef &f = std::get<TFieldRef>(seg);
            const TReportSource &src = m_sources[f.Source];
            // The master source takes the given row. Other sources, and any source when row is -1
            // (title, header, footer), use their current row. An out-of-range row adds nothing.
            const int r = f.Source == m_tpl.MasterSource && row >= 0 ? row : src.Current;
            if (r < 0 || r >= src.Rows.size())
                continue;
            QString v = ReportFieldText(src.Rows.value(r, f.Field), f.Type);
            v.remove(PageMark);
            v.remove(TotalMark);
            s += v;
        }
        return s;
    }

    TFilled fill(const TCompiledBand &b, int row) const
    {
        TFilled out;
        out.Height = b.Band.Height;
        for (const TCompiledObject &co : b.Objects) {
            const TReportObject &o = co.Object;
            TPreparedItem item;
            item.Kind = o.Kind;
            item.Band = b.Band.Kind;
            item.Rect = o.Rect;
            item.Font = o.Font;
            item.Color = o.Color;
            item.Fill = o.Fill;
            item.Align = o.Align;
            item.Framed = o.Framed;
            if (o.Kind == TReportObjectKind::Chart) {
                const TReportSource &src = m_sources[o.Chart.Source];
                const auto text = [&src, &co](int row, int which) {
                    const int f = co.ChartFields[which];
                    return ReportFieldText(src.Rows.value(row, f), src.Fields[f].Type);
                };
                // One bar per row of the chart's source, whatever the band's row; non-numeric
                // Value or Mark text gives 0.
                for (int r = 0; r < int(src.Rows.size()); ++r)
                    item.Bars << TReportChartBar{text(r, 0), text(r, 1).toDouble(), text(r, 2).toDouble()};
                item.ValueCaption = o.Chart.ValueCaption;
                item.MarkCaption = o.Chart.MarkCaption;
            }
            if (o.Kind == TReportObjectKind::Text) {
                // A framed text wraps 2 narrower to leave room for its frame.
                const double inset = o.Framed ? 2.0 : 0.0;
                QStringList lines = WrapReportText(resolve(co, row), o.Font, o.Rect.width() - inset);
                if (o.Stretch) {
                    // A stretching text only grows: 5 lines of height 4 need 20, so a rect of 12
                    // makes both the item and the band 8 taller.
                    const double need = lines.size() * ReportLineHeight(o.Font);
                    if (need > o.Rect.height()) {
                        out.Height += need - o.Rect.height();
                        item.Rect.setHeight(need);
                    }
                    // With several stretching texts in a band, placeRow may split only the last.
                    out.Stretching = int(out.Items.size());
                } else {
                    // A fixed text keeps at most MaxLines lines, and at least one.
                    lines = lines.mid(0, qMax(1, o.MaxLines));
                }
                item.Lines = lines;
            }
            out.Items << item;
        }
        return out;
    }

    void startPage()
    {
        m_report.Pages.append(TPreparedPage{});
        m_y = m_top;
        m_pageHasRows = false;
    }

    void finishPage()
    {
        double y = m_bottom;
        for (const TCompiledBand &b : m_bands)
            if (b.Band.Kind == TBandKind::PageFooter) {
                const TFilled f = fill(b, -1);
                put(f, y);
                y += f.Height;
            }
    }

    void put(const TFilled &f, double y)
    {
        for (TPreparedItem item : f.Items) {
            // Item rects are band-relative: x moves by the left margin and y by the band's top on
            // the page.
            item.Rect.translate(TReportTemplate::Margin, y);
            m_report.Pages.last().Items << item;
        }
    }

    void place(const TFilled &f)
    {
        put(f, m_y);
        m_y += f.Height;
    }

    double pageHeaderHeight() const
    {
        double h = 0;
        for (const TCompiledBand &b : m_bands)
            if (b.Band.Kind == TBandKind::PageHeader)
                h += b.Band.Height;
        return h;
    }

    void headingsIfFirstRow()
    {
        // Page headers come only above a page's first row, so a page without rows has none.
        if (m_pageHasRows)
            return;
        m_pageHasRows = true;
        for (const TCompiledBand &b : m_bands)
            if (b.Band.Kind == TBandKind::PageHeader)
                place(fill(b, -1));
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // A row's band on the current page, or the next; a stretching text
    // taller than the room left goes on over as many pages as it needs.
    void placeRow(TFilled f)
    {
        constexpr double eps = 0.01;
        // The page headers that this row would bring count toward the room it needs.
        const double heading = m_pageHasRows ? 0 : pageHeaderHeight();
        // A break comes first only when the band overflows, something is already on the page, and
        // fewer than three lines could start here. The middle test keeps a still-empty page from
        // being broken.
        if (m_y + heading + f.Height > m_bottom + eps && m_y > m_top + eps && !fitsAfterSplit(f, heading))
            newPage();
        for (;;) {
            headingsIfFirstRow();
            const double room = m_bottom - m_y;
            // A band that fits, or one with nothing to split, is placed whole, even past m_bottom.
            if (f.Height <= room + eps || f.Stretching < 0) {
                place(f);
                return;
            }
            // Split the stretching text: the lines that fit here, the rest on.
            TPreparedItem &s = f.Items[f.Stretching];
            const double lh = ReportLineHeight(s.Font);
            // The lines that fit below the text's top: room 30, top 4 and line height 5 give
            // floor(5.2) = 5.
            const int fit = int(std::floor((room - s.Rect.top()) / lh + eps));
            // Nothing fits here: retry on a fresh page, where the page headers come again.
            if (fit <= 0) {
                newPage();
                continue;
            }
            TFilled head = f;
            TPreparedItem &hs = head.Items[f.Stretching];
            hs.Lines = s.Lines.mid(0, fit);
            hs.Rect.setHeight(fit * lh);
            // The first part fills the rest of the page and carries the band's other objects in
            // full.
            head.Height = room;
            place(head);
            // The space under the text is kept, so the continuation ends as far below its last
            // line as the band did.
            const double gapBelow = f.Height - s.Rect.bottom();
            s.Lines = s.Lines.mid(fit);
            s.Rect.setHeight(s.Lines.size() * lh);
            f.Height = s.Rect.bottom() + gapBelow;
            // Only the text goes on; the band's other objects stay with its start.
            QList<TPreparedItem> rest{s};
            f.Items = rest;
            f.Stretching = 0;
            newPage();
        }
    }

    // A band that can split starts on the current page when some of its
    // lines fit there.
    bool fitsAfterSplit(const TFilled &f, double heading) const
    {
        if (f.Stretching < 0)
            return false;
        const TPreparedItem &s = f.Items[f.Stretching];
        // Needs room for three lines below the text's top after any headers; with a line height of
        // 5 that is 15.
        return m_bottom - m_y - heading - s.Rect.top() >= ReportLineHeight(s.Font) * 3;
    }

    void setPageNumbers()
    {
        // Each text line gets the 1-based page number and the page count.
        const QString total = QString::number(m_report.Pages.size());
        for (int p = 0; p < m_report.Pages.size(); ++p) {
            const QString page = QString::number(p + 1);
            for (TPreparedItem &item : m_report.Pages[p].Items)
                for (QString &line : item.Lines) {
                    line.replace(PageMark, page);
                    line.replace(TotalMark, total);
                }
        }
    }

    const TReportTemplate &m_tpl;
    const TReportSources &m_sources;
    QList<TCompiledBand> m_bands;
    TPreparedReport m_report;
    double m_top = 0, m_bottom = 0, m_y = 0;
    bool m_pageHasRows = false;
};

} // namespace

TPrepareResult PrepareReport(const TReportTemplate &tpl, const TReportSources &sources,
                             const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
{
    TPrepareResult result;
    if (tpl.Bands.isEmpty()) {
        result.Error = QStringLiteral("There is no report of this kind.");
        return result;
    }
    for (const QString &name : tpl.DataSources)
        if (!sources.contains(name)) {
            result.Error = QStringLiteral("The data source \"%1\" is not bound.").arg(name);
            return result;
        }
    QList<TCompiledBand> bands;
    if (!compile(tpl, sources, &bands, &result.Error))
        return result;
    TPaginator pages(tpl, sources, std::move(bands));
    // A cancelled run gives an error and no report; Ok is set only on success.
    if (!pages.Run(progress, cancel)) {
        result.Error = QStringLiteral("Preparing the report was cancelled.");
        return result;
    }
    result.Report = pages.Take();
    result.Ok = true;
    return result;
}

TReportMatch FindInReport(const TPreparedReport &report, const QString &what, TReportMatch after)
{
    if (what.isEmpty())
        return {};
    const auto hit = [&](int p, int i) {
        const TPreparedItem &item = report.Pages[p].Items[i];
        return item.Kind == TReportObjectKind::Text && item.Text().contains(what, Qt::CaseInsensitive);
    };
    const int pages = int(report.Pages.size());
    const int startPage = after.Valid() ? after.Page : 0;
    const int startItem = after.Valid() ? after.Item + 1 : 0;
    // Only text items are compared, ignoring case. The first pass runs from just after `after` (or
    // from the start) to the end. The second wraps to the first page and stops after checking
    // `after`'s own item, so a sole match is found again.
    for (int pass = 0; pass < 2; ++pass)
        for (int p = pass == 0 ? startPage : 0; p < pages; ++p) {
            const int items = int(report.Pages[p].Items.size());
            for (int i = (pass == 0 && p == startPage) ? startItem : 0; i < items; ++i) {
                if (pass == 1 && (p > startPage || (p == startPage && i >= startItem)))
                    return {};
                if (hit(p, i))
                    return {p, i};
            }
        }
    return {};
}
