#pragma once
#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class QChart;
class QChartView;
class QLineSeries;
class QBarSeries;
class QValueAxis;
class TIndicatorLamp;
class TRichTextPane;

// The main window: the ping workbench's frame with its menus, tool bar,
// action list, panes, grids, charts, timers and connection lamp.
class TMainMenuForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainMenuForm(QWidget *parent = nullptr);

    // Run fields set at creation.
    qint32 Ping_No = 0;
    qint32 Retries_No = 100;
    qint32 PingTimeOut = 1000;
    qint32 PingPacketSize = 32;
    double PositionX = 0;
    bool WebPageInfo = false;
    qint32 ErrorCode = 0;
    QString ErrorMsg = QStringLiteral("N/A");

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
    QTableView *PingDBGrid = nullptr;
    QLabel *SentLabel = nullptr;
    QLabel *ReceivedLabel = nullptr;
    QLabel *LostLabel = nullptr;
    QChartView *PingChart = nullptr;
    QBarSeries *PingChartSeries = nullptr;
    TRichTextPane *AddressPingMemo = nullptr;
    QLabel *GoogleMapIDLabel = nullptr;
    QWidget *WebBrowser = nullptr;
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

public slots:
    void SystemSettingsActionExecute();
    void CloseApplicationActionExecute();

protected:
    void showEvent(QShowEvent *event) override;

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

    bool m_shown = false;
};

extern TMainMenuForm *MainMenuForm;
