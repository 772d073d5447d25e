// The main window's widgets, actions and menus.
#include "app/MainMenuUnit.h"
#include "widgets/ExportMenu.h"
#include "data/FileManagerUnit.h"

#include "geo/WebBrowser.h"
#include "platform/Connectivity.h"
#include "assist/AboutUsUnit.h"
#include "assist/ContactUnit.h"
#include "assist/HelpUnit.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/LazyIcon.h"
#include "widgets/RichTextPane.h"
#include "assist/UpdateUnit.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Category names stored in each action's "category" property by makeAction.
const QString CatPing = QStringLiteral("[ ORVIK PING ]");
const QString CatFiles = QStringLiteral("[ ORVIK FILES ]");
const QString CatModules = QStringLiteral("[ MODULES ]");
const QString CatEdit = QStringLiteral("[ EDIT ]");
const QString CatHelp = QStringLiteral("[ HELP ]");

} // namespace

TMainMenuForm::TMainMenuForm(QWidget *parent)
    : QMainWindow(parent), TOperatorDisplay(this), m_controller(new TPingController(this))
{
    setObjectName(QStringLiteral("MainMenuForm"));
    setWindowTitle(QStringLiteral("Tavi-I"));

    QFont f(QStringLiteral("Tahoma"), 8);
    setFont(f);
    DarkWindowColors(this);

    // Actions come first because the menus and tool-bar buttons built next hold these pointers.
    buildActions();
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Top to bottom: tool bar, address bars, work area and status bar. Only the work area has
    // stretch 1, so it takes all spare height.
    layout->addWidget(buildToolBar());
    layout->addWidget(buildAddressBars());
    layout->addWidget(buildWorkArea(), 1);
    layout->addWidget(buildStatusBar());
    setCentralWidget(central);

    m_connectivity = new Platform::ConnectivityWatch(this);
    // ConnectTimer ticks ConnectTimerTimer every 300 ms from construction on. ProcessTimer is only
    // given its interval here.
    ConnectTimer = new QTimer(this);
    ConnectTimer->setObjectName(QStringLiteral("ConnectTimer"));
    ConnectTimer->setInterval(300);
    connect(ConnectTimer, &QTimer::timeout, this, &TMainMenuForm::ConnectTimerTimer);
    ConnectTimer->start();
    ProcessTimer = new QTimer(this);
    ProcessTimer->setObjectName(QStringLiteral("ProcessTimer"));
    ProcessTimer->setInterval(300);

    wireController();
    // Notices are not modal: monitoring goes on behind them.
    ShowMessage = [this](QMessageBox::Icon icon, const QString &text) {
        ShowModelessBox(this, icon, windowTitle(), text);
    };

    setMinimumSize(900, 620);
    // The width comes out as 900 every time. The height is the larger of 561 plus the menu bar and
    // 620. For example, a 22 px menu bar gives 583, so 620 wins.
    resize(qMax(884, 900), qMax(561 + menuBar()->sizeHint().height(), 620));
    CentreOnScreen(this);
}

// Builds a window-owned action, tags it with its category and shortcut, and connects it to slot.
// An empty key sequence means no shortcut. A null slot leaves the action disabled and unconnected.
QAction *TMainMenuForm::makeAction(const char *name, const QString &text, const QString &category,
                                   const QKeySequence &key, void (TMainMenuForm::*slot)())
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty("category", category);
    a->setShortcut(key);
    // Actions whose behaviour is not there yet are shown with their keys but disabled.
    a->setEnabled(slot != nullptr);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    return a;
}

void TMainMenuForm::buildActions()
{
    using K = QKeySequence;
    using F = TMainMenuForm;
    // Builds a Ctrl+Alt shortcut for the given key.
    const auto ctrlAlt = [](Qt::Key k) { return K(Qt::CTRL | Qt::ALT | k); };

    AddressMonitoringAction = makeAction("AddressMonitoringAction", QStringLiteral("\u0410ddress monitoring ..."), CatPing, K(Qt::Key_F9), &F::AddressMonitoringActionExecute);
    PingAction = makeAction("PingAction", QStringLiteral("Ping ..."), CatPing, K(Qt::ALT | Qt::Key_P), &F::PingActionExecute);
    StandardPingAction = makeAction("StandardPingAction", QStringLiteral("Ping address ..."), CatPing, K(Qt::Key_F10), &F::StandardPingActionExecute);
    AddressesListPingAction = makeAction("AddressesListPingAction", QStringLiteral("Address list ping ... "), CatPing, ctrlAlt(Qt::Key_R), &F::AddressesListPingActionExecute);
    ResultsGeolocationAction = makeAction("ResultsGeolocationAction", QStringLiteral("Address geolocation ..."), CatPing, K(Qt::ALT | Qt::Key_G), &F::ResultsGeolocationActionExecute);
    NewPingAction = makeAction("NewPingAction", QStringLiteral("Refresh"), CatPing, K(), &F::NewPingActionExecute);
    LoadAddressesListAction = makeAction("LoadAddressesListAction", QStringLiteral("Load addresses list ..."), CatFiles, ctrlAlt(Qt::Key_L), &F::LoadAddressesListActionExecute);
    PreviewAddressesAction = makeAction("PreviewAddressesAction", QStringLiteral("Preview address ... "), CatPing, K(Qt::ALT | Qt::Key_V), &F::PreviewAddressesActionExecute);
    LoadResultsAddressesAction = makeAction("LoadResultsAddressesAction", QStringLiteral("Load ping results ..."), CatFiles, K(Qt::CTRL | Qt::Key_L), &F::LoadResultsAddressesActionExecute);
    TraceAddressAction = makeAction("TraceAddressAction", QStringLiteral("Tracert address ... "), CatModules, ctrlAlt(Qt::Key_T), &F::TraceAddressActionExecute);
    NetControlExecuteAction = makeAction("NetControlExecuteAction", QStringLiteral("Traphic scaner ... "), CatModules, ctrlAlt(Qt::Key_N), &F::NetControlExecuteActionExecute);
    SaveResultsAction = makeAction("SaveResultsAction", QStringLiteral("Save ping results ... "), CatFiles, K(Qt::CTRL | Qt::Key_S), &F::SaveResultsActionExecute);
    SystemSettingsAction = makeAction("SystemSettingsAction", QStringLiteral("System settings ..."), CatModules, ctrlAlt(Qt::Key_S), &F::SystemSettingsActionExecute);
    PortScanerAction = makeAction("PortScanerAction", QStringLiteral("TCP port scaner ... "), CatModules, ctrlAlt(Qt::Key_P), &F::PortScanerActionExecute);
    SaveTextAction = makeAction("SaveTextAction", QStringLiteral("Save resultas ... "), CatFiles, ctrlAlt(Qt::Key_S), &F::SaveTextActionExecute);
    // "Refresh ..." does what the "Refresh" button does.
    RefreshAction = makeAction("RefreshAction", QStringLiteral("Refresh ..."), CatFiles, K(Qt::Key_F5), &F::NewPingActionExecute);
    CreateReportAction = makeAction("CreateReportAction", QStringLiteral("Create report ... "), CatFiles, K(Qt::CTRL | Qt::Key_P), &F::CreateReportActionExecute);
    CloseApplicationAction = makeAction("CloseApplicationAction", QStringLiteral("Close application ..."), CatFiles, K(Qt::ALT | Qt::Key_X), &F::CloseApplicationActionExecute);
    ProcessAction = makeAction("ProcessAction", QStringLiteral("Process"), CatPing, ctrlAlt(Qt::Key_P), &F::ProcessActionExecute);
    StopProcessAction = makeAction("StopProcessAction", QStringLiteral("Stop"), CatPing, K(Qt::Key_Escape), &F::StopProcessActionExecute);
    AddressInfoAction = makeAction("AddressInfoAction", QStringLiteral("Address information ... "), CatPing, K(Qt::ALT | Qt::Key_Insert), &F::AddressInformationButtonClick);
    // No slot, so it stays disabled. It has no menu entry and is reached only through the window's
    // actions.
    NetControlAction = makeAction("NetControlAction", QStringLiteral("Net control"), CatModules, K());
    // Each entry binds a reference to a member pointer, so the loop below assigns EditUndo,
    // EditCut and the other edit members themselves.
    const struct { QAction *&action; const char *name; const char *text; K key; } edits[] = {
        {EditUndo, "EditUndo", "&Undo ... ", K(Qt::CTRL | Qt::Key_Z)},
        {EditCut, "EditCut", "Cu&t ... ", K(Qt::CTRL | Qt::Key_X)},
        {EditCopy, "EditCopy", "&Copy ... ", K(Qt::CTRL | Qt::Key_C)},
        {EditPaste, "EditPaste", "&Paste ... ", K(Qt::CTRL | Qt::Key_V)},
        {EditDelete, "EditDelete", "&Delete ... ", K(Qt::Key_Delete)},
        {EditSelectAll, "EditSelectAll", "Select &All ... ", K(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto &e : edits) {
        e.action = makeAction(e.name, QString::fromLatin1(e.text), CatEdit, e.key);
        // makeAction disabled the action because it got no slot. The lambda below handles it
        // instead, so it is enabled again.
        e.action->setEnabled(true);
        const QByteArray name(e.name);
        // focusWidget() is read when the action fires, so the command goes to whatever has focus
        // then. For the pane menu, that is the pane focused just before the menu opens.
        connect(e.action, &QAction::triggered, this, [this, name] { EditCommand(focusWidget(), name); });
    }
    // These four get no slot, so makeAction disables them. The loop below enables them, and each
    // is wired to its own lambda.
    HelpInformationAction = makeAction("HelpInformationAction", QStringLiteral("Help information ... "), CatHelp, K(Qt::Key_F1));
    CheckForUpdatesAction = makeAction("CheckForUpdatesAction", QStringLiteral("Check for updates ... "), CatHelp, K(Qt::Key_F2));
    ContactUsAction = makeAction("ContactUsAction", QStringLiteral("Contact us ... "), CatHelp, K(Qt::Key_F3));
    AboutOrvikAction = makeAction("AboutOrvikAction", QStringLiteral("About Zud Ivoravu ... "), CatHelp, K(Qt::Key_F4));
    // The help and support windows, each shown modally.
    for (QAction *a : {HelpInformationAction, CheckForUpdatesAction, ContactUsAction, AboutOrvikAction})
        a->setEnabled(true);
    connect(HelpInformationAction, &QAction::triggered, this, [] {
        // Selects help entry 1 before the help window opens.
        HelpForm->HelpIndex = 1;
        HelpForm->Execute();
    });
    connect(CheckForUpdatesAction, &QAction::triggered, this, [] {
        UpgradeForm->Execute();
        // Override cursors stack, so the loop pops every one still pushed after the update window
        // closes.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
    connect(ContactUsAction, &QAction::triggered, this, [] { ContactForm->Execute(); });
    connect(AboutOrvikAction, &QAction::triggered, this, [] { AboutUsForm->Execute(); });
    // Like PingAction and NewPingAction, this has no menu entry. Its use comes through the
    // window's action list below.
    ScanIntervalAction = makeAction("ScanIntervalAction", QStringLiteral("Scan interval"), CatPing, K(), &F::ScanIntervalActionExecute);
    NetworkCalculatorAction = makeAction("NetworkCalculatorAction", QStringLiteral("Network calculator ..."), CatModules, ctrlAlt(Qt::Key_C), &F::NetworkCalculatorActionExecute);
    NetConsoleAction = makeAction("NetConsoleAction", QStringLiteral("Cmd monitor ... "), CatModules, ctrlAlt(Qt::Key_D), &F::NetConsoleActionExecute);

    // Actions without a main-menu entry reach their keys through the window.
    // SaveTextAction and ProcessAction share their keys with menu actions; the
    // menu wins, so they are reached only through the pane menu and the
    // "Process" button.
    addActions({PingAction, NewPingAction, StopProcessAction, NetControlAction, ScanIntervalAction});
}

void TMainMenuForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("PingMenu"));

    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->addAction(LoadAddressesListAction);
    file->addSeparator();
    file->addActions({LoadResultsAddressesAction, SaveResultsAction});
    // Two export entries. Each lambda reads its data set only when the export runs, and the result
    // is shown as a critical or an information notice.
    AddExportMenu(file, this,
                  {{QStringLiteral("Ping results"), QStringLiteral("ExportPings"),
                    [] { return ResultFile::TableData(*PingDataModule->PingDataSet); }},
                   {QStringLiteral("Address results"), QStringLiteral("ExportAddresses"),
                    [] { return ResultFile::TableData(*PingDataModule->AddressDataSet); }}},
                  [this](const QString &text, bool failed) {
                      if (ShowMessage)
                          ShowMessage(failed ? QMessageBox::Critical : QMessageBox::Information, text);
                  },
                  AskFileName);
    file->addSeparator();
    file->addAction(RefreshAction);
    file->addSeparator();
    file->addAction(CreateReportAction);
    file->addSeparator();
    file->addAction(CloseApplicationAction);

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->addAction(EditUndo);
    edit->addSeparator();
    edit->addActions({EditCut, EditCopy, EditPaste, EditDelete});
    edit->addSeparator();
    edit->addAction(EditSelectAll);

    QMenu *view = bar->addMenu(QStringLiteral("View"));
    // Adds a checkable entry. setChecked runs before the connect, so building the menu fires no
    // viewOptionsChanged. Every entry's later toggles go to viewOptionsChanged.
    const auto check = [this](QMenu *menu, const char *name, const QString &text, bool checked) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setChecked(checked);
        connect(a, &QAction::toggled, this, &TMainMenuForm::viewOptionsChanged);
        return a;
    };
    QMenu *results = view->addMenu(QStringLiteral("Ping results"));
    GraphView = check(results, "GraphView", QStringLiteral("Graph "), true);
    ClearGraph = check(results, "ClearGraph", QStringLiteral("Clear graph"), false);
    results->addSeparator();
    CurrentDateView = check(results, "CurrentDateView", QStringLiteral("Current date"), true);
    CurrentTimeView = check(results, "CurrentTimeView", QStringLiteral("Current time"), true);
    results->addSeparator();
    SystemInformationView = check(results, "SystemInformationView", QStringLiteral("System information"), true);
    DNSInformationView = check(results, "DNSInformationView", QStringLiteral("DNS information"), true);
    results->addSeparator();
    ViewIPAddress = check(results, "ViewIPAddress", QStringLiteral("View IP address"), true);
    view->addSeparator();
    QAction *controlPanel = check(view, "ControlPanelView", QStringLiteral("Control panel"), true);
    QAction *statusBar = check(view, "StatusBarView", QStringLiteral("Status bar"), true);
    view->addSeparator();
    AlertView = check(view, "AlertView", QStringLiteral("Alert when the host stops answering"), false);
    view->addSeparator();
    OrvikStandardInformationView = check(view, "OrvikStandardInformationView", QStringLiteral("Orvik Standard Information [ORVIKSI]"), false);
    // These lambdas read RzPanel16 and BottomPanel only when toggled. The constructor builds both
    // after buildMenus.
    connect(controlPanel, &QAction::toggled, this, [this](bool on) { RzPanel16->setVisible(on); });
    connect(statusBar, &QAction::toggled, this, [this](bool on) { BottomPanel->setVisible(on); });

    QMenu *analyze = bar->addMenu(QStringLiteral("Analuze"));
    // Made directly rather than through makeAction, so it has no category property. It keeps its
    // F8 shortcut and its own slot.
    AddressRange = analyze->addAction(QStringLiteral("Address range [ OFF ] ... "));
    AddressRange->setObjectName(QStringLiteral("AddressRange"));
    AddressRange->setShortcut(QKeySequence(Qt::Key_F8));
    connect(AddressRange, &QAction::triggered, this, &TMainMenuForm::AddressRangeClick);
    analyze->addSeparator();
    analyze->addActions({AddressMonitoringAction, StandardPingAction});
    analyze->addSeparator();
    analyze->addActions({AddressInfoAction, AddressesListPingAction});
    analyze->addSeparator();
    analyze->addActions({PreviewAddressesAction, ResultsGeolocationAction});
    analyze->addSeparator();

    QMenu *tools = bar->addMenu(QStringLiteral("Tools"));
    tools->addAction(TraceAddressAction);
    tools->addSeparator();
    tools->addActions({NetworkCalculatorAction, NetConsoleAction});
    tools->addSeparator();
    tools->addActions({NetControlExecuteAction, PortScanerAction});
    tools->addSeparator();
    tools->addAction(SystemSettingsAction);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(HelpInformationAction);
    help->addSeparator();
    help->addActions({CheckForUpdatesAction, ContactUsAction});
    help->addSeparator();
    help->addAction(AboutOrvikAction);

    // The context menu of the text panes. It shares the edit actions with the Edit menu and is the
    // only menu that holds SaveTextAction.
    DebugPopupMenu = new QMenu(this);
    DebugPopupMenu->setObjectName(QStringLiteral("DebugPopupMenu"));
    DebugPopupMenu->addAction(SaveTextAction);
    DebugPopupMenu->addSeparator();
    DebugPopupMenu->addAction(EditUndo);
    DebugPopupMenu->addSeparator();
    DebugPopupMenu->addActions({EditCut, EditCopy, EditPaste, EditDelete});
    DebugPopupMenu->addSeparator();
    DebugPopupMenu->addAction(EditSelectAll);
}

QWidget *TMainMenuForm::buildToolBar()
{
    RzPanel16 = new QWidget(this);
    RzPanel16->setObjectName(QStringLiteral("RzPanel16"));
    // Fixed at 70 px. With the 4 px top and bottom margins, 62 px remain, which fits both the 58
    // px large buttons and a 28 + 2 + 28 px pair of small ones.
    RzPanel16->setFixedHeight(70);
    RzPanel16->setAutoFillBackground(true);
    QPalette pal = RzPanel16->palette();
    pal.setColor(QPalette::Window, QColor(50, 50, 50));
    RzPanel16->setPalette(pal);
    auto *row = new QHBoxLayout(RzPanel16);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);

    // A tool-bar button that runs an action (or nothing) and follows its enabled state.
    const auto button = [this](const char *name, const QString &caption, const QString &hint,
                               QStyle::StandardPixmap icon, QAction *a, bool small) {
        auto *b = new QToolButton(RzPanel16);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(LazyStandardIcon(icon));
        b->setAutoRaise(true);
        // A small button is 30 by 28 and shows only its icon. A large one is 52 by 58 with a 24 px
        // icon and its caption under it.
        if (small) {
            b->setFixedSize(30, 28);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            b->setFixedSize(52, 58);
            b->setIconSize(QSize(24, 24));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        // Without an action the button stays disabled for good. Of the buttons below, only
        // RzBmpButton2 is built that way.
        if (a)
            FollowAction(b, a);
        else
            b->setEnabled(false);
        return b;
    };
    // Stacks two small buttons in one column of the tool-bar row, 2 px apart.
    const auto pair = [this, row](QToolButton *upper, QToolButton *lower) {
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(upper);
        col->addWidget(lower);
        row->addLayout(col);
    };

    row->addWidget(button("LoadPackageButton", QStringLiteral("Load"), QString(), QStyle::SP_DialogOpenButton, LoadResultsAddressesAction, false));
    row->addWidget(button("SaveMessageButton", QStringLiteral("Save"), QString(), QStyle::SP_DialogSaveButton, SaveResultsAction, false));
    row->addWidget(button("RzBmpButton1", QStringLiteral("Report"), QString(), QStyle::SP_FileDialogDetailedView, CreateReportAction, false));
    row->addSpacing(8);
    pair(button("RzBmpButton3", QString(), QString(), QStyle::SP_FileDialogListView, AddressesListPingAction, true),
         button("RzBmpButton8", QString(), QString(), QStyle::SP_MediaPlay, StandardPingAction, true));
    pair(button("RzBmpButton2", QString(), QStringLiteral("Process report ..."), QStyle::SP_FileDialogInfoView, nullptr, true),
         button("TraceRootButton", QString(), QStringLiteral("Tracert ... "), QStyle::SP_ArrowRight, TraceAddressAction, true));
    pair(button("RzBmpButton5", QString(), QStringLiteral("Data case ..."), QStyle::SP_FileDialogContentsView, AddressInfoAction, true),
         button("PostponedStartButton", QString(), QString(), QStyle::SP_ComputerIcon, PreviewAddressesAction, true));
    pair(button("RzBmpButton9", QString(), QStringLiteral("Net calculator ... "), QStyle::SP_DesktopIcon, NetworkCalculatorAction, true),
         button("RzBmpButton4", QString(), QString(), QStyle::SP_DriveNetIcon, NetControlExecuteAction, true));
    pair(button("RzBmpButton6", QString(), QStringLiteral("Cmd monitoring ... "), QStyle::SP_TitleBarMenuButton, NetConsoleAction, true),
         button("NetControlToolsButton", QString(), QString(), QStyle::SP_DriveHDIcon, PortScanerAction, true));
    row->addSpacing(8);
    row->addWidget(button("PackageButton", QStringLiteral("Refresh"), QString(), QStyle::SP_BrowserReload, NewPingAction, false));
    row->addWidget(button("RzBmpButton7", QStringLiteral("Process"), QString(), QStyle::SP_MediaSeekForward, ProcessAction, false));
    row->addWidget(button("DeleteButton", QStringLiteral("Stop"), QString(), QStyle::SP_BrowserStop, StopProcessAction, false));
    row->addStretch(1);

    auto *indicators = new QWidget(RzPanel16);
    indicators->setObjectName(QStringLiteral("IndicatorPanel"));
    auto *lamps = new QHBoxLayout(indicators);
    lamps->setContentsMargins(0, 0, 0, 0);
    ConnectIndicator = new TIndicatorLamp(QStringLiteral("Connect"), indicators);
    ConnectIndicator->setObjectName(QStringLiteral("ConnectIndicator"));
    ProcessIndicator = new TIndicatorLamp(QStringLiteral("Process"), indicators);
    ProcessIndicator->setObjectName(QStringLiteral("ProcessIndicator"));
    // Only the process lamp is set unlit here. The connect lamp keeps whatever state the lamp
    // starts in.
    ProcessIndicator->setLit(false);
    lamps->addWidget(ConnectIndicator);
    lamps->addWidget(ProcessIndicator);
    row->addWidget(indicators);
    return RzPanel16;
}

QWidget *TMainMenuForm::buildAddressBars()
{
    auto *bars = new QWidget(this);
    auto *stack = new QVBoxLayout(bars);
    stack->setContentsMargins(6, 4, 6, 4);

    PingAddressPanel = new QWidget(bars);
    PingAddressPanel->setObjectName(QStringLiteral("PingAddressPanel"));
    auto *a = new QHBoxLayout(PingAddressPanel);
    a->setContentsMargins(0, 0, 0, 0);
    a->addWidget(new QLabel(QStringLiteral("URL or IP Address"), PingAddressPanel));
    AddressEdit = new QLineEdit(PingAddressPanel);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    a->addWidget(AddressEdit, 1);
    StartPingButton = new QPushButton(LazyStandardIcon(QStyle::SP_MediaPlay), QString(), PingAddressPanel);
    StartPingButton->setObjectName(QStringLiteral("StartPingButton"));
    StopPingButton = new QPushButton(LazyStandardIcon(QStyle::SP_MediaStop), QString(), PingAddressPanel);
    StopPingButton->setObjectName(QStringLiteral("StopPingButton"));
    // Both buttons sit in the row, but only the start button shows at first.
    StopPingButton->hide();
    QAction *monitoring = AddressMonitoringAction;
    for (QPushButton *b : {StartPingButton, StopPingButton}) {
        // Copies the current enabled state, because enabledChanged fires only on later changes.
        b->setEnabled(monitoring->isEnabled());
        // Either button triggers the monitoring action, and each follows that action's enabled
        // state from then on.
        connect(b, &QPushButton::clicked, monitoring, &QAction::trigger);
        connect(monitoring, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        a->addWidget(b);
    }

    AddressPanel = new QWidget(bars);
    AddressPanel->setObjectName(QStringLiteral("AddressPanel"));
    auto *r = new QHBoxLayout(AddressPanel);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(new QLabel(QStringLiteral("Start IP Address"), AddressPanel));
    StartIPEdit = new QLineEdit(AddressPanel);
    StartIPEdit->setObjectName(QStringLiteral("StartIPEdit"));
    r->addWidget(StartIPEdit, 1);
    r->addWidget(new QLabel(QStringLiteral("End IP Address"), AddressPanel));
    EndIPEdit = new QLineEdit(AddressPanel);
    EndIPEdit->setObjectName(QStringLiteral("EndIPEdit"));
    r->addWidget(EndIPEdit, 1);
    // The range bar starts hidden, so only the single-address bar shows when the window opens.
    AddressPanel->hide();

    // Enter in any of the three boxes runs the monitoring action.
    for (QLineEdit *e : {AddressEdit, StartIPEdit, EndIPEdit})
        connect(e, &QLineEdit::returnPressed, monitoring, &QAction::trigger);

    stack->addWidget(PingAddressPanel);
    stack->addWidget(AddressPanel);
    return bars;
}

QWidget *TMainMenuForm::buildWorkArea()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("WorkSplitter"));

    // Makes a text pane whose right-click opens DebugPopupMenu. It also records the pane in
    // m_editingPane each time the pane reports focus.
    const auto pane = [this](const char *name, QWidget *parent) {
        auto *memo = new TRichTextPane(parent);
        memo->setObjectName(QLatin1String(name));
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this, [this, memo](const QPoint &pos) {
            // Focus is moved first so the edit actions, which act on focusWidget(), work on the
            // pane that was clicked.
            memo->setFocus(Qt::PopupFocusReason);
            DebugPopupMenu->exec(memo->mapToGlobal(pos));
        });
        connect(memo, &TRichTextPane::focused, this, [this](TRichTextPane *p) { m_editingPane = p; });
        return memo;
    };
    // Makes a table with user-resizable columns and 20 px rows.
    const auto grid = [](const char *name, QWidget *parent) {
        auto *view = new QTableView(parent);
        view->setObjectName(QLatin1String(name));
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        view->verticalHeader()->setDefaultSectionSize(20);
        return view;
    };

    ResultsPageControl = new QTabWidget(splitter);
    ResultsPageControl->setObjectName(QStringLiteral("ResultsPageControl"));
    ResultsPageControl->setMinimumWidth(400);

    // Page 0: round-trip chart and ping table.
    auto *pingResults = new QWidget;
    auto *pr = new QVBoxLayout(pingResults);
    pr->setContentsMargins(2, 2, 2, 2);
    auto *info = new QHBoxLayout;
    info->addWidget(new QLabel(QStringLiteral("Receive Timeout:  1000 ms"), pingResults));
    info->addStretch(1);
    info->addWidget(new QLabel(QStringLiteral("Interval: 300 ms"), pingResults));
    pr->addLayout(info);
    // The chart is made once the window has shown (buildProcessGraph).
    m_processGraphSlot = new QVBoxLayout;
    // The chart slot and the ping grid both have stretch 1, so they split the page's spare height
    // evenly.
    pr->addLayout(m_processGraphSlot, 1);
    pr->addWidget(PaneHeader(QStringLiteral("Ping Results"), pingResults));
    PingDBGrid = grid("PingDBGrid", pingResults);
    // The ping grid is read-only. The address grid below keeps the view's default edit triggers.
    PingDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pr->addWidget(PingDBGrid, 1);
    ResultsPageControl->addTab(pingResults, QStringLiteral("Ping Results"));

    // Page 1: counters, bar chart and the standard ping pane.
    auto *pingChartPage = new QWidget;
    auto *pc = new QVBoxLayout(pingChartPage);
    pc->setContentsMargins(2, 2, 2, 2);
    auto *counters = new QHBoxLayout;
    // Adds a caption and a value label to the counters row and returns the value label so it can
    // be updated later. It captures by reference, which holds because it is used only inside this
    // function.
    const auto counter = [&](const QString &caption, const char *name, const QString &value) {
        counters->addWidget(new QLabel(caption, pingChartPage));
        auto *l = new QLabel(value, pingChartPage);
        l->setObjectName(QLatin1String(name));
        counters->addWidget(l);
        counters->addSpacing(12);
        return l;
    };
    SentLabel = counter(QStringLiteral("Sent: "), "SentLabel", QStringLiteral("0"));
    ReceivedLabel = counter(QStringLiteral("Received: "), "ReceivedLabel", QStringLiteral("0"));
    LostLabel = counter(QStringLiteral("Lost: "), "LostLabel", QStringLiteral("0%"));
    counters->addStretch(1);
    pc->addLayout(counters);
    // The chart is made when the page is first shown (buildPingChart).
    m_pingChartSlot = new QVBoxLayout;
    pc->addLayout(m_pingChartSlot, 1);
    AddressPingMemo = pane("AddressPingMemo", pingChartPage);
    AddressPingMemo->setLineWrapMode(QTextEdit::NoWrap);
    AddressPingMemo->SetLiveOutput(true);
    pc->addWidget(AddressPingMemo, 1);
    ResultsPageControl->addTab(pingChartPage, QStringLiteral("Ping Chart"));

    // Page 2: the web sheet; the embedded browser comes with the map pages.
    auto *web = new QWidget;
    auto *wl = new QVBoxLayout(web);
    wl->setContentsMargins(2, 2, 2, 2);
    auto *mapId = new QHBoxLayout;
    mapId->addWidget(new QLabel(QStringLiteral("Google Map ID: "), web));
    GoogleMapIDLabel = new QLabel(QStringLiteral("N/A"), web);
    GoogleMapIDLabel->setObjectName(QStringLiteral("GoogleMapIDLabel"));
    mapId->addWidget(GoogleMapIDLabel);
    mapId->addStretch(1);
    wl->addLayout(mapId);
    // The browser engine is loaded the first time this page is shown.
    WebBrowser = new TWebBrowser(web);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // Sets DownloadPage on every completed document, whether or not the load succeeded.
    connect(WebBrowser, &TWebBrowser::DocumentComplete, this, [this] { DownloadPage = true; });
    wl->addWidget(WebBrowser, 1);
    ResultsPageControl->addTab(web, QStringLiteral("Web Sheet"));
    // Showing the web sheet puts the address table on its map.
    connect(ResultsPageControl, &QTabWidget::currentChanged, this, [this, web, pingChartPage](int index) {
        if (ResultsPageControl->widget(index) == web)
            ResultsGeolocationActionExecute();
        else if (ResultsPageControl->widget(index) == pingChartPage)
            buildPingChart();
    });

    AddressPageControl = new QTabWidget(splitter);
    AddressPageControl->setObjectName(QStringLiteral("AddressPageControl"));

    auto *process = new QWidget;
    auto *pl = new QVBoxLayout(process);
    pl->setContentsMargins(2, 2, 2, 2);
    auto *debugBox = new QWidget(process);
    // The debug pane is held at 160 px, so the address grid below gets the rest of the page's
    // height.
    debugBox->setFixedHeight(160);
    auto *dl = new QVBoxLayout(debugBox);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    dl->addWidget(PaneHeader(QStringLiteral("Debug Information"), debugBox));
    DebugMemo = pane("DebugMemo", debugBox);
    DebugMemo->SetLiveOutput(true);
    dl->addWidget(DebugMemo, 1);
    pl->addWidget(debugBox);
    pl->addWidget(PaneHeader(QStringLiteral("Debug Information"), process));
    AddressDBGrid = grid("AddressDBGrid", process);
    pl->addWidget(AddressDBGrid, 1);
    AddressPageControl->addTab(process, QStringLiteral("Process Information"));

    auto *list = new QWidget;
    auto *ll = new QVBoxLayout(list);
    ll->setContentsMargins(2, 2, 2, 2);
    ll->addWidget(new QLabel(QStringLiteral("URL or IP addresses"), list));
    AddressesMemo = pane("AddressesMemo", list);
    ll->addWidget(AddressesMemo, 1);
    // Made directly rather than through pane, so it has no context menu and does not update
    // m_editingPane. It is never shown.
    TempMemo = new TRichTextPane(list);
    TempMemo->setObjectName(QStringLiteral("TempMemo"));
    TempMemo->hide();
    AddressPageControl->addTab(list, QStringLiteral("List of Addresses "));

    // Only the right-hand tabs grow with the window. The starting widths, 400 + 484 = 884, equal
    // the first width the constructor's resize compares against 900.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({400, 484});
    return splitter;
}

QWidget *TMainMenuForm::buildStatusBar()
{
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto *row = new QHBoxLayout(BottomPanel);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(new QLabel(QStringLiteral("Ping results:"), BottomPanel));
    RemaningLabel = new QLabel(QStringLiteral("0"), BottomPanel);
    RemaningLabel->setObjectName(QStringLiteral("RemaningLabel"));
    row->addWidget(RemaningLabel);
    row->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("Process status"), BottomPanel));
    PingProgressBar = new QProgressBar(BottomPanel);
    PingProgressBar->setObjectName(QStringLiteral("PingProgressBar"));
    // The progress bar works in percent, from 0 to 100, and starts empty.
    PingProgressBar->setRange(0, 100);
    PingProgressBar->setValue(0);
    PingProgressBar->setTextVisible(true);
    PingProgressBar->setFixedWidth(200);
    row->addWidget(PingProgressBar);
    return BottomPanel;
}

// Builds the round-trip chart once and puts its view in the slot kept on the first results page.
// Later calls return at once.
void TMainMenuForm::buildProcessGraph()
{
    if (m_tripChart)
        return;
    m_tripChart = MakeChart(&TChartFactories::RoundTrip);
    m_processGraphSlot->addWidget(m_tripChart->View());
}

// Builds the ping bar chart once and puts its view in the ping chart page's slot. Repeated tab
// switches therefore add no second chart.
void TMainMenuForm::buildPingChart()
{
    if (m_pingChart)
        return;
    m_pingChart = MakeChart(&TChartFactories::PingBars);
    m_pingChartSlot->addWidget(m_pingChart->View());
}

