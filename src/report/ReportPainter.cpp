/*
 * Draws prepared report pages with QPainter in hundredths of a millimetre, so one drawing routine
 * serves the preview, printers and PDF files. The caller sets up a user space of millimetres.
 * PaintReportPage then scales that down by Units, turns each item's millimetre rect into painter
 * units and draws the item by its kind, with charts drawn by paintChart. PaintReportPages repeats
 * this for each page of a paged device, scaling each device page to the report's page size.
 * WriteReportPdf sets up an A4 PDF writer on a QSaveFile and keeps the file only when every page
 * was drawn and the export was not cancelled.
 */
#include "report/ReportPainter.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Units = 100; // painter units per mm inside a page: fonts get whole pixel sizes

QColor qcolor(TColor c)
{
    return QColor(c.r, c.g, c.b);
}

QFont qfont(const TReportFont &f)
{
    QFont font(f.Family);
    // The font size is turned from px to mm through MmPerPx, then into painter units, and rounded
    // to the nearest whole size. Multiplying by Units before rounding keeps the rounding error
    // near a hundredth of a millimetre. qMax keeps the size at 1 or more.
    font.setPixelSize(qMax(1, int(f.SizePx * MmPerPx * Units + 0.5)));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    if (f.Monospace)
        font.setStyleHint(QFont::Monospace);
    // Without hinting, glyph outlines are not fitted to a pixel grid that here is a hundredth of a
    // millimetre.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Turns millimetres into painter units; it pairs with the 1/Units scale set in PaintReportPage.
QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * Units, mm.y() * Units, mm.width() * Units, mm.height() * Units);
}

Qt::Alignment align(TReportAlign a)
{
    switch (a) {
    case TReportAlign::Center: return Qt::AlignHCenter;
    case TReportAlign::Right: return Qt::AlignRight;
    // Any other alignment value draws left-aligned.
    default: return Qt::AlignLeft;
    }
}

// The top of a value scale: the next of 1, 2, 2.5 and 5 times a power of
// ten at or above v, so that its label is exact.
double scaleTop(double v)
{
    // A largest value of zero or below, which includes having no bars, gets a scale of 1, so the
    // later division by top never divides by zero.
    if (v <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    // Example: for v = 37 the power is 10; 10, 20 and 25 fall short, so 50 is returned.
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * power >= v)
            return m * power;
    // Reached when v is above 5 times its power, e.g. v = 60 passes 10, 20, 25 and 50 and gets
    // 100.
    return 10 * power;
}

// A chart object in r (painter units): bars of the values on a scale from 0
// at the left, marks of 0-100 on their own scale at the right, joined by a
// line, a caption under each bar and the legend at the top.
void paintChart(QPainter &painter, const QRectF &r, const TPreparedItem &item)
{
    // Bars and marks always use these two fixed colours; item.Color only sets the frame, the text
    // and the captions.
    const QColor bar(90, 130, 190), mark(200, 40, 40);
    painter.setPen(QPen(qcolor(item.Color), 0.3 * Units));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.setFont(qfont(item.Font));
    const double lh = ReportLineHeight(item.Font) * Units;
    // The plot leaves 14 mm at each side for the two scales' labels, and one line height plus 3 mm
    // at the top for the legend and at the bottom for the captions. A chart rect too small for
    // this gets only its frame.
    const QRectF plot = r.adjusted(14 * Units, lh + 3 * Units, -14 * Units, -(lh + 3 * Units));
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    double top = 0;
    for (const TReportChartBar &b : item.Bars)
        top = std::max(top, b.Value);
    // Bars are scaled against a round top, e.g. values 12, 37 and 20 give a top of 50.
    top = scaleTop(top);

    // Legend, scales and the plot's frame.
    painter.setPen(qcolor(item.Color));
    const double legendY = r.top() + 1 * Units;
    // The legend shows a bar swatch half a line high with the value caption at the plot's left,
    // then a sample of the mark line with its caption from the plot's centre; each caption gets
    // half the plot's width.
    painter.fillRect(QRectF(plot.left(), legendY + lh * 0.25, lh * 0.5, lh * 0.5), bar);
    painter.drawText(QRectF(plot.left() + lh * 0.8, legendY, plot.width() / 2, lh), Qt::AlignLeft | Qt::AlignVCenter,
                     item.ValueCaption);
    painter.setPen(QPen(mark, 0.4 * Units));
    painter.drawLine(QPointF(plot.center().x(), legendY + lh / 2), QPointF(plot.center().x() + lh, legendY + lh / 2));
    painter.setPen(qcolor(item.Color));
    painter.drawText(QRectF(plot.center().x() + lh * 1.3, legendY, plot.width() / 2, lh), Qt::AlignLeft | Qt::AlignVCenter,
                     item.MarkCaption);
    // The left scale labels only two points, 0 at the plot's bottom and top at its top,
    // right-aligned in the 13 mm left of the plot. The right scale, in the mark colour, labels 0
    // and 100 in the same way.
    const double axisWidth = 13 * Units;
    for (const auto &[value, y] : {std::pair{0.0, plot.bottom()}, std::pair{top, plot.top()}}) {
        painter.drawText(QRectF(r.left(), y - lh / 2, axisWidth - 1 * Units, lh), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'g', 6));
    }
    painter.setPen(mark);
    for (const auto &[text, y] : {std::pair{QStringLiteral("0"), plot.bottom()}, std::pair{QStringLiteral("100"), plot.top()}})
        painter.drawText(QRectF(plot.right() + 1 * Units, y - lh / 2, axisWidth, lh), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.setPen(QPen(Qt::black, 0.2 * Units));
    painter.drawRect(plot);
    if (item.Bars.isEmpty())
        return;

    // One slot per row: its bar in the middle, its caption under it.
    const double slot = plot.width() / double(item.Bars.size());
    QPolygonF marks;
    for (int i = 0; i < item.Bars.size(); ++i) {
        const TReportChartBar &b = item.Bars.at(i);
        const double x = plot.left() + slot * i;
        // Clamping draws negative values as no bar. Marks are read as percentages: 50 lands at
        // mid-height, and values outside 0-100 are pinned to the plot's edges.
        const double h = plot.height() * std::clamp(b.Value / top, 0.0, 1.0);
        painter.fillRect(QRectF(x + slot * 0.2, plot.bottom() - h, slot * 0.6, h), bar);
        painter.setPen(qcolor(item.Color));
        painter.drawText(QRectF(x, plot.bottom() + 1 * Units, slot, lh), Qt::AlignHCenter | Qt::AlignVCenter, b.Label);
        marks << QPointF(x + slot / 2, plot.bottom() - plot.height() * std::clamp(b.Mark / 100.0, 0.0, 1.0));
    }
    painter.setPen(QPen(mark, 0.4 * Units));
    // The line is drawn first and the dots after it, so the dots sit over the line's joints.
    painter.drawPolyline(marks);
    painter.setBrush(mark);
    for (const QPointF &p : std::as_const(marks))
        painter.drawEllipse(p, 0.8 * Units, 0.8 * Units);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

// An out-of-range page draws nothing. The 1/Units scale, applied on top of the caller's millimetre
// space, lets items be drawn in hundredths of a mm, and save/restore gives the caller back its
// transform. highlight is compared with the index in the page's full item list, so items skipped
// by dataOnly still count.
void PaintReportPage(QPainter &painter, const TPreparedReport &report, int page, bool dataOnly, int highlight)
{
    if (page < 0 || page >= report.Pages.size())
        return;
    painter.save();
    painter.scale(1 / Units, 1 / Units);
    const QList<TPreparedItem> &items = report.Pages[page].Items;
    for (int i = 0; i < items.size(); ++i) {
        const TPreparedItem &item = items[i];
        if (!TPreparedReport::Exported(item, dataOnly))
            continue;
        const QRectF r = units(item.Rect);
        switch (item.Kind) {
        // A rule is only the top edge of its rect, 0.4 mm thick; the rect's height is not drawn.
        case TReportObjectKind::Rule:
            painter.setPen(QPen(qcolor(item.Color), 0.4 * Units));
            painter.drawLine(r.topLeft(), r.topRight());
            break;
        case TReportObjectKind::Frame:
            painter.setPen(QPen(qcolor(item.Color), 0.3 * Units));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        case TReportObjectKind::Chart:
            // paintChart changes the pen, brush and font, so the painter's state is saved around
            // it.
            painter.save();
            paintChart(painter, r, item);
            painter.restore();
            break;
        case TReportObjectKind::Text: {
            // The drawing order is fill, then the translucent search highlight over it, then the
            // frame, then the text on top.
            if (item.Fill)
                painter.fillRect(r, qcolor(*item.Fill));
            if (i == highlight)
                painter.fillRect(r, QColor(255, 230, 0, 140));
            if (item.Framed) {
                painter.setPen(QPen(Qt::black, 0.2 * Units));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            painter.setFont(qfont(item.Font));
            painter.setPen(qcolor(item.Color));
            // Framed text, as in a table cell, keeps 1 mm from its left and right borders;
            // unframed text uses the full width.
            const double inset = item.Framed ? 1.0 * Units : 0;
            const double lh = ReportLineHeight(item.Font) * Units;
            const QRectF inner = r.adjusted(inset, 0, -inset, 0);
            painter.save();
            // Lines that go past the rect's height are cut off, with half a millimetre to spare
            // below the rect.
            painter.setClipRect(r.adjusted(0, 0, 0, 0.5 * Units));
            // A table cell's single line is centred vertically.
            double y = inner.top();
            if (item.Framed && item.Lines.size() == 1 && inner.height() > lh)
                y += (inner.height() - lh) / 2;
            for (const QString &line : item.Lines) {
                // Each line gets a box one ReportLineHeight tall, so wrapped lines stack at the
                // same pitch the preparing step measured with.
                painter.drawText(QRectF(inner.left(), y, inner.width(), lh), align(item.Align) | Qt::AlignVCenter, line);
                y += lh;
            }
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

// Fails at once when the painter cannot begin on the device. Cancel is checked before each page,
// so a cancel raised during a page takes effect after that page; the painter is still ended before
// false is returned.
bool PaintReportPages(QPagedPaintDevice &device, const TPreparedReport &report, bool dataOnly,
                      const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const int pages = int(report.Pages.size());
    for (int p = 0; p < pages; ++p) {
        if (cancel && cancel->load()) {
            painter.end();
            return false;
        }
        // The device opens with its first page ready, so newPage is called only between pages.
        if (p > 0)
            device.newPage();
        painter.save();
        // Full page in device pixels -> millimetres.
        const QRectF full = device.pageLayout().fullRectPixels(device.logicalDpiX());
        painter.scale(full.width() / report.PageWidth, full.height() / report.PageHeight);
        PaintReportPage(painter, report, p, dataOnly);
        painter.restore();
        if (progress)
            progress(p + 1, pages);
    }
    // end() finishes the output on the device, and its result becomes the function's result.
    return painter.end();
}

namespace {

// The title is HTML-escaped, so quotes, < or & in a title cannot break the XML packet.
QByteArray xmp(const QString &title)
{
    const auto esc = [](const QString &s) { return s.toHtmlEscaped().toUtf8(); };
    return QByteArray("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
                      " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
                      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>")
        + esc(title)
        + "</rdf:li></rdf:Alt></dc:title>\n"
          "<dc:creator><rdf:Seq><rdf:li>Orvik Ping</rdf:li></rdf:Seq></dc:creator>\n"
          "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Orvik Ping Standard Report</rdf:li></rdf:Alt></dc:description>\n"
          "<xmp:CreatorTool>Orvik Ping</xmp:CreatorTool>\n"
          "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
}

} // namespace

bool WriteReportPdf(const QString &fileName, const TPreparedReport &report, bool dataOnly, QString *error,
                    const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
{
    // QSaveFile writes to a temporary file and puts it in place of fileName only on commit, so the
    // target is untouched until the PDF is complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    bool painted = false;
    {
        QPdfWriter pdf(&file);
        // With zero margins the device's full page is the whole A4 sheet, which matches report
        // rects measured from the sheet's corner. 600 dpi sets the pixel grid that
        // PaintReportPages scales to.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      report.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        pdf.setResolution(600);
        pdf.setTitle(report.Title);
        pdf.setCreator(QStringLiteral("Orvik Ping"));
        pdf.setDocumentXmpMetadata(xmp(report.Title));
        painted = PaintReportPages(pdf, report, dataOnly, progress, cancel);
    }
    // Cancel is read again here, so a cancel raised after the last page was drawn still discards
    // the file.
    if (!painted || (cancel && cancel->load())) {
        file.cancelWriting();
        if (error)
            *error = cancel && cancel->load() ? QStringLiteral("The export was cancelled.")
                                              : QStringLiteral("%1: the PDF could not be drawn.").arg(fileName);
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
