#pragma once
#include "app/PingController.h"
#include "widgets/ChartModule.h"
#include "widgets/OperatorDisplay.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QVBoxLayout;
class IRichPane;
class TIndicatorLamp;
class TRichTextPane;
class TWhoisController;
class TWebBrowser;
namespace Platform {
class ConnectivityWatch;
}

// The main window: the ping workbench's frame with its menus, tool bar,
// panes, grids, charts, timers and connection lamp. The runs themselves are
// the controller's (TPingController); this window wires its actions to the
// controller and the controller's signals to its panes, grids and charts.
class TMainMenuForm : public QMainWindow, public TOperatorDisplay {
    Q_OBJECT
public:
    explicit TMainMenuForm(QWidget *parent = nullptr);
    ~TMainMenuForm() override;

    TPingController *Controller() const { return m_controller; }

    // The pane the pane menu's save writes out: the text pane of this or a
    // tool window that last took the focus (or the address list's work pane).
    IRichPane *EditingPane() const { return m_editingPane; }
    void SetEditingPane(IRichPane *pane) { m_editingPane = pane; }

    // The web sheet's browser has finished loading a document.
    bool DownloadPage = false;

    // Sets the "Connect" lamp from the connected-state query.
    void ConnectTimerTimer();
    // Puts the address table on the web sheet's map.
    void RefreshAddressMap();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Actions.
    void SystemSettingsActionExecute();
    void CloseApplicationActionExecute() { close(); }
    void AddressMonitoringActionExecute();
    void PingActionExecute();
    void AddressesListPingActionExecute();
    void AddressRangeClick();
    void ProcessActionExecute();
    void ScanIntervalActionExecute();
    void NewPingActionExecute();
    void SaveResultsActionExecute();
    void LoadResultsAddressesActionExecute();
    void LoadAddressesListActionExecute();
    void SaveTextActionExecute();
    void StopProcessActionExecute();
    void StandardPingActionExecute();
    void ResultsGeolocationActionExecute();
    void PreviewAddressesActionExecute();
    void AddressInformationButtonClick();
    void NetworkCalculatorActionExecute();
    void CreateReportActionExecute();
    void TraceAddressActionExecute();
    void NetConsoleActionExecute();
    void PortScanerActionExecute();
    void NetControlExecuteActionExecute();

    // Building.
    QAction *makeAction(const char *name, const QString &text, const QString &category, const QKeySequence &key,
                        void (TMainMenuForm::*slot)() = nullptr);
    void buildActions();
    void buildMenus();
    QWidget *buildToolBar();
    QWidget *buildAddressBars();
    QWidget *buildWorkArea();
    QWidget *buildStatusBar();
    void buildProcessGraph();
    void buildPingChart();
    void wireController();
    void FormShow();
    void alignSummaryColumns();
    void loadSettings();

    // Controller effects.
    void stateChanged(TPingController::TRunState state);
    void updateActions();
    void showFirstPages();
    void writePane(const TPaneLines &lines);
    void addChartPoint(QPointF point, double axisMin, double axisMax, const TChartMark &mark);
    void replaceChart(const QList<QPointF> &points, double axisMin, double axisMax, const QList<double> &losses);
    void clearChart();
    void clearPingChart();
    void addPingChartBar(int value, const QString &label, TColor color);
    void viewOptionsChanged();
    void showAddressList(const QString &text);

    TPingController *m_controller;
    TWhoisController *m_whois = nullptr; // made on the first address-information lookup
    IRichPane *m_editingPane = nullptr;
    bool m_shown = false;
    bool m_chartDue = false; // the round-trip chart is on its way
    bool m_waitCursor = false;

    // Actions with behaviour of their own.
    QAction *AddressMonitoringAction = nullptr;
    QAction *PingAction = nullptr;
    QAction *StandardPingAction = nullptr;
    QAction *AddressesListPingAction = nullptr;
    QAction *ResultsGeolocationAction = nullptr;
    QAction *NewPingAction = nullptr;
    QAction *LoadAddressesListAction = nullptr;
    QAction *PreviewAddressesAction = nullptr;
    QAction *LoadResultsAddressesAction = nullptr;
    QAction *TraceAddressAction = nullptr;
    QAction *NetControlExecuteAction = nullptr;
    QAction *SaveResultsAction = nullptr;
    QAction *SystemSettingsAction = nullptr;
    QAction *PortScanerAction = nullptr;
    QAction *SaveTextAction = nullptr;
    QAction *RefreshAction = nullptr;
    QAction *CreateReportAction = nullptr;
    QAction *CloseApplicationAction = nullptr;
    QAction *ProcessAction = nullptr;
    QAction *StopProcessAction = nullptr;
    QAction *AddressInfoAction = nullptr;
    QAction *NetControlAction = nullptr;
    QAction *HelpInformationAction = nullptr;
    QAction *CheckForUpdatesAction = nullptr;
    QAction *ContactUsAction = nullptr;
    QAction *AboutOrvikAction = nullptr;
    QAction *ScanIntervalAction = nullptr;
    QAction *NetworkCalculatorAction = nullptr;
    QAction *NetConsoleAction = nullptr;
    QAction *EditUndo = nullptr;
    QAction *EditCut = nullptr;
    QAction *EditCopy = nullptr;
    QAction *EditPaste = nullptr;
    QAction *EditDelete = nullptr;
    QAction *EditSelectAll = nullptr;
    QAction *AddressRange = nullptr;
    // View items.
    QAction *GraphView = nullptr;
    QAction *ClearGraph = nullptr;
    QAction *AlertView = nullptr;
    QAction *CurrentDateView = nullptr;
    QAction *CurrentTimeView = nullptr;
    QAction *SystemInformationView = nullptr;
    QAction *DNSInformationView = nullptr;
    QAction *ViewIPAddress = nullptr;
    QAction *OrvikStandardInformationView = nullptr;

    // Tool bar and indicators.
    QWidget *RzPanel16 = nullptr;
    TIndicatorLamp *ConnectIndicator = nullptr;
    TIndicatorLamp *ProcessIndicator = nullptr;

    // Address and range bars.
    QWidget *PingAddressPanel = nullptr;
    QLineEdit *AddressEdit = nullptr;
    QPushButton *StartPingButton = nullptr;
    QPushButton *StopPingButton = nullptr;
    QWidget *AddressPanel = nullptr;
    QLineEdit *StartIPEdit = nullptr;
    QLineEdit *EndIPEdit = nullptr;

    // Work area. The charts are made when first shown.
    QTabWidget *ResultsPageControl = nullptr;
    QTabWidget *AddressPageControl = nullptr;
    QVBoxLayout *m_processGraphSlot = nullptr;
    std::unique_ptr<TRoundTripChart> m_tripChart;
    QTableView *PingDBGrid = nullptr;
    QLabel *SentLabel = nullptr;
    QLabel *ReceivedLabel = nullptr;
    QLabel *LostLabel = nullptr;
    QVBoxLayout *m_pingChartSlot = nullptr;
    std::unique_ptr<TPingBarChart> m_pingChart;
    TRichTextPane *AddressPingMemo = nullptr;
    QLabel *GoogleMapIDLabel = nullptr;
    TWebBrowser *WebBrowser = nullptr;
    TRichTextPane *DebugMemo = nullptr;
    QTableView *AddressDBGrid = nullptr;
    TRichTextPane *AddressesMemo = nullptr;
    TRichTextPane *TempMemo = nullptr;

    // Status bar.
    QWidget *BottomPanel = nullptr;
    QLabel *RemaningLabel = nullptr;
    QProgressBar *PingProgressBar = nullptr;

    QMenu *DebugPopupMenu = nullptr;

    QTimer *ConnectTimer = nullptr;
    Platform::ConnectivityWatch *m_connectivity = nullptr; // the lamp's answer, asked again after a change
    QTimer *ProcessTimer = nullptr;
};

extern TMainMenuForm *MainMenuForm;
