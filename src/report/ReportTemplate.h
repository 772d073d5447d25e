#pragma once
// Report templates as data: bands of text, frame and rule objects laid out in
// millimetres on an A4 page with 10 mm margins. Texts may hold field
// references, [Source."Field"], and the page variables [Page#] and
// [TotalPages#]; the engine (ReportEngine.h) fills them in.
#include "support/OrvikColor.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

struct TReportFont {
    QString Family = QStringLiteral("DejaVu Sans");
    double SizePx = 13; // pixels at 96 dpi
    bool Bold = false;
    bool Italic = false;
    bool Monospace = false; // DejaVu Sans Mono: wrapped exactly by character count
    bool operator==(const TReportFont &) const = default;
};

// Millimetres per pixel at 96 dpi.
inline constexpr double MmPerPx = 25.4 / 96.0;

enum class TReportAlign { Left, Center, Right };
enum class TReportObjectKind { Text, Frame, Rule, Chart };

// A chart object: one bar per row of Source, labelled by the Label field,
// as high as the Value field, and a mark per row at the Mark field (0-100,
// on a scale of its own at the right), joined by a line.
struct TReportChart {
    QString Source;
    QString Label, Value, Mark;
    QString ValueCaption, MarkCaption; // the legend
};

struct TReportObject {
    TReportObjectKind Kind = TReportObjectKind::Text;
    QRectF Rect; // mm, relative to the band's top left
    QString Text;
    TReportFont Font;
    TColor Color{0, 0, 0};
    std::optional<TColor> Fill;
    TReportAlign Align = TReportAlign::Left;
    bool Framed = false;  // a text cell drawn with its frame
    bool Stretch = false; // grows downwards with its wrapped text
    int MaxLines = 1;     // lines shown at most when not stretching
    TReportChart Chart;   // a Chart object's data
};

enum class TBandKind {
    ReportTitle, // once, at the top of the first page
    Header,      // once, before the first row (also when there are none)
    PageHeader,  // at the top of every page that holds rows (column headings)
    MasterData,  // once per row of the master source
    PageFooter,  // at the bottom of every page
};

struct TReportBand {
    TBandKind Kind = TBandKind::MasterData;
    double Height = 0; // mm; a stretching band grows beyond it
    QList<TReportObject> Objects;
};

struct TReportTemplate {
    QString Name;
    bool Landscape = false;
    QString Title;
    QString MasterSource;      // the data source printed one band per row
    QStringList DataSources;   // every source the texts refer to
    QList<TReportBand> Bands;

    // Printable area inside the 10 mm margins.
    double PageWidth() const { return Landscape ? 297.0 : 210.0; }
    double PageHeight() const { return Landscape ? 210.0 : 297.0; }
    static constexpr double Margin = 10.0;
    double ContentWidth() const { return PageWidth() - 2 * Margin; }
    double ContentHeight() const { return PageHeight() - 2 * Margin; }
};

// The template of a report key (1..7); an empty template (no bands) for any
// other key.
TReportTemplate ReportTemplate(int key);
