#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"
#include "tcp/TCPMonitorController.h"

#include <QHash>
#include <QTextCursor>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TIndicatorLamp;
class TRichTextPane;

// The TCP monitor window: the frame its tools share (tool bar, menus, the
// three lamps, the memos, saving, loading and reporting the result record)
// and the port scanner. Thin: the probes and the scan are the controller's;
// this wires actions, edits and buttons to it and its signals to the memos.
class TTCPMonitorForm : public TModalForm {
    Q_OBJECT
public:
    explicit TTCPMonitorForm(QWidget *parent = nullptr);
    ~TTCPMonitorForm() override;

    TTCPMonitorController *Controller() const { return m_controller; }
    // The colours go to the controller too.
    void SetPaneColors(const TPaneColors &colors) override;

    // The main window's help, update, contact and about actions, offered in
    // this window's Help menu.
    void SetHelpActions(const QList<QAction *> &actions);

    // Asks the file window for a name of the kind (FunctionIndex); empty
    // when none was chosen. The program's start-up hands the file window
    // in (none until then); tests replace it.
    std::function<QString(int FunctionIndex)> ChooseFile;
    // Opens the report window on the TCP report (ReportKey 6); set by the program.
    std::function<void()> OpenReport;

    void LoadActionExecute();
    void SaveActionExecute();
    void RefreshActionExecute();
    void ReportActionExecute();
    void CheckTCPPortActionExecute();
    void ScanTCPPortsActionExecute();
    void StopProcessActionExecute();
    // The result record from the memos (console text, debug memo as RTF).
    void AddRTFToDBActionExecute();

    // The protocol tester.
    void ConnectActionExecute();
    void DisconnectActionExecute();
    void SendCmdActionExecute();
    void HtmlGetActionExecute();
    void HtmlPostActionExecute();
    void ClearProtocols();
    void UsingSSLClick();
    void POP3TLSListSelect(int index);
    void POP3AuthTypeSelect(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenus(QMenu *file, QMenu *edit, QMenu *control, QMenu *tools);
    QWidget *buildToolBar();
    QWidget *buildWorkArea();
    QWidget *buildSettingsPanel(QWidget *parent);
    QWidget *buildStatusBar();
    void wireController();
    TScanSettingsText settingsText() const;
    void showSettingsText(const TScanSettingsText &text);
    void writeLine(TTcpPane pane, const QString &text, TColor color);
    // Ends the edits of the lines written in this turn and scrolls their memos.
    void flushLines();
    QWidget *buildHttpBar();
    QWidget *buildConnectionBars();
    QWidget *buildMailPanel(QWidget *parent);
    void wireProtocols();
    // A Control menu item clicked: its mode set up, or every mode reset.
    void protocolClicked(int item, bool checked);

    TTCPMonitorController *m_controller;
    QMenu *m_helpMenu = nullptr;
    QHash<TRichTextPane *, QTextCursor> m_writing; // memos written to in this turn, each in one edit

    QAction *LoadAction = nullptr;
    QAction *SaveAction = nullptr;
    QAction *RefreshAction = nullptr;
    QAction *ReportAction = nullptr;
    QAction *ExitAction = nullptr;
    QAction *CheckTCPPortAction = nullptr;
    QAction *ScanTCPPortsAction = nullptr;
    QAction *StopProcessAction = nullptr;
    QAction *ConnectAction = nullptr;
    QAction *DisconnectAction = nullptr;
    QAction *SendCmdAction = nullptr;

    QWidget *ControlPanel = nullptr;
    TIndicatorLamp *ConnectIndicator = nullptr;
    TIndicatorLamp *ProcessIndicator = nullptr;
    TIndicatorLamp *TestResult = nullptr;
    QLabel *StatusLabel = nullptr;
    QProgressBar *TCPProgressBar = nullptr;
    QTabWidget *ResultsPageControl = nullptr;
    TRichTextPane *OpenPortsMemo = nullptr;
    TRichTextPane *ClosePortsMemo = nullptr;
    TRichTextPane *ConsoleMemo = nullptr;
    TRichTextPane *DebugMemo = nullptr;
    QWidget *SetParamsPanel = nullptr;
    QLineEdit *TCPAddressEdit = nullptr;
    QLineEdit *TCPPortEdit = nullptr;
    QLineEdit *StartPortEdit = nullptr;
    QLineEdit *EndPortEdit = nullptr;
    QLineEdit *ReadTimeOutEdit = nullptr;
    QLineEdit *ConnectTimeoutEdit = nullptr;
    QLineEdit *TimeIntervalEdit = nullptr;
    QLineEdit *StepEdit = nullptr;
    QCheckBox *FastScanCheck = nullptr;

    QAction *HtmlGetAction = nullptr;
    QAction *HtmlPostAction = nullptr;
    QList<QAction *> m_protocolItems; // the Control menu's seven modes, in menu order
    QWidget *HttpGetPanel = nullptr;
    QLineEdit *AddressEdit = nullptr;
    QLineEdit *PortEdit = nullptr;
    QWidget *HttpPostPanel = nullptr;
    QTextEdit *PostCommandEdit = nullptr;
    QWidget *ConnectPanel = nullptr;
    QLineEdit *ConsoleHostEdit = nullptr;
    QLineEdit *ConsolePortEdit = nullptr;
    QLabel *UserNameLabel = nullptr;
    QLineEdit *ConsoleUserEdit = nullptr;
    QLineEdit *ConsolePasswordEdit = nullptr;
    QLabel *ConnectedLabel = nullptr;
    QToolButton *ConnectButton = nullptr;
    QToolButton *DisconnectButton = nullptr;
    QWidget *CommandPanel = nullptr;
    QLineEdit *CommandEdit = nullptr;
    QWidget *TLSPanel = nullptr;
    QCheckBox *UsingSSL = nullptr;
    QComboBox *POP3AuthType = nullptr;
    QComboBox *POP3TLSList = nullptr;
    QCheckBox *ClearTCPResults = nullptr;
    QCheckBox *VerifyTLSCheck = nullptr;
    QLabel *TestResultsLabel = nullptr;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TTCPMonitorForm> TCPMonitorForm;
