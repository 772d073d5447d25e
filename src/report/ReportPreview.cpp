/*
 * Shows a prepared report in a widget: page thumbnails on the left and the current page, at the
 * zoom, in a scroll area. Both views draw through PaintReportPage from the preview's own copy of
 * the report, so they show whatever m_report holds at the time. Changing page, searching and
 * deleting a page all end in showPage. showPage resizes the page canvas, moves the thumbnail
 * selection without triggering its signal, and emits PageChanged. The printer is created on first
 * use and kept for later prints.
 */
#include "report/ReportPreview.h"
#include "report/ReportPainter.h"
#include "report/ReportPrinter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Pixels per mm at 96 dpi, e.g. at zoom 1 a 210 mm wide page becomes 793 px wide.
constexpr double PxPerMm = 96.0 / 25.4;

// The page drawn small in a thumbnail row, drawn only when the row shows.
class TThumbnailDelegate : public QStyledItemDelegate {
public:
    TThumbnailDelegate(const TReportPreview *preview, QObject *parent) : QStyledItemDelegate(parent), m_preview(preview) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TPreparedReport &r = m_preview->Report();
        // The cell leaves 6 px at each side, 4 px at the top and 16 px below for the page number.
        // The page keeps its aspect ratio and is centred across the cell and aligned to its top.
        const QRectF cell = QRectF(option.rect).adjusted(6, 4, -6, -16);
        const double scale = qMin(cell.width() / r.PageWidth, cell.height() / r.PageHeight);
        const QRectF page(cell.left() + (cell.width() - r.PageWidth * scale) / 2, cell.top(), r.PageWidth * scale,
                          r.PageHeight * scale);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(page, Qt::white);
        painter->setPen(option.state & QStyle::State_Selected ? QPen(QColor(0, 128, 192), 2) : QPen(Qt::gray));
        painter->drawRect(page);
        painter->translate(page.topLeft());
        painter->scale(scale, scale);
        // The row index is the page index, because rebuildThumbnails adds one item per page.
        PaintReportPage(*painter, r, index.row());
        painter->restore();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(QRectF(option.rect.left(), page.bottom() + 1, option.rect.width(), 14), Qt::AlignCenter,
                          QString::number(index.row() + 1));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return m_preview->Report().Landscape ? QSize(130, 112) : QSize(100, 140);
    }

private:
    const TReportPreview *m_preview;
};

} // namespace

// The current page at the preview's zoom.
class TReportPage : public QWidget {
public:
    // Created without a parent; the scroll area takes it over through setWidget in the preview's
    // constructor.
    explicit TReportPage(TReportPreview *preview) : QWidget(nullptr), m_preview(preview) {}

    void fit()
    {
        const TPreparedReport &r = m_preview->Report();
        const double z = m_preview->Zoom() * PxPerMm;
        // The widget is the page's size at the zoom, e.g. a 210 × 297 mm page at zoom 1.5 is 1190
        // × 1683 px; qMax keeps each side at 1 px or more.
        resize(qMax(1, int(r.PageWidth * z)), qMax(1, int(r.PageHeight * z)));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // With no pages nothing is painted, not even the white sheet.
        if (m_preview->PageCount() == 0)
            return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.fillRect(rect(), Qt::white);
        const double z = m_preview->Zoom() * PxPerMm;
        p.scale(z, z);
        const TReportMatch m = m_preview->Match();
        // The match is marked only when it lies on the page shown; PageNo is 1-based while report
        // pages are 0-based.
        PaintReportPage(p, m_preview->Report(), m_preview->PageNo() - 1, false,
                        m.Page == m_preview->PageNo() - 1 ? m.Item : -1);
    }

private:
    TReportPreview *m_preview;
};

TReportPreview::TReportPreview(QWidget *parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_canvas(new TReportPage(this)), m_thumbs(new QListWidget(this))
{
    setObjectName(QStringLiteral("ReportPreview"));
    m_thumbs->setObjectName(QStringLiteral("Thumbnails"));
    m_thumbs->setItemDelegate(new TThumbnailDelegate(this, m_thumbs));
    m_thumbs->setUniformItemSizes(true);
    m_thumbs->setFixedWidth(150);
    m_scroll->setObjectName(QStringLiteral("PageArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_canvas);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_thumbs);
    row->addWidget(m_scroll, 1);
    // Clicking a thumbnail moves to that page. The row check and showPage's signal blocker keep a
    // selection made by the code from being handled again here.
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_page)
            SetPageNo(row + 1);
    });
    m_canvas->fit();
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::SetReport(TPreparedReport report)
{
    m_report = std::move(report);
    // A new report clears the match, so the next search starts from its beginning. The report
    // opens on its first page, or on none when it has no pages.
    m_match = {};
    m_page = m_report.Pages.isEmpty() ? -1 : 0;
    rebuildThumbnails();
    showPage();
}

void TReportPreview::SetPageNo(int pageNo)
{
    // Numbers out of range are ignored, so Next on the last page and Prior on the first do
    // nothing.
    if (pageNo < 1 || pageNo > PageCount())
        return;
    m_page = pageNo - 1;
    showPage();
}

void TReportPreview::Next()
{
    SetPageNo(PageNo() + 1);
}

void TReportPreview::Prior()
{
    SetPageNo(PageNo() - 1);
}

void TReportPreview::SetZoom(double zoom)
{
    m_zoom = zoom;
    m_canvas->fit();
}

void TReportPreview::ShowThumbnails(bool on)
{
    m_thumbs->setVisible(on);
}

bool TReportPreview::Find(const QString &text)
{
    m_search = text;
    // Clearing the match makes FindInReport search from its default start instead of after the
    // previous hit.
    m_match = {};
    return FindNext();
}

bool TReportPreview::FindNext()
{
    const TReportMatch m = FindInReport(m_report, m_search, m_match);
    if (!m.Valid())
        return false;
    m_match = m;
    m_page = m.Page;
    showPage();
    // Scroll the match into view.
    const QRectF r = m_report.Pages[m.Page].Items[m.Item].Rect;
    const double z = m_zoom * PxPerMm;
    // The match's centre is given in canvas pixels with a 40 px margin, e.g. an item centred at
    // (105, 50) mm at zoom 1 is at (396, 188) px.
    m_scroll->ensureVisible(int(r.center().x() * z), int(r.center().y() * z), 40, 40);
    return true;
}

bool TReportPreview::DeletePage()
{
    if (m_page < 0)
        return false;
    // Only the preview's copy of the report loses the page, and the match is cleared because the
    // page indices after it shift. After deleting the last page, the page before it becomes
    // current; deleting the only page leaves m_page at -1.
    m_report.Pages.removeAt(m_page);
    m_match = {};
    if (m_page >= PageCount())
        m_page = PageCount() - 1;
    rebuildThumbnails();
    showPage();
    return true;
}

TReportPrinter *TReportPreview::printer()
{
    // While creating the printer fails, it is tried again on each call, and each failure is
    // reported through Failure.
    if (!m_printer)
        m_printer.reset(MakeReportPrinter());
    if (!m_printer)
        emit Failure(QStringLiteral("Printing is not available: the print module could not be loaded."));
    return m_printer.get();
}

bool TReportPreview::PageSetup()
{
    TReportPrinter *p = printer();
    return p && p->PageSetup(this);
}

bool TReportPreview::Print()
{
    TReportPrinter *p = printer();
    if (!p)
        return true; // the operator was told; nothing failed while printing
    return p->Print(this, PageCount(), m_page, m_report.Landscape,
                    [this](QPagedPaintDevice &device, int first, int last) {
                        // The report is copied with only pages first to last kept, so
                        // PaintReportPages starts them at the device's first page; e.g. first 2
                        // and last 4 give mid(2, 3).
                        TPreparedReport pages = m_report;
                        pages.Pages = m_report.Pages.mid(first, last - first + 1);
                        return PaintReportPages(device, pages, false);
                    });
}

void TReportPreview::showPage()
{
    m_canvas->fit();
    {
        // Blocking signals keeps setCurrentRow from running the currentRowChanged handler.
        const QSignalBlocker block(m_thumbs);
        m_thumbs->setCurrentRow(m_page);
    }
    emit PageChanged(PageNo(), PageCount());
}

void TReportPreview::rebuildThumbnails()
{
    const QSignalBlocker block(m_thumbs);
    m_thumbs->clear();
    // One empty item per page; the delegate draws each page from the report by its row.
    for (int i = 0; i < PageCount(); ++i)
        m_thumbs->addItem(QString());
}
