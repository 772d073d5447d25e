#pragma once
// The preview of a prepared report: the current page at a zoom factor in a
// scroll area, page thumbnails beside it, search with find next, deleting a
// page, page setup and printing.
#include "report/ReportEngine.h"

#include <QWidget>
#include <memory>

class QListWidget;
class QPageLayout;
class QScrollArea;
class TReportPage;
class TReportPrinter;

class TReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit TReportPreview(QWidget *parent = nullptr);
    ~TReportPreview() override;

    void SetReport(TPreparedReport report);
    const TPreparedReport &Report() const { return m_report; }

    int PageCount() const { return int(m_report.Pages.size()); }
    int PageNo() const { return m_page + 1; } // 1-based; 0 when there are no pages
    void SetPageNo(int pageNo);
    void Next();
    void Prior();

    // 1.0 = 100 %.
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);

    void ShowThumbnails(bool on);

    // Finds text from the start (Find) or after the last match (FindNext) and
    // shows its page with the match marked; false when nothing holds it.
    bool Find(const QString &text);
    bool FindNext();
    QString LastSearch() const { return m_search; }
    TReportMatch Match() const { return m_match; }

    // Removes the current page from the prepared pages; false when there is none.
    bool DeletePage();

    // The system's page setup and print dialogs; Print prints the pages the
    // dialog chose and returns false only when printing failed. Without the
    // print module both say so and do nothing.
    bool PageSetup();
    bool Print();

signals:
    // The page shown changed, or the number of pages did.
    void PageChanged(int pageNo, int pageCount);
    // Something the operator asked for cannot be done; told in a box.
    void Failure(const QString &text);

private:
    void showPage();
    void rebuildThumbnails();

    TPreparedReport m_report;
    int m_page = -1;
    double m_zoom = 1.0;
    QString m_search;
    TReportMatch m_match;
    QScrollArea *m_scroll;
    TReportPage *m_canvas;
    QListWidget *m_thumbs;
    // The printer keeps the operator's page setup between prints.
    TReportPrinter *printer();

    std::unique_ptr<TReportPrinter> m_printer;
};
