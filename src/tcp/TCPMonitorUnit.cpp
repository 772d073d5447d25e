#include "tcp/TCPMonitorUnit.h"

#include "widgets/ExportMenu.h"
#include "widgets/PaneRtf.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"
#include "widgets/WindowParts.h"
#include "tcp/ProtocolTester.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFirstUse<TTCPMonitorForm> TCPMonitorForm;

TTCPMonitorForm::TTCPMonitorForm(QWidget *parent)
    : TModalForm(parent), ChooseFile([](int) { return QString(); }), m_controller(new TTCPMonitorController(this))
{
    setObjectName(QStringLiteral("TCPMonitorForm"));
    setWindowTitle(QStringLiteral("TCP Monitor"));
    DarkWindowColors(this);

    buildActions();
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("TCPMonitorMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    QMenu *control = bar->addMenu(QStringLiteral("Control"));
    QMenu *tools = bar->addMenu(QStringLiteral("Tools"));
    buildMenus(file, edit, control, tools);
    m_helpMenu = bar->addMenu(QStringLiteral("Help"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(buildToolBar());
    layout->addWidget(buildHttpBar());
    layout->addWidget(buildConnectionBars());
    layout->addWidget(buildWorkArea(), 1);
    layout->addWidget(buildStatusBar());
    wireController();
    SetErrorPane(DebugMemo);
    wireProtocols();
    ClearProtocols();

    setMinimumSize(940, 500);
    resize(1040, 640);
    CentreOnScreen(this);
}

TTCPMonitorForm::~TTCPMonitorForm() = default;

void TTCPMonitorForm::buildActions()
{
    using K = QKeySequence;
    LoadAction = WindowAction(this, "LoadAction", QStringLiteral("Load ... "), K(Qt::CTRL | Qt::Key_L), [this] { LoadActionExecute(); });
    SaveAction = WindowAction(this, "SaveAction", QStringLiteral("Save ... "), K(Qt::CTRL | Qt::Key_S), [this] { SaveActionExecute(); });
    RefreshAction = WindowAction(this, "RefreshAction", QStringLiteral("Refresh ... "), K(Qt::Key_F5),
         [this] { RefreshActionExecute(); });
    ReportAction = WindowAction(this, "ReportAction", QStringLiteral("Report ... "), K(Qt::CTRL | Qt::Key_P),
         [this] { ReportActionExecute(); });
    ExitAction = WindowAction(this, "ExitAction", QStringLiteral("Exit ... "), K(Qt::ALT | Qt::Key_X), [this] { reject(); });
    CheckTCPPortAction = WindowAction(this, "CheckTCPPortAction", QStringLiteral("Check TCP port ... "), K(Qt::Key_F8),
         [this] { CheckTCPPortActionExecute(); });
    ScanTCPPortsAction = WindowAction(this, "ScanTCPPortsAction", QStringLiteral("Scan ports ... "), K(Qt::Key_F9),
         [this] { ScanTCPPortsActionExecute(); });
    StopProcessAction = WindowAction(this, "StopProcessAction", QStringLiteral("Stop scan ..."), K(Qt::Key_Escape),
         [this] { StopProcessActionExecute(); });
    ConnectAction = WindowAction(this, "ConnectAction", QStringLiteral("Connect ... "), K(Qt::ALT | Qt::Key_C),
         [this] { ConnectActionExecute(); });
    DisconnectAction = WindowAction(this, "DisconnectAction", QStringLiteral("Disconnect ... "), K(Qt::ALT | Qt::Key_D),
         [this] { DisconnectActionExecute(); });
    SendCmdAction = WindowAction(this, "SendCmdAction", QStringLiteral("Send command ... "), K(Qt::ALT | Qt::Key_R),
         [this] { SendCmdActionExecute(); });
    // The two requests have no menu item or key of their own.
    HtmlGetAction = WindowAction(this, "HtmlGetAction", QStringLiteral("GET"), K(), [this] { HtmlGetActionExecute(); });
    HtmlPostAction = WindowAction(this, "HtmlPostAction", QStringLiteral("POST"), K(), [this] { HtmlPostActionExecute(); });
}

void TTCPMonitorForm::buildMenus(QMenu *file, QMenu *edit, QMenu *control, QMenu *tools)
{
    file->addAction(LoadAction);
    file->addAction(SaveAction);
    AddExportMenu(file, this,
                  {{QStringLiteral("TCP results"), QStringLiteral("ExportTcp"),
                    [this] { return ResultFile::TableData(*m_controller->Results()); },
                    {{QStringLiteral("Results"), Utf8BlobText}, {QStringLiteral("DebugInfo"), RtfPlainText}}}},
                  [this](const QString &text, bool failed) {
                      if (failed)
                          ShowFailure(text);
                      else
                          DebugMemo->AddLine(text, PaneColors().Debug);
                  },
                  [this](int kind) { return ChooseFile(kind); });
    file->addSeparator();
    file->addAction(RefreshAction);
    file->addAction(ReportAction);
    file->addSeparator();
    file->addAction(ExitAction);

    const struct { const char *name; const char *text; QKeySequence key; } edits[] = {
        {"EditUndo", "&Undo ... ", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditCut", "Cu&t ... ", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"EditCopy", "&Copy ... ", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"EditPaste", "&Paste ... ", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"EditSelectAll", "Select &All ... ", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto &e : edits) {
        QAction *a = edit->addAction(QString::fromLatin1(e.text));
        a->setObjectName(QLatin1String(e.name));
        a->setShortcut(e.key);
        // Only from the menu: the focused control handles its own keys.
        a->setShortcutContext(Qt::WidgetShortcut);
        const QByteArray name(e.name);
        connect(a, &QAction::triggered, this, [this, name] { EditCommand(focusWidget(), name); });
        if (name == "EditUndo")
            edit->addSeparator();
    }

    // The protocol tester's modes.
    const struct { const char *name; const char *text; bool separatorAfter; } protocols[] = {
        {"HTTPprotocolGET", "HTTP protocol [ GET mode ]", false},
        {"HTTPProtocolPOST", "HTTP Protocol [ POST mode ]", true},
        {"FTPprotocol", "FTP protocol", true},
        {"SMTPprotocol", "SMTP protocol", false},
        {"POP3protocol", "POP3 protocol", false},
        {"IMAPprotocol", "IMAP protocol", true},
        {"DICTprotocol", "DICT protocol", false},
    };
    for (const auto &p : protocols) {
        QAction *a = control->addAction(QString::fromLatin1(p.text));
        a->setObjectName(QLatin1String(p.name));
        a->setCheckable(true);
        const int item = int(m_protocolItems.size());
        m_protocolItems << a;
        connect(a, &QAction::triggered, this, [this, item](bool checked) { protocolClicked(item, checked); });
        if (p.separatorAfter)
            control->addSeparator();
    }

    tools->addAction(CheckTCPPortAction);
    tools->addAction(ScanTCPPortsAction);
    tools->addAction(StopProcessAction);
    tools->addSeparator();
    tools->addAction(ConnectAction);
    tools->addAction(DisconnectAction);
    tools->addAction(SendCmdAction);
}

void TTCPMonitorForm::SetHelpActions(const QList<QAction *> &actions)
{
    m_helpMenu->clear();
    m_helpMenu->addActions(actions);
}

QWidget *TTCPMonitorForm::buildToolBar()
{
    ControlPanel = ToolPanel(this, QStringLiteral("ControlPanel"));
    auto *row = static_cast<QHBoxLayout *>(ControlPanel->layout());
    const auto button = [this, row](const char *name, const QString &caption, QStyle::StandardPixmap icon,
                                    QAction *action) {
        row->addWidget(ActionButton(ControlPanel, name, caption, style()->standardIcon(icon), action));
    };
    button("LoadButton", QStringLiteral("Load"), QStyle::SP_DialogOpenButton, LoadAction);
    button("SaveButton", QStringLiteral("Save"), QStyle::SP_DialogSaveButton, SaveAction);
    button("RefreshButton", QStringLiteral("Refresh"), QStyle::SP_BrowserReload, RefreshAction);
    button("ReportButton", QStringLiteral("Report"), QStyle::SP_FileDialogDetailedView, ReportAction);
    row->addSpacing(8);
    button("ProcessButton", QStringLiteral("Process"), QStyle::SP_MediaSeekForward, ScanTCPPortsAction);
    button("StopButton", QStringLiteral("Stop"), QStyle::SP_BrowserStop, StopProcessAction);
    row->addStretch(1);

    // The indicator panel: "Connect", "Process" and "Test result" (each lamp
    // draws its own caption), side by side to keep the bar low.
    auto *lamps = new QWidget(ControlPanel);
    lamps->setObjectName(QStringLiteral("IndicatorPanel"));
    auto *lampRow = new QHBoxLayout(lamps);
    lampRow->setContentsMargins(0, 0, 0, 0);
    lampRow->setSpacing(2);
    const auto lamp = [lamps, lampRow](const char *name, const QString &caption) {
        auto *l = new TIndicatorLamp(caption, lamps);
        l->setObjectName(QLatin1String(name));
        l->setLit(false);
        lampRow->addWidget(l);
        return l;
    };
    ConnectIndicator = lamp("ConnectIndicator", QStringLiteral("Connect"));
    ProcessIndicator = lamp("ProcessIndicator", QStringLiteral("Process"));
    TestResult = lamp("TestResult", QStringLiteral("Test result"));
    row->addWidget(lamps);
    TestResultsLabel = new QLabel(QStringLiteral("Test result"), ControlPanel);
    TestResultsLabel->setObjectName(QStringLiteral("TestResultsLabel"));
    TestResultsLabel->setStyleSheet(QStringLiteral("color: white"));
    TestResultsLabel->setMinimumWidth(90);
    row->addWidget(TestResultsLabel);
    return ControlPanel;
}

QWidget *TTCPMonitorForm::buildWorkArea()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("WorkSplitter"));

    const auto pane = [this](const char *name, QWidget *parent) {
        auto *memo = new TRichTextPane(parent);
        memo->setObjectName(QLatin1String(name));
        memo->setReadOnly(true);
        memo->setUndoRedoEnabled(false);
        memo->setLineWrapMode(QTextEdit::NoWrap);
        // The text after the time stamp's tab starts just past the stamp.
        memo->setTabStopDistance(memo->fontMetrics().horizontalAdvance(QStringLiteral("[ 00/00/0000  00:00:00:000 ms ]  ")));
        connect(memo, &TRichTextPane::focused, this, [this](TRichTextPane *p) { emit PaneFocused(p); });
        return memo;
    };

    ResultsPageControl = new QTabWidget(splitter);
    ResultsPageControl->setObjectName(QStringLiteral("ResultsPageControl"));
    ResultsPageControl->setTabPosition(QTabWidget::South);
    auto *ports = new QWidget(ResultsPageControl);
    ports->setObjectName(QStringLiteral("PortInformationSheet"));
    auto *p = new QVBoxLayout(ports);
    p->setContentsMargins(2, 2, 2, 2);
    p->setSpacing(0);
    p->addWidget(PaneHeader(QStringLiteral("Open Ports"), ports));
    OpenPortsMemo = pane("OpenPortsMemo", ports);
    p->addWidget(OpenPortsMemo, 1);
    p->addWidget(PaneHeader(QStringLiteral("Close Ports"), ports));
    ClosePortsMemo = pane("ClosePortsMemo", ports);
    p->addWidget(ClosePortsMemo, 1);
    ResultsPageControl->addTab(ports, QStringLiteral("Port Information"));

    auto *console = new QWidget(ResultsPageControl);
    console->setObjectName(QStringLiteral("ConsoleSheet"));
    auto *c = new QVBoxLayout(console);
    c->setContentsMargins(2, 2, 2, 2);
    c->setSpacing(0);
    auto *consoleHead = new QHBoxLayout;
    consoleHead->addWidget(PaneHeader(QStringLiteral("Command execution result"), console), 1);
    ClearTCPResults = new QCheckBox(QStringLiteral("Clear results"), console);
    ClearTCPResults->setObjectName(QStringLiteral("ClearTCPResults"));
    consoleHead->addWidget(ClearTCPResults);
    c->addLayout(consoleHead);
    ConsoleMemo = pane("ConsoleMemo", console);
    // Plain text the user may edit; Enter inserts no line break.
    ConsoleMemo->setReadOnly(false);
    ConsoleMemo->setAcceptRichText(false);
    ConsoleMemo->installEventFilter(this);
    c->addWidget(ConsoleMemo, 1);
    HttpPostPanel = new QWidget(console);
    HttpPostPanel->setObjectName(QStringLiteral("HttpPostPanel"));
    auto *postLayout = new QVBoxLayout(HttpPostPanel);
    postLayout->setContentsMargins(0, 2, 0, 0);
    postLayout->addWidget(PaneHeader(QStringLiteral("POST form fields (name=value, one a line; F9 posts)"), HttpPostPanel));
    PostCommandEdit = new QTextEdit(HttpPostPanel);
    PostCommandEdit->setObjectName(QStringLiteral("PostCommandEdit"));
    PostCommandEdit->setTabChangesFocus(false);
    PostCommandEdit->setFixedHeight(110);
    PostCommandEdit->installEventFilter(this);
    postLayout->addWidget(PostCommandEdit);
    c->addWidget(HttpPostPanel);
    ResultsPageControl->addTab(console, QStringLiteral("Console Sheet"));

    auto *debugPages = new QTabWidget(splitter);
    debugPages->setObjectName(QStringLiteral("DebugPageControl"));
    debugPages->setTabPosition(QTabWidget::South);
    auto *debug = new QWidget(debugPages);
    debug->setObjectName(QStringLiteral("DebugSheet"));
    auto *d = new QVBoxLayout(debug);
    d->setContentsMargins(2, 2, 2, 2);
    d->setSpacing(2);
    SetParamsPanel = buildSettingsPanel(debug);
    d->addWidget(SetParamsPanel);
    TLSPanel = buildMailPanel(debug);
    d->addWidget(TLSPanel);
    d->addWidget(PaneHeader(QStringLiteral("Debug information"), debug));
    DebugMemo = pane("DebugMemo", debug);
    d->addWidget(DebugMemo, 1);
    debugPages->addTab(debug, QStringLiteral("Debug Sheet"));

    // The scan settings belong to the port information only.
    connect(ResultsPageControl, &QTabWidget::currentChanged, this,
            [this](int index) { SetParamsPanel->setVisible(index == 0); });

    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({500, 540});
    return splitter;
}

QWidget *TTCPMonitorForm::buildSettingsPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("SetParamsPanel"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    auto *title = PaneHeader(QStringLiteral("Scan settings"), panel);
    grid->addWidget(title, 0, 0, 1, 8);

    auto *address = new QHBoxLayout;
    address->addWidget(new QLabel(QStringLiteral("Address"), panel));
    TCPAddressEdit = new QLineEdit(panel);
    TCPAddressEdit->setObjectName(QStringLiteral("TCPAddressEdit"));
    TCPAddressEdit->installEventFilter(this);
    connect(TCPAddressEdit, &QLineEdit::returnPressed, CheckTCPPortAction, &QAction::trigger);
    address->addWidget(TCPAddressEdit, 1);
    auto *check = new QToolButton(panel);
    check->setObjectName(QStringLiteral("CheckTCPPortButton"));
    check->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    check->setToolTip(CheckTCPPortAction->text());
    connect(check, &QToolButton::clicked, CheckTCPPortAction, &QAction::trigger);
    connect(CheckTCPPortAction, &QAction::enabledChanged, check, &QToolButton::setEnabled);
    address->addWidget(check);
    address->addWidget(new QLabel(QStringLiteral("Port"), panel));
    TCPPortEdit = new QLineEdit(QStringLiteral("1"), panel);
    TCPPortEdit->setObjectName(QStringLiteral("TCPPortEdit"));
    TCPPortEdit->setFixedWidth(70);
    TCPPortEdit->installEventFilter(this);
    connect(TCPPortEdit, &QLineEdit::returnPressed, CheckTCPPortAction, &QAction::trigger);
    address->addWidget(TCPPortEdit);
    grid->addLayout(address, 1, 0, 1, 8);

    const struct {
        const char *edit;
        const char *buttons;
        const char *caption;
        const char *initial;
        TScanValue row;
        QLineEdit *TTCPMonitorForm::*member;
    } rows[] = {
        {"StartPortEdit", "StartPort", "Start port No", "1", TScanValue::StartPort, &TTCPMonitorForm::StartPortEdit},
        {"EndPortEdit", "EndPort", "End port No", "1000", TScanValue::EndPort, &TTCPMonitorForm::EndPortEdit},
        {"ReadTimeOutEdit", "ReadTimeOut", "Read timeout", "5000", TScanValue::ReadTimeout,
         &TTCPMonitorForm::ReadTimeOutEdit},
        {"ConnectTimeoutEdit", "ConnectTimeout", "Connected timeout", "300", TScanValue::ConnectTimeout,
         &TTCPMonitorForm::ConnectTimeoutEdit},
        {"TimeIntervalEdit", "TimeInterval", "Interval", "500", TScanValue::Interval,
         &TTCPMonitorForm::TimeIntervalEdit},
        {"StepEdit", "Step", "Step", "1", TScanValue::Step, &TTCPMonitorForm::StepEdit},
    };
    int i = 0;
    for (const auto &r : rows) {
        // Two settings side by side per line of the grid.
        const int line = 2 + i / 2;
        const int col = (i % 2) * 4;
        ++i;
        grid->addWidget(new QLabel(QString::fromLatin1(r.caption), panel), line, col);
        auto *edit = new QLineEdit(QString::fromLatin1(r.initial), panel);
        edit->setObjectName(QLatin1String(r.edit));
        edit->setReadOnly(true);
        edit->setFixedWidth(64);
        edit->setAlignment(Qt::AlignRight);
        this->*r.member = edit;
        const auto stepButton = [this, panel, edit, &r](bool up) {
            auto *b = new QToolButton(panel);
            b->setObjectName(QLatin1String(r.buttons) + (up ? QStringLiteral("UpButton") : QStringLiteral("DownButton")));
            b->setText(up ? QStringLiteral("+") : QStringLiteral("-"));
            b->setToolTip(up ? QStringLiteral("Interval [+]") : QStringLiteral("Interval [-]"));
            b->setAutoRepeat(true);
            const TScanValue row = r.row;
            connect(b, &QToolButton::clicked, this, [this, edit, row, up] {
                const qint32 value = m_controller->StepValue(row, up, StepEdit->text());
                edit->setText(QString::number(value));
                if (row == TScanValue::StartPort)
                    TCPPortEdit->setText(QString::number(value));
            });
            return b;
        };
        grid->addWidget(stepButton(false), line, col + 1);
        grid->addWidget(edit, line, col + 2);
        grid->addWidget(stepButton(true), line, col + 3);
    }

    FastScanCheck = new QCheckBox(QStringLiteral("Fast scan"), panel);
    FastScanCheck->setObjectName(QStringLiteral("FastScanCheck"));
    const QString help = QStringLiteral(
        "Fast scan: instead of one port per interval, up to %1 ports of the range are probed at once, each with "
        "the connected time-out, block after block. The lines come out in port order as each block ends. One host "
        "at a time; off by default.")
                             .arg(TTCPMonitorController::FastBlockSize);
    FastScanCheck->setToolTip(help);
    FastScanCheck->setWhatsThis(help);
    connect(FastScanCheck, &QCheckBox::toggled, this, [this](bool on) { m_controller->FastScan = on; });
    grid->addWidget(FastScanCheck, 5, 0, 1, 4);
    grid->setColumnStretch(8, 1);
    return panel;
}

QWidget *TTCPMonitorForm::buildStatusBar()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("StatusPanel"));
    QHBoxLayout *row = StatusRow(panel, StatusLabel);
    row->addWidget(new QLabel(QStringLiteral("Process status"), panel));
    TCPProgressBar = new QProgressBar(panel);
    TCPProgressBar->setObjectName(QStringLiteral("TCPProgressBar"));
    TCPProgressBar->setRange(0, 100);
    TCPProgressBar->setValue(0);
    TCPProgressBar->setTextVisible(true);
    TCPProgressBar->setFormat(QStringLiteral("%p%"));
    TCPProgressBar->setFixedWidth(200);
    row->addWidget(TCPProgressBar);
    VerifyTLSCheck = new QCheckBox(QStringLiteral("Verify TLS certificates"), panel);
    VerifyTLSCheck->setObjectName(QStringLiteral("VerifyTLSCheck"));
    VerifyTLSCheck->setChecked(true);
    VerifyTLSCheck->setToolTip(QStringLiteral("Untick only to test a server whose certificate cannot be checked; "
                                              "every such connection writes a warning line."));
    row->addWidget(VerifyTLSCheck);
    return panel;
}

void TTCPMonitorForm::wireController()
{
    TTCPMonitorController *c = m_controller;
    connect(c, &TTCPMonitorController::Line, this, &TTCPMonitorForm::writeLine);
    connect(c, &TTCPMonitorController::PortShown, TCPPortEdit, &QLineEdit::setText);
    connect(c, &TTCPMonitorController::StatusChanged, StatusLabel, &QLabel::setText);
    connect(c, &TTCPMonitorController::ProgressChanged, TCPProgressBar, &QProgressBar::setValue);
    connect(c, &TTCPMonitorController::LampChanged, this, [this](TTcpLamp lamp, bool lit) {
        (lamp == TTcpLamp::Connect ? ConnectIndicator : ProcessIndicator)->setLit(lit);
    });
    connect(c, &TTCPMonitorController::TestResultChanged, this, [this](TTestResult state) {
        TestResult->setLit(state != TTestResult::Dark);
        TestResult->setDimmed(state == TTestResult::Closed);
    });
    connect(c, &TTCPMonitorController::ScanRunning, this, [this](bool running) {
        CheckTCPPortAction->setEnabled(!running);
        FastScanCheck->setEnabled(!running);
    });
    connect(c, &TTCPMonitorController::FocusAddress, this, [this] {
        TCPAddressEdit->setFocus();
        TCPAddressEdit->clear();
    });
}

void TTCPMonitorForm::writeLine(TTcpPane pane, const QString &text, TColor color)
{
    TRichTextPane *memo = pane == TTcpPane::OpenPorts    ? OpenPortsMemo
                          : pane == TTcpPane::ClosePorts ? ClosePortsMemo
                          : pane == TTcpPane::Console    ? ConsoleMemo
                                                         : DebugMemo;
    // The lines of one turn of the event loop go into a memo as one edit, and
    // the memo is scrolled once they are all in: laying it out again for
    // every line would hold the window up during a Fast scan.
    if (m_writing.isEmpty())
        QTimer::singleShot(0, this, &TTCPMonitorForm::flushLines);
    if (!m_writing.contains(memo)) {
        QTextCursor edit(memo->document());
        edit.beginEditBlock();
        m_writing.insert(memo, edit);
    }
    memo->AddLine(text, color);
}

void TTCPMonitorForm::flushLines()
{
    for (auto it = m_writing.begin(); it != m_writing.end(); ++it) {
        it.value().endEditBlock();
        it.key()->ScrollToEnd();
    }
    m_writing.clear();
}

TScanSettingsText TTCPMonitorForm::settingsText() const
{
    TScanSettingsText t;
    t.StartPort = StartPortEdit->text();
    t.EndPort = EndPortEdit->text();
    t.Step = StepEdit->text();
    t.ReadTimeout = ReadTimeOutEdit->text();
    t.ConnectTimeout = ConnectTimeoutEdit->text();
    t.Interval = TimeIntervalEdit->text();
    t.Address = TCPAddressEdit->text();
    return t;
}

void TTCPMonitorForm::showSettingsText(const TScanSettingsText &t)
{
    StartPortEdit->setText(t.StartPort);
    EndPortEdit->setText(t.EndPort);
    TCPAddressEdit->setText(t.Address);
}

// ---- Showing and closing --------------------------------------------------

void TTCPMonitorForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    if (!event->spontaneous())
        RefreshActionExecute();
}

void TTCPMonitorForm::done(int result)
{
    m_controller->WindowClosed();
    TModalForm::done(result);
}

bool TTCPMonitorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AddressEdit && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            AddressEdit->setText(QStringLiteral("http://"));
    }
    if (watched == PostCommandEdit) {
        // F9 belongs to the body editor here (the scan's key elsewhere); releasing it posts.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F9) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F9
            && !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            HtmlPostActionExecute();
            return true;
        }
    }
    if (watched == ConsoleMemo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }

    if ((watched == TCPAddressEdit || watched == TCPPortEdit) && event->type() == QEvent::FocusIn) {
        // Entering the edit empties it; the window getting active again does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            static_cast<QLineEdit *>(watched)->clear();
    }
    return TModalForm::eventFilter(watched, event);
}

// ---- Actions ----------------------------------------------------------------

void TTCPMonitorForm::RefreshActionExecute()
{
    flushLines();
    TCPPortEdit->setText(QStringLiteral("1"));
    ResultsPageControl->setCurrentIndex(0);
    StartPortEdit->setText(QStringLiteral("1"));
    EndPortEdit->setText(QStringLiteral("1000"));
    ReadTimeOutEdit->setText(QStringLiteral("5000"));
    TimeIntervalEdit->setText(QStringLiteral("500"));
    StepEdit->setText(QStringLiteral("1"));
    TScanSettingsText t = settingsText();
    m_controller->SetParams(t);
    showSettingsText(t);
    for (TRichTextPane *memo : {OpenPortsMemo, ClosePortsMemo, DebugMemo, ConsoleMemo})
        memo->Clear();
    ClearProtocols();
    TCPAddressEdit->setFocus();
    TCPAddressEdit->clear();
    TestResult->setLit(false);
    TestResult->setDimmed(false);
}

void TTCPMonitorForm::CheckTCPPortActionExecute()
{
    QString host = TCPAddressEdit->text();
    m_controller->CheckTCPPort(host, TCPPortEdit->text());
    TCPAddressEdit->setText(host);
}

void TTCPMonitorForm::ScanTCPPortsActionExecute()
{
    TScanSettingsText t = settingsText();
    m_controller->ScanTCPPorts(t);
    showSettingsText(t);
}

void TTCPMonitorForm::StopProcessActionExecute()
{
    m_controller->StopProcess();
}

void TTCPMonitorForm::AddRTFToDBActionExecute()
{
    m_controller->AddRTFToDB(ConsoleMemo->toPlainText(), RichPaneRtf(*DebugMemo));
}

void TTCPMonitorForm::SaveActionExecute()
{
    AddRTFToDBActionExecute();
    const QString file = ChooseFile(16);
    if (!file.isEmpty())
        m_controller->SaveResults(file);
}

void TTCPMonitorForm::LoadActionExecute()
{
    const QString file = ChooseFile(15);
    QString console, error;
    QByteArray rtf;
    if (file.isEmpty())
        return;
    if (!m_controller->LoadResults(file, &console, &rtf, &error)) {
        if (!error.isEmpty())
            ShowFailure(file + QStringLiteral(": ") + error);
        return;
    }
    flushLines();
    ConsoleMemo->setPlainText(console);
    LoadRichPaneRtf(*DebugMemo, rtf);
    ResultsPageControl->setCurrentIndex(1);
}

void TTCPMonitorForm::ReportActionExecute()
{
    AddRTFToDBActionExecute();
    if (OpenReport)
        OpenReport();
}

void TTCPMonitorForm::SetPaneColors(const TPaneColors &colors)
{
    TModalForm::SetPaneColors(colors);
    m_controller->Colors = colors;
}
