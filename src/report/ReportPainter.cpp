#include "report/ReportPainter.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

constexpr double Units = 100; // painter units per mm inside a page: fonts get whole pixel sizes

QColor qcolor(TColor c)
{
    return QColor(c.r, c.g, c.b);
}

QFont qfont(const TReportFont &f)
{
    QFont font(f.Family);
    font.setPixelSize(qMax(1, int(f.SizePx * MmPerPx * Units + 0.5)));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    if (f.Monospace)
        font.setStyleHint(QFont::Monospace);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * Units, mm.y() * Units, mm.width() * Units, mm.height() * Units);
}

Qt::Alignment align(TReportAlign a)
{
    switch (a) {
    case TReportAlign::Center: return Qt::AlignHCenter;
    case TReportAlign::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

} // namespace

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
        case TReportObjectKind::Rule:
            painter.setPen(QPen(qcolor(item.Color), 0.4 * Units));
            painter.drawLine(r.topLeft(), r.topRight());
            break;
        case TReportObjectKind::Frame:
            painter.setPen(QPen(qcolor(item.Color), 0.3 * Units));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        case TReportObjectKind::Text: {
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
            const double inset = item.Framed ? 1.0 * Units : 0;
            const double lh = ReportLineHeight(item.Font) * Units;
            const QRectF inner = r.adjusted(inset, 0, -inset, 0);
            painter.save();
            painter.setClipRect(r.adjusted(0, 0, 0, 0.5 * Units));
            // A table cell's single line is centred vertically.
            double y = inner.top();
            if (item.Framed && item.Lines.size() == 1 && inner.height() > lh)
                y += (inner.height() - lh) / 2;
            for (const QString &line : item.Lines) {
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
    return painter.end();
}

namespace {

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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    bool painted = false;
    {
        QPdfWriter pdf(&file);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      report.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        pdf.setResolution(600);
        pdf.setTitle(report.Title);
        pdf.setCreator(QStringLiteral("Orvik Ping"));
        pdf.setDocumentXmpMetadata(xmp(report.Title));
        painted = PaintReportPages(pdf, report, dataOnly, progress, cancel);
    }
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
