#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"
#include "widgets/ChartModule.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTableView;
class QToolButton;
class TIndicatorLamp;
class TNetController;
class TRichTextPane;

// The interface traffic monitor: pick an interface, see its configuration
// and a measurement of its traffic every 300 ms as labels, two scrolling
// charts, two gauges, a log and the result grids. Thin: the measurement is
// the controller's; this wires actions, controls and its signals.
class TNetForm : public TModalForm {
    Q_OBJECT
public:
    explicit TNetForm(QWidget *parent = nullptr);

    // The measurement behind the window, over PingDataModule's traffic and
    // interface tables.
    TNetController *Controller() const { return m_controller; }
    // The colours go to the controller too.
    void SetPaneColors(const TPaneColors &colors) override;

    // True when the computer has a network connection.
    static bool IsConnected();

    // The main window's help, update, contact and about actions, offered in
    // this window's Help menu.
    void SetHelpActions(const QList<QAction *> &actions);

    // Asks the file window for a name of the kind (FunctionIndex); empty
    // when none was chosen. The program's start-up hands the file window
    // in (none until then); tests replace it.
    std::function<QString(int FunctionIndex)> ChooseFile;
    // Opens the traffic report; set by the program once reports exist.
    std::function<void()> OpenReport;

    void LoadActionExecute();
    void SaveActionExecute();

protected:
    void done(int result) override;

private:
    void buildActions();
    void buildMenus(QMenu *file, QMenu *edit, QMenu *view);
    QWidget *buildToolBar();
    QWidget *buildConnectionsBar();
    QWidget *buildWorkArea();
    QWidget *buildStatusBar();
    QWidget *buildHalf(bool receive);
    void wireController();
    void setMonitoring(bool running);

    TNetController *m_controller;
    bool m_scrollPending = false;
    QMenu *m_helpMenu = nullptr;

    QAction *LoadAction = nullptr;
    QAction *SaveAction = nullptr;
    QAction *RefreshAction = nullptr;
    QAction *ReportAction = nullptr;
    QAction *ExitAction = nullptr;
    QAction *StartMonitoringAction = nullptr;
    QAction *StopMonitoringAction = nullptr;

    QComboBox *NetInterface = nullptr;
    QToolButton *StartPingBtn = nullptr;
    QToolButton *StopPingBtn = nullptr;
    QLabel *RXLabel = nullptr;
    QLabel *RXTotalLabel = nullptr;
    QLabel *TXLabel = nullptr;
    QLabel *TXTotalLabel = nullptr;
    std::unique_ptr<TTrafficCharts> m_charts;
    QProgressBar *Progress_Download = nullptr;
    QProgressBar *Progress_Upload = nullptr;
    TRichTextPane *DebugMemo = nullptr;
    QTableView *NetDBGrid = nullptr;
    QTableView *InterfaceDBGrid = nullptr;
    QLabel *StatusLabel = nullptr;
    TIndicatorLamp *ProcessIndicator = nullptr;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TNetForm> NetForm;
