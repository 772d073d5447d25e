#pragma once
#include "app/MainMenuGeolocation.h"
#include "app/PingOutput.h"
#include "app/PingWorkbench.h"
#include "ping/StandardPing.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <any>
#include <atomic>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QThread;
class QTimer;
class QToolButton;
class QWidget;
class QChart;
class QChartView;
class QLineSeries;
class QBarSeries;
class QValueAxis;
class TBackgroundWorker;
class TIndicatorLamp;
class TWebBrowser;
class TRichTextPane;

// The main window: the ping workbench's frame with its menus, tool bar,
// action list, panes, grids, charts, timers and connection lamp, and the
// runs it drives (single ping, monitoring, list and range runs).
//
// The run fields (Ping_No, SendPackets, ResultIPv4, ...) come from
// TPingRunFields. Every blocking step of a run (echo request, reverse name,
// geolocation) runs on a worker thread; its effects are applied here, in
// order. One step is out at a time: a PingTimer tick that falls due while a
// ping is out is skipped.
class TMainMenuForm : public QMainWindow, public TPingRunFields {
    Q_OBJECT
public:
    explicit TMainMenuForm(QWidget *parent = nullptr);
    ~TMainMenuForm() override;

    enum class TRunState {
        Idle,
        Monitoring, // PingTimer on
        ListRun,    // list or range run
        Summary,    // monitoring stopped, summary being written
        StatusPing, // status-record ping ("Ping address ...") running
        Preview,    // a web page is being previewed in the web sheet
    };
    TRunState RunState() const { return m_state; }
    // An echo request is out.
    bool PingOut() const { return m_pingOut; }

    // The View items as the output reads them.
    TPingViewOptions ViewOptions() const;

    // Hooks, replaced by tests. Ask asks a question and waits for the
    // answer; ShowMessage shows a notice without waiting.
    using AskFunction = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons)>;
    AskFunction Ask;
    std::function<void(QMessageBox::Icon icon, const QString &text)> ShowMessage;
    // The blocking steps, called on the worker thread.
    std::function<TPingAnswer(const TPingRequest &)> Pinger = ExchangeEcho;
    std::function<QString(const QString &)> NameLookup = IPAddrToName;
    std::function<std::any(const QString &)> GeolocationRequest = MainMenuGeolocation::Request;
    // The requests of the status-record ping (empty: the ICMP layer).
    TPingStatusQuery StatusQuery;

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

    // Work area.
    QTabWidget *ResultsPageControl = nullptr;
    QTabWidget *AddressPageControl = nullptr;
    QChartView *ProcessGraph = nullptr;
    QLineSeries *ProcessSeries = nullptr;
    QValueAxis *ProcessAxisX = nullptr;
    QValueAxis *ProcessAxisY = nullptr;
    QTableView *PingDBGrid = nullptr;
    QLabel *SentLabel = nullptr;
    QLabel *ReceivedLabel = nullptr;
    QLabel *LostLabel = nullptr;
    QChartView *PingChart = nullptr;
    QBarSeries *PingChartSeries = nullptr;
    TRichTextPane *AddressPingMemo = nullptr;
    QLabel *GoogleMapIDLabel = nullptr;
    TWebBrowser *WebBrowser = nullptr;
    // The web sheet's browser has finished loading a document.
    bool DownloadPage = false;
    TRichTextPane *DebugMemo = nullptr;
    QTableView *AddressDBGrid = nullptr;
    TRichTextPane *AddressesMemo = nullptr;
    TRichTextPane *TempMemo = nullptr;

    // Status bar.
    QWidget *BottomPanel = nullptr;
    QLabel *RemaningLabel = nullptr;
    QProgressBar *PingProgressBar = nullptr;

    QMenu *DebugPopupMenu = nullptr;
    QAction *AddressRange = nullptr;

    QTimer *PingTimer = nullptr;
    QTimer *ConnectTimer = nullptr;
    QTimer *ProcessTimer = nullptr;

    // Takes over the ping settings window's colours and numbers after it
    // closed with OK.
    void TakeOverPingSettings();

    // Sets the "Connect" lamp from the connected-state query.
    void ConnectTimerTimer();

    // Locates ResultIPv4 and writes its location lines to DebugMemo; the
    // request runs on the worker, next runs after the lines are written.
    void GetIPGeolocation(std::function<void()> next);
    // Puts the address table on the map; wired by the map window's owner.
    void RefreshAddressMap();

public slots:
    void SystemSettingsActionExecute();
    void CloseApplicationActionExecute();
    void PingActionExecute();
    void AddressMonitoringActionExecute();
    void PingTimerTimer();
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

signals:
    // An echo request went to the worker / its effects are in the window.
    void PingStarted();
    void PingApplied();
    // A monitoring summary is written or a list run has ended.
    void RunFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *makeAction(const char *name, const QString &text, const QString &category,
                        const QKeySequence &key, bool built);
    QAction *action(const char *name) const;
    void buildActions();
    void buildMenus();
    QWidget *buildToolBar();
    QWidget *buildAddressBars();
    QWidget *buildWorkArea();
    QWidget *buildStatusBar();
    void runEditCommand(const char *name);
    void FormShow();
    bool isChecked(const char *name) const;
    void updateActions();
    void showFirstPages();

    // The ping runs.
    void singlePing();
    void OrvikPingAddress(const QString &address, std::function<void(bool recorded)> next);
    bool applyPing(const TPingAnswer &answer, const QDateTime &started);
    void pingerFailed(const QString &message);
    void startMonitoring();
    void stopMonitoring();
    void writeMonitoringSummary(std::function<void()> next);
    void startListRun(const QStringList &addresses);
    void listStep();
    void finishListRun();
    void lookupName(const QString &address, std::function<void(const QString &)> next);

    // Output.
    void writePane(const TPaneLines &lines);
    void addChartPoint(int rtt);
    void clearChart();
    void clearPingChart();
    void rebuildChart();
    void fitChartHeight(double y);

    // Applies a status-record ping's effects to this window.
    class TStatusSink : public IStatusPingSink {
    public:
        explicit TStatusSink(TMainMenuForm *form) : m_form(form) {}
        void ClearDebugMemo() override;
        void SetResultIPv4(const QString &address) override;
        void AddPingChartBar(int value, const QString &label, TColor color) override;
        void SetPacketLabels(const QString &sent, const QString &received, const QString &lost) override;
        void SetRoundTripResults(const QString &min, const QString &max, const QString &averange,
                                 const QString &date, const QString &time) override;

    private:
        TMainMenuForm *m_form;
    };
    void finishStatusPing(const QString &error);
    void finishPreview();

    bool m_shown = false;
    TBackgroundWorker *m_worker = nullptr;
    // The status-record ping runs on a thread of its own; its queued effects
    // are dropped once m_statusStop is set.
    QThread *m_statusThread = nullptr;
    std::atomic_bool m_statusStop{false};
    TStatusSink m_statusSink{this};
    TRunState m_state = TRunState::Idle;
    bool m_pingOut = false;
    bool m_failureShown = false;
    QStringList m_list;
    int m_listIndex = 0;
    TScrollingAxis m_axis;
    // The last reverse name looked up and its address.
    QString m_nameIp;
    QString m_name;
};

extern TMainMenuForm *MainMenuForm;
