#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

#include <QHash>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;
class TReportController;
class TReportPreview;
class TResultTable;

// The report window: the report of ReportKey prepared from its bound tables
// and shown in the preview, printed and exported. Tables are bound by data
// source name (SetDataSource); preparing and exporting run on the worker of
// its controller (TReportController), so the window stays live for large
// tables.
class TReportForm : public TModalForm {
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);
    ~TReportForm() override;

    quint16 ReportKey = 1;
    double ZoomValue = 1.0;

    // Binds a data source name of the templates ("AddressesDB", "TracertDB",
    // "InterfaceDB", "NetDB", "NetCalculatorDB", "DOSDataset",
    // "TCPDBDataset") to the table it reads.
    void SetDataSource(const QString &name, TResultTable *table);
    TResultTable *DataSource(const QString &name) const;
    // The load and save actions of the window that owns the report of key.
    void SetCallerActions(int key, std::function<void()> load, std::function<void()> save);

    // Opens an exported file in the program the desktop associates with it;
    // false with the reason in *why when none could be started. Tests
    // replace it.
    std::function<bool(const QString &fileName, QString *why)> OpenFile;
    // Asks for the text to search; empty when cancelled. Tests replace it.
    std::function<QString()> AskSearchText;

    TReportPreview *Preview() const { return ReportPreview; }
    // A preparation or export still running.
    bool Busy() const;

    void RefreshActionExecute();
    void ZoomUpActionExecute();
    void ZoomDownActionExecute();
    // 5 PDF, 6 HTML, 7 RTF, 8 plain text.
    void ExportData(int kind);

signals:
    // A preparation (and export) has been applied: ok, or failed with the reason.
    void Finished(bool ok, const QString &error);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildActions();
    void wireController();
    QWidget *buildToolBar();
    void run(int exportKind, const QString &fileName);
    void showZoom();
    void ReportPreviewPageChanged(int pageNo, int pageCount);
    void FindActionExecute();
    void FindNextActionExecute();
    void DeletePageActionExecute();
    void showInfo(const QString &text);

    QHash<int, std::pair<std::function<void()>, std::function<void()>>> m_callers;
    TReportController *m_controller;
    QTimer *m_refreshSoon;

    QAction *LoadAction, *SaveAction, *PrintAction, *PrintSettingsAction, *ExitAction, *FindAction, *FindNextAction,
        *RefreshAction, *PriorAction, *NextAction, *DeletePageAction, *ZoomUpAction, *ZoomDownAction, *ToPDFAction,
        *ToHTMLAction, *ToRTFAction, *ToTXTAction;
    QCheckBox *ThumbnailCheckBox, *DataOnlyCheckBox, *ShowProgressCheckBox;
    QLineEdit *ZoomPercent;
    QLabel *PageNoLabel, *PagesHandledLabel, *StatusLabel;
    QProgressBar *ProgressBar;
    TReportPreview *ReportPreview;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TReportForm> ReportForm;
