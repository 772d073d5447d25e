#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"
#include "support/OrvikColor.h"
#include "widgets/ChartModule.h"

#include <QUrl>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTableView;
class QToolButton;
class TIndicatorLamp;
class TRichTextPane;
class TBackgroundWorker;
class TResultTable;
class TRouteMonitorPane;
class TTraceController;
class TWhoisController;

// The trace route window: an address box, the trace text and its debug
// lines, the probe-time bars of a hop, the line of hop averages and the hop
// table, with the follow-up tools on the hops. Thin: the traces and tools
// are the controller's; this wires actions, controls and its signals.
class TTraceAddressForm : public TModalForm {
    Q_OBJECT
public:
    explicit TTraceAddressForm(QWidget *parent = nullptr);

    // The address box, as other windows fill it before Execute.
    void SetAddress(const QString &address);
    QString Address() const;

    // The runs behind the window, over TraceDataModule->TraceData; made on
    // first use.
    TTraceController *Controller();
    // The colours go to the controller too.
    void SetPaneColors(const TPaneColors &colors) override;

    // Opens a web address in the desktop's browser; false when that failed.
    std::function<bool(const QUrl &)> OpenUrl;
    // Lets the operator choose the whois registry (the region dialog); set
    // by the program, which owns that dialog.
    std::function<void()> ChooseRegion;
    // Makes the map window, which shows the located hops; set by the program.
    std::function<void()> PrepareMap;

    // Also run by the report window for its trace report. The file is read
    // on a worker with progress (Stop ends it) and the hop table takes it
    // when it is read; a file refused leaves the table as it was and says why.
    void LoadTraceResultsActionExecute();
    bool Loading() const;
    void SaveResultsActionExecute();
    // The route monitor mode is on: load, save and report are the monitor's.
    bool RouteMonitorMode() const;
    // The route monitor's run as the report's data source.
    TResultTable *RouteReportTable();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void StartTraceActionExecute();
    void PingActionExecute();
    void PreviewActionExecute();
    void GetAddressInfoActionExecute();

    void buildActions();
    void buildMenus(QMenu *file, QMenu *edit, QMenu *view, QMenu *tools);
    QWidget *buildToolBar();
    QWidget *buildAddressBar();
    QWidget *buildWorkArea();
    QWidget *buildStatusBar();
    void wireController();
    int currentHop() const;

    TTraceController *m_controller = nullptr;
    TBackgroundWorker *m_loader = nullptr; // reads a loaded file
    TWhoisController *m_whois = nullptr;
    TColor m_whoisColor;

    QAction *LoadTraceResultsAction = nullptr;
    QAction *SaveResultsAction = nullptr;
    QAction *RefreshTraceAction = nullptr;
    QAction *ReportAction = nullptr;
    QAction *ExitAction = nullptr;
    QAction *ClearAllAction = nullptr;
    QAction *StartTraceAction = nullptr;
    QAction *StopTraceAction = nullptr;
    QAction *GetAddressInfoAction = nullptr;
    QAction *AddressGeolocationAction = nullptr;
    QAction *PingAction = nullptr;
    QAction *SubnetAction = nullptr;
    QAction *PreviewAction = nullptr;
    QAction *RouteMonitorAction = nullptr; // checked: Start and Stop run the route monitor
    QAction *RouteAlertAction = nullptr;   // checked: the route monitor alerts on a hop's loss

    QLineEdit *AddressEdit = nullptr;
    QToolButton *StartTraceBtn = nullptr;
    QToolButton *StopTraceBtn = nullptr;
    QWidget *LeftPanel = nullptr;
    TRichTextPane *ProcessInfoMemo = nullptr; // "Debug Information"
    TRichTextPane *DebugMemo = nullptr;       // "Tracert Results"
    TRichTextPane *TempMemo = nullptr;
    std::unique_ptr<TTraceCharts> m_charts; // hop bars; averages with unanswered hops marked
    QTableView *AddressDBGrid = nullptr;
    QWidget *StatusPanel = nullptr;
    QLabel *StatusLabel = nullptr;
    QProgressBar *TraceProgressBar = nullptr;
    TIndicatorLamp *ProcessIndicator = nullptr;
    TIndicatorLamp *ConnectIndicator = nullptr;
    TRouteMonitorPane *RoutePane = nullptr;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TTraceAddressForm> TraceAddressForm;
