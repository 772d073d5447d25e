#pragma once
// Preparing a report: a template's bands filled with the rows of its bound
// tables and cut into pages. Preparing reads snapshots of the tables, not the
// tables, so it runs on a worker thread while the tables stay with the
// window.
#include "data/ResultTable.h"
#include "report/ReportTemplate.h"

#include <QHash>
#include <atomic>
#include <functional>

// A table's fields and rows at one moment, and its current row (the row a
// text outside the master band reads). Cheap to copy: the rows are shared.
struct TReportSource {
    TFieldDefs Fields;
    TRowStore Rows;
    int Current = 0;

    static TReportSource Of(const TResultTable &table);
    int FieldIndex(const QString &name) const;
};
using TReportSources = QHash<QString, TReportSource>; // by data source name

// The text a field value prints as: empty for null, dates as
// "yyyy-MM-dd hh:mm:ss", blobs as UTF-8 text.
QString ReportFieldText(const QVariant &value, TFieldType type);

struct TReportChartBar {
    QString Label;
    double Value = 0;
    double Mark = 0;
};

// One object placed on a page, its text resolved and wrapped into lines.
struct TPreparedItem {
    TReportObjectKind Kind = TReportObjectKind::Text;
    TBandKind Band = TBandKind::MasterData;
    QRectF Rect; // mm from the page's top left corner (margins included)
    QStringList Lines;
    TReportFont Font;
    TColor Color;
    std::optional<TColor> Fill;
    TReportAlign Align = TReportAlign::Left;
    bool Framed = false;
    QList<TReportChartBar> Bars;    // a chart's, one per row of its source
    QString ValueCaption, MarkCaption;

    QString Text() const { return Lines.join(QLatin1Char('\n')); }
};

struct TPreparedPage {
    QList<TPreparedItem> Items;
};

struct TPreparedReport {
    QString Name;
    QString Title;
    bool Landscape = false;
    double PageWidth = 210, PageHeight = 297; // mm
    QList<TPreparedPage> Pages;

    // The items to put out: with dataOnly, only those of the master bands.
    static bool Exported(const TPreparedItem &item, bool dataOnly)
    {
        return !dataOnly || item.Band == TBandKind::MasterData;
    }
};

// Line height of a font in mm.
double ReportLineHeight(const TReportFont &font);
// A text wrapped into lines that fit width mm: at line breaks, then at the
// last blank before the width is reached (or hard when a word is longer).
QStringList WrapReportText(const QString &text, const TReportFont &font, double width);

struct TPrepareResult {
    TPreparedReport Report;
    bool Ok = false;
    QString Error; // why preparing failed
};

// Prepares the template from the sources. progress(done, total) is called
// every few rows; raising *cancel ends it early with Ok false. Fails, with
// the reason, when a source the template names is missing or a text refers
// to a field the source does not have.
TPrepareResult PrepareReport(const TReportTemplate &tpl, const TReportSources &sources,
                             const std::function<void(int, int)> &progress = {},
                             const std::atomic_bool *cancel = nullptr);

// Where a search text was found: page and item index.
struct TReportMatch {
    int Page = -1;
    int Item = -1;
    bool Valid() const { return Page >= 0; }
};
// The first item after `after` (in page and item order) whose text holds
// what, ignoring case; wraps round to the start once. Invalid when none does.
TReportMatch FindInReport(const TPreparedReport &report, const QString &what, TReportMatch after = {});
