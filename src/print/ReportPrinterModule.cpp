// The print module: page setup and the print dialog over one QPrinter, which
// keeps the operator's choices between prints.
#include "report/ReportPrinter.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Keeps one high-resolution A4 QPrinter for its whole life, so choices made in PageSetup and in
// earlier Print dialogs carry over.
class TQtReportPrinter : public TReportPrinter {
public:
    TQtReportPrinter() : m_printer(QPrinter::HighResolution)
    {
        m_printer.setFullPage(true);
        m_printer.setPageSize(QPageSize(QPageSize::A4));
    }

    bool PageSetup(QWidget *parent) override
    {
        QPageSetupDialog dialog(&m_printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    // Also returns true when the dialog is cancelled; only a failing paint gives false.
    bool Print(QWidget *parent, int pageCount, int current, bool landscape, const TPaint &paint) override
    {
        m_printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPrintDialog dialog(&m_printer, parent);
        dialog.setMinMax(1, qMax(1, pageCount));
        if (dialog.exec() != QDialog::Accepted)
            return true;
        // paint takes zero-based pages, while the dialog uses one-based ones: a range of 2..9 over
        // 5 pages gives first 1 and last 4. The current-page choice uses current as it is.
        int first = 0, last = pageCount - 1;
        if (m_printer.printRange() == QPrinter::PageRange && m_printer.fromPage() > 0) {
            first = m_printer.fromPage() - 1;
            last = qMin(m_printer.toPage(), pageCount) - 1;
        } else if (m_printer.printRange() == QPrinter::CurrentPage && current >= 0) {
            first = last = current;
        }
        return paint(m_printer, first, last);
    }

private:
    QPrinter m_printer;
};

} // namespace

extern "C" Q_DECL_EXPORT TReportPrinter *orvik_make_report_printer()
{
    return new TQtReportPrinter;
}
