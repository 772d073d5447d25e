#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;
class TBackgroundWorker;
class TReportPreview;
class TResultTable;
struct TPrepareResult;

// The report window: the report of ReportKey prepared from its bound tables
// and shown in the preview, printed and exported. Tables are bound by data
// source name (SetDataSource); preparing and exporting run on a worker, so
// the window stays live for large tables.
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
    // The main window's help, update, contact and about actions.
    void SetHelpActions(const QList<QAction *> &actions);

    // Asks the file window for a name of the kind (FunctionIndex); empty
    // when none was chosen. The program's start-up hands the file window
    // in (none until then); tests replace it.
    std::function<QString(int FunctionIndex)> ChooseFile;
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
    struct TJobAnswer;
    void buildActions();
    QWidget *buildToolBar();
    void run(int exportKind, const QString &fileName);
    void apply(TJobAnswer answer);
    void showZoom();
    void ReportPreviewPageChanged(int pageNo, int pageCount);
    void FindActionExecute();
    void FindNextActionExecute();
    void DeletePageActionExecute();
    void showError(const QString &text);
    void showInfo(const QString &text);

    QHash<QString, QPointer<TResultTable>> m_sources;
    QHash<int, std::pair<std::function<void()>, std::function<void()>>> m_callers;
    TBackgroundWorker *m_worker;
    QTimer *m_refreshSoon;
    int m_jobs = 0;
    QMenu *m_helpMenu = nullptr;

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
