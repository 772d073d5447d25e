#include "app/MainMenuUnit.h"

#include "app/BackgroundWorker.h"
#include "data/FileManagerUnit.h"
#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "geo/WebBrowser.h"
#include "geo/WebSheet.h"
#include "ping/Orvik_Ping.h"
#include "ping/QueuedStatusPingSink.h"
#include "platform/Connectivity.h"
#include "settings/PingSettings.h"
#include "settings/ServiceSettings.h"
#include "settings/PingSystemSettingsUnit.h"
#include "support/IndicatorLamp.h"
#include "support/ModalForm.h"
#include "support/Orvik_Edit.h"
#include "support/Orvik_File.h"
#include "support/Orvik_Net.h"
#include "report/RtfWriter.h"
#include "support/RichTextPane.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

TMainMenuForm *MainMenuForm = nullptr;

namespace {

const QString CatPing = QStringLiteral("[ ORVIK PING ]");
const QString CatFiles = QStringLiteral("[ ORVIK FILES ]");
const QString CatModules = QStringLiteral("[ MODULES ]");
const QString CatEdit = QStringLiteral("[ EDIT ]");
const QString CatHelp = QStringLiteral("[ HELP ]");

const QColor Background(62, 62, 62);
const QColor PanelText(160, 160, 164);

QLabel *header(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("HeaderLabel"));
    label->setStyleSheet(QStringLiteral("QLabel { background: #2e2e2e; color: #c8c8c8; padding: 3px; font-weight: bold; }"));
    return label;
}

QChart *darkChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundBrush(Background);
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    return chart;
}

// Runs one of the standard edit commands on a line edit or a text pane.
void editCommand(QWidget *w, const QByteArray &name)
{
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        if (name == "EditUndo") line->undo();
        else if (name == "EditCut") line->cut();
        else if (name == "EditCopy") line->copy();
        else if (name == "EditPaste") line->paste();
        else if (name == "EditDelete") line->del();
        else if (name == "EditSelectAll") line->selectAll();
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        if (name == "EditUndo") text->undo();
        else if (name == "EditCut") text->cut();
        else if (name == "EditCopy") text->copy();
        else if (name == "EditPaste") text->paste();
        else if (name == "EditDelete") text->textCursor().removeSelectedText();
        else if (name == "EditSelectAll") text->selectAll();
    }
}

// Shows a result table in a grid, keeping the model's hidden columns hidden.
void bindGrid(QTableView *grid, TResultTableModel *model)
{
    grid->setModel(model);
    const auto hide = [grid, model] {
        for (int c = 0; c < model->columnCount(); ++c)
            grid->setColumnHidden(c, model->IsColumnHidden(c));
    };
    hide();
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, hide);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, hide);
}

} // namespace

TMainMenuForm::TMainMenuForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainMenuForm"));
    setWindowTitle(QStringLiteral("Tavi-I"));

    // Creation step: the fields above and the shared text colours.
    Orvik_Net::ResultsFontColor = TColor(160, 160, 164);
    Orvik_Net::DebugFontColor = TColor(160, 160, 164);
    Orvik_Edit::InfoFontColor = TColor(160, 160, 164);
    Orvik_Net::ErrorFontColor = TColor(255, 0, 0);
    Orvik_Edit::TimeOutFontColor = TColor(190, 153, 3);

    QFont f(QStringLiteral("Tahoma"), 8);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Background);
    pal.setColor(QPalette::WindowText, PanelText);
    setPalette(pal);

    buildActions();
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolBar());
    layout->addWidget(buildAddressBars());
    layout->addWidget(buildWorkArea(), 1);
    layout->addWidget(buildStatusBar());
    setCentralWidget(central);

    PingTimer = new QTimer(this);
    PingTimer->setObjectName(QStringLiteral("PingTimer"));
    PingTimer->setInterval(300);
    // Precise, so that monitoring pings start no less than 300 ms apart.
    PingTimer->setTimerType(Qt::PreciseTimer);
    connect(PingTimer, &QTimer::timeout, this, &TMainMenuForm::PingTimerTimer);
    ConnectTimer = new QTimer(this);
    ConnectTimer->setObjectName(QStringLiteral("ConnectTimer"));
    ConnectTimer->setInterval(300);
    connect(ConnectTimer, &QTimer::timeout, this, &TMainMenuForm::ConnectTimerTimer);
    ConnectTimer->start();
    ProcessTimer = new QTimer(this);
    ProcessTimer->setObjectName(QStringLiteral("ProcessTimer"));
    ProcessTimer->setInterval(300);

    m_worker = new TBackgroundWorker(this);
    Ask = [this](QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, windowTitle(), text, buttons, this);
        return QMessageBox::StandardButton(box.exec());
    };
    ShowMessage = [this](QMessageBox::Icon icon, const QString &text) {
        // Not modal: monitoring goes on behind the notice.
        auto *box = new QMessageBox(icon, windowTitle(), text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };

    setMinimumSize(900, 620);
    resize(qMax(884, 900), qMax(561 + menuBar()->sizeHint().height(), 620));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QAction *TMainMenuForm::makeAction(const char *name, const QString &text, const QString &category,
                                   const QKeySequence &key, bool built)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty("category", category);
    a->setShortcut(key);
    // Actions whose behaviour is not there yet are shown with their keys but disabled.
    a->setEnabled(built);
    return a;
}

QAction *TMainMenuForm::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TMainMenuForm::buildActions()
{
    using K = QKeySequence;
    const auto ctrlAlt = [](Qt::Key k) { return K(Qt::CTRL | Qt::ALT | k); };

    const auto built = [this](const char *name, const QString &text, const QString &category, const K &key,
                              void (TMainMenuForm::*slot)()) {
        QAction *a = makeAction(name, text, category, key, true);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    built("AddressMonitoringAction", QStringLiteral("\u0410ddress monitoring ..."), CatPing, K(Qt::Key_F9), &TMainMenuForm::AddressMonitoringActionExecute);
    built("PingAction", QStringLiteral("Ping ..."), CatPing, K(Qt::ALT | Qt::Key_P), &TMainMenuForm::PingActionExecute);
    built("StandardPingAction", QStringLiteral("Ping address ..."), CatPing, K(Qt::Key_F10), &TMainMenuForm::StandardPingActionExecute);
    built("AddressesListPingAction", QStringLiteral("Address list ping ... "), CatPing, ctrlAlt(Qt::Key_R), &TMainMenuForm::AddressesListPingActionExecute);
    built("ResultsGeolocationAction", QStringLiteral("Address geolocation ..."), CatPing, K(Qt::ALT | Qt::Key_G), &TMainMenuForm::ResultsGeolocationActionExecute);
    built("NewPingAction", QStringLiteral("Refresh"), CatPing, K(), &TMainMenuForm::NewPingActionExecute);
    built("LoadAddressesListAction", QStringLiteral("Load addresses list ..."), CatFiles, ctrlAlt(Qt::Key_L), &TMainMenuForm::LoadAddressesListActionExecute);
    built("PreviewAddressesAction", QStringLiteral("Preview address ... "), CatPing, K(Qt::ALT | Qt::Key_V), &TMainMenuForm::PreviewAddressesActionExecute);
    built("LoadResultsAddressesAction", QStringLiteral("Load ping results ..."), CatFiles, K(Qt::CTRL | Qt::Key_L), &TMainMenuForm::LoadResultsAddressesActionExecute);
    makeAction("TraceAddressAction", QStringLiteral("Tracert address ... "), CatModules, ctrlAlt(Qt::Key_T), false);
    makeAction("NetControlExecuteAction", QStringLiteral("Traphic scaner ... "), CatModules, ctrlAlt(Qt::Key_N), false);
    built("SaveResultsAction", QStringLiteral("Save ping results ... "), CatFiles, K(Qt::CTRL | Qt::Key_S), &TMainMenuForm::SaveResultsActionExecute);
    built("SystemSettingsAction", QStringLiteral("System settings ..."), CatModules, ctrlAlt(Qt::Key_S), &TMainMenuForm::SystemSettingsActionExecute);
    makeAction("PortScanerAction", QStringLiteral("TCP port scaner ... "), CatModules, ctrlAlt(Qt::Key_P), false);
    built("SaveTextAction", QStringLiteral("Save resultas ... "), CatFiles, ctrlAlt(Qt::Key_S), &TMainMenuForm::SaveTextActionExecute);
    // "Refresh ..." does what the "Refresh" button does.
    built("RefreshAction", QStringLiteral("Refresh ..."), CatFiles, K(Qt::Key_F5), &TMainMenuForm::NewPingActionExecute);
    // Opens the report window once reports exist.
    makeAction("CreateReportAction", QStringLiteral("Create report ... "), CatFiles, K(Qt::CTRL | Qt::Key_P), false);
    built("CloseApplicationAction", QStringLiteral("Close application ..."), CatFiles, K(Qt::ALT | Qt::Key_X), &TMainMenuForm::CloseApplicationActionExecute);
    built("ProcessAction", QStringLiteral("Process"), CatPing, ctrlAlt(Qt::Key_P), &TMainMenuForm::ProcessActionExecute);
    built("StopProcessAction", QStringLiteral("Stop"), CatPing, K(Qt::Key_Escape), &TMainMenuForm::StopProcessActionExecute);
    makeAction("AddressInfoAction", QStringLiteral("Address information ... "), CatPing, K(Qt::ALT | Qt::Key_Insert), false);
    makeAction("NetControlAction", QStringLiteral("Net control"), CatModules, K(), false);
    const struct { const char *name; const char *text; K key; } edits[] = {
        {"EditUndo", "&Undo ... ", K(Qt::CTRL | Qt::Key_Z)},
        {"EditCut", "Cu&t ... ", K(Qt::CTRL | Qt::Key_X)},
        {"EditCopy", "&Copy ... ", K(Qt::CTRL | Qt::Key_C)},
        {"EditPaste", "&Paste ... ", K(Qt::CTRL | Qt::Key_V)},
        {"EditDelete", "&Delete ... ", K(Qt::Key_Delete)},
        {"EditSelectAll", "Select &All ... ", K(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto &e : edits) {
        QAction *a = makeAction(e.name, QString::fromLatin1(e.text), CatEdit, e.key, true);
        const QByteArray name(e.name);
        connect(a, &QAction::triggered, this, [this, name] { editCommand(focusWidget(), name); });
    }
    makeAction("HelpInformationAction", QStringLiteral("Help information ... "), CatHelp, K(Qt::Key_F1), false);
    makeAction("CheckForUpdatesAction", QStringLiteral("Check for updates ... "), CatHelp, K(Qt::Key_F2), false);
    makeAction("ContactUsAction", QStringLiteral("Contact us ... "), CatHelp, K(Qt::Key_F3), false);
    makeAction("AboutOrvikAction", QStringLiteral("About Zud Ivoravu ... "), CatHelp, K(Qt::Key_F4), false);
    built("ScanIntervalAction", QStringLiteral("Scan interval"), CatPing, K(), &TMainMenuForm::ScanIntervalActionExecute);
    makeAction("NetworkCalculatorAction", QStringLiteral("Network calculator ..."), CatModules, ctrlAlt(Qt::Key_C), false);
    makeAction("NetConsoleAction", QStringLiteral("Cmd monitor ... "), CatModules, ctrlAlt(Qt::Key_D), false);

    // Actions without a main-menu entry reach their keys through the window.
    // SaveTextAction and ProcessAction share their keys with menu actions; the
    // menu wins, so they are reached only through the pane menu and the
    // "Process" button.
    for (const char *name : {"PingAction", "NewPingAction", "StopProcessAction", "NetControlAction", "ScanIntervalAction"})
        addAction(action(name));
}

void TMainMenuForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("PingMenu"));

    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->addAction(action("LoadAddressesListAction"));
    file->addSeparator();
    file->addAction(action("LoadResultsAddressesAction"));
    file->addAction(action("SaveResultsAction"));
    file->addSeparator();
    file->addAction(action("RefreshAction"));
    file->addSeparator();
    file->addAction(action("CreateReportAction"));
    file->addSeparator();
    file->addAction(action("CloseApplicationAction"));

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->addAction(action("EditUndo"));
    edit->addSeparator();
    for (const char *name : {"EditCut", "EditCopy", "EditPaste", "EditDelete"})
        edit->addAction(action(name));
    edit->addSeparator();
    edit->addAction(action("EditSelectAll"));

    QMenu *view = bar->addMenu(QStringLiteral("View"));
    const auto check = [this](QMenu *menu, const char *name, const QString &text, bool checked) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setChecked(checked);
        return a;
    };
    QMenu *results = view->addMenu(QStringLiteral("Ping results"));
    check(results, "GraphView", QStringLiteral("Graph "), true);
    check(results, "ClearGraph", QStringLiteral("Clear graph"), false);
    results->addSeparator();
    check(results, "CurrentDateView", QStringLiteral("Current date"), true);
    check(results, "CurrentTimeView", QStringLiteral("Current time"), true);
    results->addSeparator();
    check(results, "SystemInformationView", QStringLiteral("System information"), true);
    check(results, "DNSInformationView", QStringLiteral("DNS information"), true);
    results->addSeparator();
    check(results, "ViewIPAddress", QStringLiteral("View IP address"), true);
    view->addSeparator();
    QAction *controlPanel = check(view, "ControlPanelView", QStringLiteral("Control panel"), true);
    QAction *statusBar = check(view, "StatusBarView", QStringLiteral("Status bar"), true);
    view->addSeparator();
    check(view, "OrvikStandardInformationView", QStringLiteral("Orvik Standard Information [ORVIKSI]"), false);
    connect(controlPanel, &QAction::toggled, this, [this](bool on) { RzPanel16->setVisible(on); });
    connect(statusBar, &QAction::toggled, this, [this](bool on) { BottomPanel->setVisible(on); });

    QMenu *analyze = bar->addMenu(QStringLiteral("Analuze"));
    AddressRange = analyze->addAction(QStringLiteral("Address range [ OFF ] ... "));
    AddressRange->setObjectName(QStringLiteral("AddressRange"));
    AddressRange->setShortcut(QKeySequence(Qt::Key_F8));
    connect(AddressRange, &QAction::triggered, this, &TMainMenuForm::AddressRangeClick);
    analyze->addSeparator();
    analyze->addAction(action("AddressMonitoringAction"));
    analyze->addAction(action("StandardPingAction"));
    analyze->addSeparator();
    analyze->addAction(action("AddressInfoAction"));
    analyze->addAction(action("AddressesListPingAction"));
    analyze->addSeparator();
    analyze->addAction(action("PreviewAddressesAction"));
    analyze->addAction(action("ResultsGeolocationAction"));
    analyze->addSeparator();

    QMenu *tools = bar->addMenu(QStringLiteral("Tools"));
    tools->addAction(action("TraceAddressAction"));
    tools->addSeparator();
    tools->addAction(action("NetworkCalculatorAction"));
    tools->addAction(action("NetConsoleAction"));
    tools->addSeparator();
    tools->addAction(action("NetControlExecuteAction"));
    tools->addAction(action("PortScanerAction"));
    tools->addSeparator();
    tools->addAction(action("SystemSettingsAction"));

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(action("HelpInformationAction"));
    help->addSeparator();
    help->addAction(action("CheckForUpdatesAction"));
    help->addAction(action("ContactUsAction"));
    help->addSeparator();
    help->addAction(action("AboutOrvikAction"));

    DebugPopupMenu = new QMenu(this);
    DebugPopupMenu->setObjectName(QStringLiteral("DebugPopupMenu"));
    DebugPopupMenu->addAction(action("SaveTextAction"));
    DebugPopupMenu->addSeparator();
    DebugPopupMenu->addAction(action("EditUndo"));
    DebugPopupMenu->addSeparator();
    for (const char *name : {"EditCut", "EditCopy", "EditPaste", "EditDelete"})
        DebugPopupMenu->addAction(action(name));
    DebugPopupMenu->addSeparator();
    DebugPopupMenu->addAction(action("EditSelectAll"));
}

QWidget *TMainMenuForm::buildToolBar()
{
    RzPanel16 = new QWidget(this);
    RzPanel16->setObjectName(QStringLiteral("RzPanel16"));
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
                               QStyle::StandardPixmap icon, const char *actionName, bool small) {
        auto *b = new QToolButton(RzPanel16);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        if (small) {
            b->setFixedSize(30, 28);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            b->setFixedSize(52, 58);
            b->setIconSize(QSize(24, 24));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        if (QAction *a = actionName ? action(actionName) : nullptr) {
            b->setEnabled(a->isEnabled());
            connect(b, &QToolButton::clicked, a, &QAction::trigger);
            connect(a, &QAction::enabledChanged, b, &QToolButton::setEnabled);
        } else {
            b->setEnabled(false);
        }
        return b;
    };
    const auto pair = [this, row](QToolButton *upper, QToolButton *lower) {
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(upper);
        col->addWidget(lower);
        row->addLayout(col);
    };

    row->addWidget(button("LoadPackageButton", QStringLiteral("Load"), QString(), QStyle::SP_DialogOpenButton, "LoadResultsAddressesAction", false));
    row->addWidget(button("SaveMessageButton", QStringLiteral("Save"), QString(), QStyle::SP_DialogSaveButton, "SaveResultsAction", false));
    // Opens the report window once reports exist.
    row->addWidget(button("RzBmpButton1", QStringLiteral("Report"), QString(), QStyle::SP_FileDialogDetailedView, nullptr, false));
    row->addSpacing(8);
    pair(button("RzBmpButton3", QString(), QString(), QStyle::SP_FileDialogListView, "AddressesListPingAction", true),
         button("RzBmpButton8", QString(), QString(), QStyle::SP_MediaPlay, "StandardPingAction", true));
    pair(button("RzBmpButton2", QString(), QStringLiteral("Process report ..."), QStyle::SP_FileDialogInfoView, nullptr, true),
         button("TraceRootButton", QString(), QStringLiteral("Tracert ... "), QStyle::SP_ArrowRight, "TraceAddressAction", true));
    pair(button("RzBmpButton5", QString(), QStringLiteral("Data case ..."), QStyle::SP_FileDialogContentsView, nullptr, true),
         button("PostponedStartButton", QString(), QString(), QStyle::SP_ComputerIcon, "PreviewAddressesAction", true));
    pair(button("RzBmpButton9", QString(), QStringLiteral("Net calculator ... "), QStyle::SP_DesktopIcon, "NetworkCalculatorAction", true),
         button("RzBmpButton4", QString(), QString(), QStyle::SP_DriveNetIcon, "NetControlExecuteAction", true));
    pair(button("RzBmpButton6", QString(), QStringLiteral("Cmd monitoring ... "), QStyle::SP_TitleBarMenuButton, "NetConsoleAction", true),
         button("NetControlToolsButton", QString(), QString(), QStyle::SP_DriveHDIcon, "PortScanerAction", true));
    row->addSpacing(8);
    row->addWidget(button("PackageButton", QStringLiteral("Refresh"), QString(), QStyle::SP_BrowserReload, "NewPingAction", false));
    row->addWidget(button("RzBmpButton7", QStringLiteral("Process"), QString(), QStyle::SP_MediaSeekForward, "ProcessAction", false));
    row->addWidget(button("DeleteButton", QStringLiteral("Stop"), QString(), QStyle::SP_BrowserStop, "StopProcessAction", false));
    row->addStretch(1);

    auto *indicators = new QWidget(RzPanel16);
    indicators->setObjectName(QStringLiteral("IndicatorPanel"));
    auto *lamps = new QHBoxLayout(indicators);
    lamps->setContentsMargins(0, 0, 0, 0);
    ConnectIndicator = new TIndicatorLamp(QStringLiteral("Connect"), indicators);
    ConnectIndicator->setObjectName(QStringLiteral("ConnectIndicator"));
    ProcessIndicator = new TIndicatorLamp(QStringLiteral("Process"), indicators);
    ProcessIndicator->setObjectName(QStringLiteral("ProcessIndicator"));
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
    StartPingButton = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QString(), PingAddressPanel);
    StartPingButton->setObjectName(QStringLiteral("StartPingButton"));
    StopPingButton = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), QString(), PingAddressPanel);
    StopPingButton->setObjectName(QStringLiteral("StopPingButton"));
    StopPingButton->hide();
    QAction *monitoring = action("AddressMonitoringAction");
    for (QPushButton *b : {StartPingButton, StopPingButton}) {
        b->setEnabled(monitoring->isEnabled());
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

    const auto pane = [this](const char *name, QWidget *parent) {
        auto *memo = new TRichTextPane(parent);
        memo->setObjectName(QLatin1String(name));
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this, [this, memo](const QPoint &pos) {
            memo->setFocus(Qt::PopupFocusReason);
            DebugPopupMenu->exec(memo->mapToGlobal(pos));
        });
        connect(memo, &TRichTextPane::focused, this, [](TRichTextPane *p) { Orvik_Edit::SelectedEditingMemo = p; });
        return memo;
    };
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
    QChart *trip = darkChart(QStringLiteral("Result Trip Time [ms]"));
    ProcessSeries = new QLineSeries;
    trip->addSeries(ProcessSeries);
    ProcessAxisX = new QValueAxis;
    ProcessAxisX->setTitleText(QStringLiteral("Ping No"));
    ProcessAxisX->setRange(0, 60);
    ProcessAxisX->setLabelFormat(QStringLiteral("%d"));
    ProcessAxisY = new QValueAxis;
    ProcessAxisY->setLabelFormat(QStringLiteral("%d"));
    ProcessAxisY->setRange(0, 100);
    trip->addAxis(ProcessAxisX, Qt::AlignBottom);
    trip->addAxis(ProcessAxisY, Qt::AlignLeft);
    ProcessSeries->attachAxis(ProcessAxisX);
    ProcessSeries->attachAxis(ProcessAxisY);
    ProcessGraph = new QChartView(trip, pingResults);
    ProcessGraph->setObjectName(QStringLiteral("ProcessGraph"));
    ProcessGraph->setRenderHint(QPainter::Antialiasing);
    ProcessGraph->setMinimumHeight(180);
    pr->addWidget(ProcessGraph, 1);
    pr->addWidget(header(QStringLiteral("Ping Results"), pingResults));
    PingDBGrid = grid("PingDBGrid", pingResults);
    PingDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pr->addWidget(PingDBGrid, 1);
    ResultsPageControl->addTab(pingResults, QStringLiteral("Ping Results"));

    // Page 1: counters, bar chart and the standard ping pane.
    auto *pingChartPage = new QWidget;
    auto *pc = new QVBoxLayout(pingChartPage);
    pc->setContentsMargins(2, 2, 2, 2);
    auto *counters = new QHBoxLayout;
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
    QChart *bars = darkChart(QStringLiteral("Result Trip Time [ms] "));
    PingChartSeries = new QBarSeries;
    bars->addSeries(PingChartSeries);
    // One bar set; each bar is labelled with its ping's number.
    auto *barsX = new QBarCategoryAxis;
    barsX->setTitleText(QStringLiteral("Pings"));
    bars->addAxis(barsX, Qt::AlignBottom);
    PingChartSeries->attachAxis(barsX);
    auto *barsY = new QValueAxis;
    barsY->setLabelFormat(QStringLiteral("%d"));
    barsY->setRange(0, 10);
    barsY->setTickCount(6);
    bars->addAxis(barsY, Qt::AlignLeft);
    PingChartSeries->attachAxis(barsY);
    bars->legend()->setVisible(false);
    PingChart = new QChartView(bars, pingChartPage);
    PingChart->setObjectName(QStringLiteral("PingChart"));
    PingChart->setMinimumHeight(180);
    pc->addWidget(PingChart, 1);
    AddressPingMemo = pane("AddressPingMemo", pingChartPage);
    AddressPingMemo->setLineWrapMode(QTextEdit::NoWrap);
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
    connect(WebBrowser, &TWebBrowser::DocumentComplete, this, [this] { DownloadPage = true; });
    wl->addWidget(WebBrowser, 1);
    ResultsPageControl->addTab(web, QStringLiteral("Web Sheet"));
    // Showing the web sheet puts the address table on its map.
    connect(ResultsPageControl, &QTabWidget::currentChanged, this, [this, web](int index) {
        if (ResultsPageControl->widget(index) == web)
            ResultsGeolocationActionExecute();
    });

    AddressPageControl = new QTabWidget(splitter);
    AddressPageControl->setObjectName(QStringLiteral("AddressPageControl"));

    auto *process = new QWidget;
    auto *pl = new QVBoxLayout(process);
    pl->setContentsMargins(2, 2, 2, 2);
    auto *debugBox = new QWidget(process);
    debugBox->setFixedHeight(160);
    auto *dl = new QVBoxLayout(debugBox);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    dl->addWidget(header(QStringLiteral("Debug Information"), debugBox));
    DebugMemo = pane("DebugMemo", debugBox);
    dl->addWidget(DebugMemo, 1);
    pl->addWidget(debugBox);
    pl->addWidget(header(QStringLiteral("Debug Information"), process));
    AddressDBGrid = grid("AddressDBGrid", process);
    pl->addWidget(AddressDBGrid, 1);
    AddressPageControl->addTab(process, QStringLiteral("Process Information"));

    auto *list = new QWidget;
    auto *ll = new QVBoxLayout(list);
    ll->setContentsMargins(2, 2, 2, 2);
    ll->addWidget(new QLabel(QStringLiteral("URL or IP addresses"), list));
    AddressesMemo = pane("AddressesMemo", list);
    ll->addWidget(AddressesMemo, 1);
    TempMemo = new TRichTextPane(list);
    TempMemo->setObjectName(QStringLiteral("TempMemo"));
    TempMemo->hide();
    AddressPageControl->addTab(list, QStringLiteral("List of Addresses "));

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
    PingProgressBar->setRange(0, 100);
    PingProgressBar->setValue(0);
    PingProgressBar->setTextVisible(true);
    PingProgressBar->setFixedWidth(200);
    row->addWidget(PingProgressBar);
    return BottomPanel;
}

void TMainMenuForm::ConnectTimerTimer()
{
    ConnectIndicator->setLit(Platform::isConnected());
}

void TMainMenuForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainMenuForm::FormShow()
{
    WebPageInfo = false;
    ConnectTimerTimer();

    // First start: make the system folder and write the standard settings.
    // A folder that cannot be written is reported once; the program goes on
    // with the standard and built-in values.
    bool reported = false;
    const QString folder = PingSettingsFolder();
    if (!QFileInfo(folder).isDir()) {
        const bool created = Orvik_File::CreateNewFolder(folder);
        SystemSettings->SetStandardSettingsActionExecute();
        const bool saved = created && SystemSettings->SavePingSettingsActionExecute();
        if (!saved) {
            QString why;
            if (folder.isEmpty())
                why = QStringLiteral("the configuration folder %1 cannot be created")
                          .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
            else if (!created)
                why = QStringLiteral("the folder %1 could not be created").arg(folder);
            else
                why = SystemSettings->LastSaveError();
            DebugMemo->AddLine(QStringLiteral("The ping settings could not be stored (%1); "
                                              "the standard settings are in use.").arg(why),
                               Orvik_Net::ErrorFontColor);
            reported = true;
        }
    }
    SystemSettings->LoadPingSettingsActionExecute();

    QString serviceError;
    if (!CreateServiceSettingsIfMissing(QString(), &serviceError) && !reported)
        DebugMemo->AddLine(QStringLiteral("The service settings could not be stored (%1); "
                                          "the built-in values are in use.").arg(serviceError),
                           Orvik_Net::ErrorFontColor);
    PingDataModule->CreateDataSets();
    TraceDataModule->CreateDataSets();
    bindGrid(PingDBGrid, PingDataModule->PingDataSource->Model());
    bindGrid(AddressDBGrid, PingDataModule->AddressDataSource->Model());

    AddressEdit->setFocus();
}

void TMainMenuForm::SystemSettingsActionExecute()
{
    if (SystemSettings->Execute())
        TakeOverPingSettings();
}

void TMainMenuForm::TakeOverPingSettings()
{
    Orvik_Net::ResultsFontColor = SystemSettings->PingResultsColor->SelectedColor();
    Orvik_Net::DebugFontColor = SystemSettings->PingDebugColor->SelectedColor();
    Orvik_Edit::InfoFontColor = SystemSettings->PingInfoColor->SelectedColor();
    Orvik_Edit::TimeOutFontColor = SystemSettings->PingTimeoutColor->SelectedColor();
    Orvik_Net::ErrorFontColor = SystemSettings->PingErrorColor->SelectedColor();

    const auto number = [](const QLineEdit *edit, qint32 fallback) {
        bool ok = false;
        const qint32 v = edit->text().trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    PingTimeOut = number(SystemSettings->PingTimeOut, 1000);
    PingPacketSize = number(SystemSettings->PingBufferSize, 32);
    Retries_No = number(SystemSettings->PingRetries, 4);
    Ping_No = number(SystemSettings->PingNo, 100);
}

void TMainMenuForm::CloseApplicationActionExecute()
{
    close();
}

TMainMenuForm::~TMainMenuForm()
{
    // Results that are still out go nowhere.
    m_worker->Cancel();
    // The status-record ping posts to this window: it must end first. It
    // stops before its next request, so this waits for one request at most.
    if (m_statusThread) {
        m_statusStop = true;
        m_statusThread->wait();
    }
}

void TMainMenuForm::closeEvent(QCloseEvent *event)
{
    // Closing ends every run at once, without a summary.
    PingTimer->stop();
    ProcessTimer->stop();
    m_worker->Cancel();
    m_statusStop = true;
    m_pingOut = false;
    m_state = TRunState::Idle;
    QMainWindow::closeEvent(event);
}

bool TMainMenuForm::isChecked(const char *name) const
{
    const QAction *a = findChild<QAction *>(QLatin1String(name));
    return a && a->isChecked();
}

TPingViewOptions TMainMenuForm::ViewOptions() const
{
    TPingViewOptions o;
    o.Detailed = isChecked("OrvikStandardInformationView");
    o.CurrentDate = isChecked("CurrentDateView");
    o.CurrentTime = isChecked("CurrentTimeView");
    o.SystemInformation = isChecked("SystemInformationView");
    o.DNSInformation = isChecked("DNSInformationView");
    o.ViewIPAddress = isChecked("ViewIPAddress");
    o.Graph = isChecked("GraphView");
    o.ClearGraph = isChecked("ClearGraph");
    return o;
}

// While a run goes on, the actions that would start another one (or pull
// the tables from under it) are off.
void TMainMenuForm::updateActions()
{
    const bool idle = m_state == TRunState::Idle;
    const bool monitoring = m_state == TRunState::Monitoring;
    action("AddressMonitoringAction")->setEnabled(idle || monitoring);
    action("StandardPingAction")->setEnabled(idle && !m_statusThread);
    action("PingAction")->setEnabled(idle || monitoring);
    for (const char *name : {"AddressesListPingAction", "ProcessAction", "ScanIntervalAction", "LoadResultsAddressesAction"})
        action(name)->setEnabled(idle);
    for (const char *name : {"NewPingAction", "RefreshAction", "LoadAddressesListAction"})
        action(name)->setEnabled(idle || monitoring);
}

void TMainMenuForm::showFirstPages()
{
    ResultsPageControl->setCurrentIndex(0);
    AddressPageControl->setCurrentIndex(0);
}

// ---- Output -------------------------------------------------------------

void TMainMenuForm::writePane(const TPaneLines &lines)
{
    for (const TPaneLine &line : lines) {
        DebugMemo->AddLine(line.Text, line.Color);
        // A new paragraph takes over the one before it, list included: bullet
        // lines join (or start) a list, other lines leave it.
        QTextCursor cursor(DebugMemo->document());
        cursor.movePosition(QTextCursor::End);
        const QTextBlock block = cursor.block();
        if (line.Bullet) {
            if (!block.textList()) {
                QTextListFormat list;
                list.setStyle(QTextListFormat::ListDisc);
                list.setIndent(1);
                cursor.createList(list);
            }
            QTextBlockFormat format;
            format.setRightMargin(10);
            cursor.mergeBlockFormat(format);
        } else if (QTextList *list = block.textList()) {
            list->remove(block);
            cursor.setBlockFormat(QTextBlockFormat());
        }
    }
}

void TMainMenuForm::fitChartHeight(double y)
{
    if (y <= ProcessAxisY->max())
        return;
    // Room above the highest point, in round steps.
    const double step = y < 100 ? 10 : y < 1000 ? 50 : 500;
    ProcessAxisY->setMax(std::ceil(y * 1.1 / step) * step);
}

void TMainMenuForm::addChartPoint(int rtt)
{
    const QPointF point = PingProcessGraph(PositionX, rtt, m_axis);
    ProcessSeries->append(point);
    ProcessAxisX->setRange(m_axis.Minimum, m_axis.Maximum);
    fitChartHeight(point.y());
    // Points that scrolled far out of sight are dropped, so a long
    // monitoring does not slow the chart down.
    if (ProcessSeries->count() > 2000) {
        int gone = 0;
        while (gone < ProcessSeries->count() && ProcessSeries->at(gone).x() < m_axis.Minimum - 1)
            ++gone;
        if (gone > 0)
            ProcessSeries->removePoints(0, gone);
    }
}

// Removing the points starts the chart over, axis included: new points
// begin at 0 again and would otherwise fall left of a scrolled axis.
void TMainMenuForm::clearChart()
{
    ProcessSeries->clear();
    m_axis = TScrollingAxis();
    ProcessAxisX->setRange(m_axis.Minimum, m_axis.Maximum);
    ProcessAxisY->setRange(0, 100);
}

void TMainMenuForm::rebuildChart()
{
    TResultTable *table = PingDataModule->PingDataSet;
    PositionX = 0;
    clearChart();
    QList<QPointF> points;
    points.reserve(table->RecordCount());
    double top = 0;
    table->First();
    while (!table->Eof()) {
        const QPointF p = PingProcessGraph(PositionX, int(table->AsInteger(QStringLiteral("ReplayTime"))), m_axis);
        points.append(p);
        top = qMax(top, p.y());
        table->Next();
    }
    table->First();
    ProcessSeries->replace(points);
    ProcessAxisX->setRange(m_axis.Minimum, m_axis.Maximum);
    fitChartHeight(top);
}

// ---- One ping -------------------------------------------------------------

void TMainMenuForm::OrvikPingAddress(const QString &address, std::function<void(bool)> next)
{
    const QDateTime started = QDateTime::currentDateTime();
    const TPingViewOptions o = ViewOptions();
    TPingRequest request;
    request.Address = address;
    request.TimeOut = quint32(SystemSettings->PingTimeOutValue);
    request.TTL = quint32(SystemSettings->PingTTLValue);
    request.NBSaut = SystemSettings->PingNBSautValue;
    request.Size = quint32(SystemSettings->PingBufferSizeValue);
    request.WantName = o.Detailed && o.DNSInformation;
    request.CurrentIPv4 = ResultIPv4;
    request.KnownIP = m_nameIp;
    request.KnownName = m_name;

    m_pingOut = true;
    emit PingStarted();
    const auto pinger = Pinger;
    m_worker->Run<TPingAnswer>([pinger, request] { return pinger(request); },
                               [this, started, next = std::move(next)](TPingAnswer answer) {
                                   m_pingOut = false;
                                   const bool recorded = applyPing(answer, started);
                                   next(recorded);
                               });
}

bool TMainMenuForm::applyPing(const TPingAnswer &answer, const QDateTime &started)
{
    BeginPing(started);
    if (answer.Failed) {
        // The pinger could not start: this ping records nothing.
        pingerFailed(answer.FailureMessage);
        return false;
    }
    TakeAnswer(answer);
    if (answer.HasName) {
        m_nameIp = answer.NameIP;
        m_name = answer.Name;
    }
    const TPingViewOptions o = ViewOptions();
    const QString dns = m_nameIp == ResultIPv4 ? m_name : QString();
    writePane(PingReport(*this, o, TPaneColors::Current(), PingDataModule->PingDataSet->RecordCount() + 1, dns));
    DebugMemo->ScrollToEnd();
    if (o.Graph)
        addChartPoint(ResultRTT);
    AddPingResultsToDatabase(*PingDataModule->PingDataSet, *this, o, QDateTime::currentDateTime());
    PingProgressBar->setValue(MonitoringPercent());
    RemaningLabel->setText(MonitoringProgressText());
    emit PingApplied();
    return true;
}

void TMainMenuForm::pingerFailed(const QString &message)
{
    // Once per run: monitoring keeps ticking, and the notice would come
    // again on every tick.
    if (m_failureShown)
        return;
    m_failureShown = true;
    if (ShowMessage)
        ShowMessage(QMessageBox::Critical, message);
}

void TMainMenuForm::singlePing()
{
    showFirstPages();
    const QString text = StripScheme(AddressEdit->text());
    if (WebPageInfo)
        DebugMemo->Clear();
    OrvikPingAddress(text, [this](bool) { WebPageInfo = false; });
}

void TMainMenuForm::PingActionExecute()
{
    if (m_pingOut || (m_state != TRunState::Idle && m_state != TRunState::Monitoring))
        return;
    // A ping of its own is a run of its own; during monitoring it is an
    // extra ping of that run.
    if (m_state == TRunState::Idle)
        m_failureShown = false;
    singlePing();
}

// ---- Monitoring -----------------------------------------------------------

void TMainMenuForm::AddressMonitoringActionExecute()
{
    showFirstPages();
    if (m_state == TRunState::Monitoring)
        stopMonitoring();
    else if (m_state == TRunState::Idle)
        startMonitoring();
}

void TMainMenuForm::startMonitoring()
{
    PingProgressBar->setValue(0);
    SendPackets = 0;
    ReceivedPackets = 0;
    ProcessIndicator->setLit(true);
    DebugMemo->Clear();
    if (isChecked("ClearGraph")) {
        PositionX = 0;
        clearChart();
    }
    StartPingButton->hide();
    StopPingButton->show();
    // The program scrolls the pane after each report.
    DebugMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DebugMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Ping_No = 1;
    ResetCounters();
    StartTime = PingTimeText(QDateTime::currentDateTime());
    m_failureShown = false;
    m_state = TRunState::Monitoring;
    updateActions();
    PingTimer->start();
}

void TMainMenuForm::PingTimerTimer()
{
    // One ping at a time: a tick that falls due while one is out is skipped.
    if (m_state != TRunState::Monitoring || m_pingOut)
        return;
    singlePing();
}

void TMainMenuForm::stopMonitoring()
{
    // The ping still out is dropped: the summary counts what came back.
    m_worker->Cancel();
    m_pingOut = false;
    ProcessIndicator->setLit(false);
    StartPingButton->show();
    StopPingButton->hide();
    PingTimer->stop();
    DebugMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DebugMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EndTime = PingTimeText(QDateTime::currentDateTime());
    m_state = TRunState::Summary;
    updateActions();
    writeMonitoringSummary([this] {
        RefreshAddressMap();
        PingProgressBar->setValue(0);
        m_state = TRunState::Idle;
        updateActions();
        emit RunFinished();
    });
}

void TMainMenuForm::writeMonitoringSummary(std::function<void()> next)
{
    ClassifyResult(*this);
    lookupName(ResultIPv4, [this, next = std::move(next)](const QString &dns) {
        writePane(MonitoringSummaryHead(*this, ViewOptions(), TPaneColors::Current(), QDate::currentDate(), dns));
        DebugMemo->ScrollToEnd();
        GetIPGeolocation([this, next, dns] {
            const TPingViewOptions o = ViewOptions();
            ComputeAverage();
            writePane(MonitoringSummaryTail(*this, o, TPaneColors::Current()));
            DebugMemo->ScrollToEnd();
            AddAddressToDatabase(*PingDataModule->AddressDataSet, *this, o, dns, MainMenuGeolocation::Fields(),
                                 QDateTime::currentDateTime());
            next();
        });
    });
}

void TMainMenuForm::lookupName(const QString &address, std::function<void(const QString &)> next)
{
    if (!address.isEmpty() && address == m_nameIp) {
        next(m_name);
        return;
    }
    const auto lookup = NameLookup;
    m_worker->Run<QString>([lookup, address] { return lookup(address); },
                           [this, address, next = std::move(next)](QString name) {
                               m_nameIp = address;
                               m_name = name;
                               next(name);
                           });
}

void TMainMenuForm::GetIPGeolocation(std::function<void()> next)
{
    MainMenuGeolocation::Clear();
    const auto request = GeolocationRequest;
    const QString address = ResultIPv4;
    m_worker->Run<std::any>([request, address] { return request(address); },
                            [this, next = std::move(next)](std::any answer) {
                                MainMenuGeolocation::Apply(answer);
                                writePane(ResultLines(MainMenuGeolocation::Lines(), TPaneColors::Current()));
                                DebugMemo->ScrollToEnd();
                                next();
                            });
}

void TMainMenuForm::RefreshAddressMap()
{
    ResultsGeolocationActionExecute();
}

void TMainMenuForm::ResultsGeolocationActionExecute()
{
    WebSheet::ResultsGeolocation(WebBrowser, *PingDataModule->AddressDataSet);
}

void TMainMenuForm::PreviewAddressesActionExecute()
{
    if (m_state != TRunState::Idle)
        return;
    ResultsPageControl->setCurrentIndex(2);
    AddressPageControl->setCurrentIndex(0);
    m_state = TRunState::Preview;
    updateActions();
    ProcessIndicator->setLit(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DebugMemo->Clear();
    WebSheet::PreviewAddress(WebBrowser, AddressEdit, DebugMemo, [this, guard = QPointer<TMainMenuForm>(this)] {
        if (!guard || m_state != TRunState::Preview)
            return;
        WebPageInfo = true;
        finishPreview();
    });
}

void TMainMenuForm::finishPreview()
{
    m_state = TRunState::Idle;
    updateActions();
    ProcessIndicator->setLit(false);
    QApplication::restoreOverrideCursor();
}

// ---- List and range runs --------------------------------------------------

void TMainMenuForm::AddressesListPingActionExecute()
{
    if (m_state != TRunState::Idle)
        return;
    startListRun(ListLines(AddressesMemo->Text()));
}

void TMainMenuForm::startListRun(const QStringList &addresses)
{
    showFirstPages();
    ProcessIndicator->setLit(true);
    PingDataModule->AddressDataSet->EmptyDataSet();
    DebugMemo->Clear();
    PingProgressBar->setValue(0);
    m_list = addresses;
    m_listIndex = 0;
    m_failureShown = false;
    m_state = TRunState::ListRun;
    updateActions();
    listStep();
}

void TMainMenuForm::listStep()
{
    if (m_state != TRunState::ListRun)
        return;
    if (m_listIndex >= m_list.size()) {
        finishListRun();
        return;
    }
    const int i = m_listIndex;
    const TPaneColors c = TPaneColors::Current();
    StartTime = PingTimeText(QDateTime::currentDateTime());
    // Each address has statistics of its own.
    ResetCounters();
    writePane({{QStringLiteral("Address No: ") + QString::number(i + 1), c.Debug}, {QString(), c.Debug}});
    OrvikPingAddress(m_list.at(i), [this, i](bool recorded) {
        if (!recorded) {
            // The pinger could not start: the run ends here.
            finishListRun();
            return;
        }
        const TPaneColors c = TPaneColors::Current();
        writePane({{QStringLiteral("GEOLOCATION"), c.Results}, {QString(), c.Results}});
        GetIPGeolocation([this, i] {
            const TPaneColors c = TPaneColors::Current();
            writePane({{QString(), c.Results}, {QString(61, QLatin1Char('-')), c.Results}, {QString(), c.Results}});
            DebugMemo->ScrollToEnd();
            EndTime = PingTimeText(QDateTime::currentDateTime());
            ClassifyResult(*this);
            ComputeAverage();
            lookupName(ResultIPv4, [this, i](const QString &dns) {
                AddAddressToDatabase(*PingDataModule->AddressDataSet, *this, ViewOptions(), dns,
                                     MainMenuGeolocation::Fields(), QDateTime::currentDateTime());
                PingProgressBar->setValue(ListPercent(i, int(m_list.size())));
                RemaningLabel->setText(QStringLiteral("%1 of %2").arg(i + 1).arg(m_list.size()));
                ++m_listIndex;
                listStep();
            });
        });
    });
}

void TMainMenuForm::finishListRun()
{
    m_worker->Cancel();
    m_pingOut = false;
    m_list.clear();
    RefreshAddressMap();
    ProcessIndicator->setLit(false);
    PingProgressBar->setValue(0);
    m_state = TRunState::Idle;
    updateActions();
    emit RunFinished();
}

void TMainMenuForm::AddressRangeClick()
{
    const bool on = AddressPanel->isHidden();
    AddressPanel->setVisible(on);
    PingAddressPanel->setVisible(!on);
    AddressRange->setText(on ? QStringLiteral("Address range [ ON ] ... ") : QStringLiteral("Address range [ OFF ] ... "));
}

void TMainMenuForm::ProcessActionExecute()
{
    if (!AddressPanel->isHidden())
        ScanIntervalActionExecute();
}

void TMainMenuForm::ScanIntervalActionExecute()
{
    if (m_state != TRunState::Idle)
        return;
    AddressesMemo->Clear();
    const TAddressRange range = ParseAddressRange(StartIPEdit->text(), EndIPEdit->text());
    if (!range.Valid) {
        ShowMessage(QMessageBox::Warning, range.Error);
        return;
    }
    const QString span = QStringLiteral("%1 to %2").arg(TIPv4Address(range.Start).AsString(),
                                                        TIPv4Address(range.End).AsString());
    if (range.Count > RangeRefuseLimit) {
        ShowMessage(QMessageBox::Warning,
                    QStringLiteral("The range %1 holds %2 addresses; a range run takes at most %3.")
                        .arg(span).arg(range.Count).arg(RangeRefuseLimit));
        return;
    }
    if (range.Count > RangeConfirmLimit
        && Ask(QMessageBox::Question,
               QStringLiteral("The range %1 holds %2 addresses.\nDo you want to ping them all?").arg(span).arg(range.Count),
               QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    const QStringList addresses = ExpandRange(range);
    AddressesMemo->setPlainText(addresses.join(QLatin1Char('\n')));
    startListRun(addresses);
}

void TMainMenuForm::StopProcessActionExecute()
{
    ProcessTimer->stop();
    if (m_state == TRunState::Monitoring)
        stopMonitoring();
    else if (m_state == TRunState::ListRun)
        finishListRun();
    else if (m_state == TRunState::StatusPing)
        finishStatusPing(QString());
    else if (m_state == TRunState::Preview)
        finishPreview();
}

// ---- Tables, files and panes ------------------------------------------------

void TMainMenuForm::NewPingActionExecute()
{
    DebugMemo->Clear();
    AddressesMemo->Clear();
    AddressPingMemo->Clear();
    clearChart();
    clearPingChart();
    PingDataModule->PingDataSet->EmptyDataSet();
    PingDataModule->AddressDataSet->EmptyDataSet();
    WebPageInfo = false;
    PositionX = 0;
    ErrorCode = 0;
    ErrorMsg = QStringLiteral("N/A");
    unsetCursor();
}

void TMainMenuForm::SaveResultsActionExecute()
{
    LocalFile->FunctionIndex = 2;
    if (LocalFile->Execute() && !LocalFile->FileName.isEmpty())
        PingDataModule->SavePingResults(LocalFile->FileName);
}

void TMainMenuForm::LoadResultsAddressesActionExecute()
{
    LocalFile->FunctionIndex = 1;
    if (!LocalFile->Execute() || LocalFile->FileName.isEmpty())
        return;
    PingDataModule->LoadPingResults(LocalFile->FileName);
    rebuildChart();
}

namespace {

// While the file window is up for an address list, its list offers text
// files and every other file.
class TAddressListKind : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == LocalFile) {
            // After the window's own show step, which sets the kind's filter.
            QTimer::singleShot(0, this, [] {
                LocalFile->setWindowTitle(QStringLiteral("Load addresses list"));
                LocalFile->LocalFileList->SetFilter(QStringLiteral("*.txt;*"));
                LocalFile->HintLabel->setText(QStringLiteral("Select [*.txt] file or any other file"));
            });
        }
        return false;
    }
};

} // namespace

void TMainMenuForm::LoadAddressesListActionExecute()
{
    AddressesMemo->Clear();
    TempMemo->Clear();
    Orvik_Edit::SelectedEditingMemo = TempMemo;
    LocalFile->FunctionIndex = 1;
    TAddressListKind kind;
    LocalFile->installEventFilter(&kind);
    const bool ok = LocalFile->Execute();
    LocalFile->removeEventFilter(&kind);
    if (!ok || LocalFile->FileName.isEmpty())
        return;
    QFile file(LocalFile->FileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    TempMemo->setPlainText(QString::fromUtf8(file.readAll()));
    AddressesMemo->setPlainText(CleanAddressList(TempMemo->Text()));
}

namespace {

// The lines of a pane with their colours; text without a colour of its own
// is in the document's colour.
QList<TRtfLine> paneLines(IRichPane *pane, TColor textColor)
{
    QList<TRtfLine> lines;
    if (auto *rich = dynamic_cast<TRichTextPane *>(pane)) {
        for (QTextBlock b = rich->document()->begin(); b.isValid(); b = b.next()) {
            TColor color = textColor;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.hasProperty(QTextFormat::ForegroundBrush))
                    color = toTColor(f.foreground().color());
                break;
            }
            if (b.begin().atEnd() && b.charFormat().hasProperty(QTextFormat::ForegroundBrush))
                color = toTColor(b.charFormat().foreground().color());
            lines.append({b.text(), color, b.textList() != nullptr});
        }
        if (lines.size() == 1 && lines.first().Text.isEmpty())
            lines.clear();
    } else if (auto *plain = dynamic_cast<TLinePane *>(pane)) {
        for (const TLinePane::Line &l : plain->lines)
            lines.append({l.text, l.color, false});
    } else {
        for (const QString &l : ListLines(pane->Text()))
            lines.append({l, textColor, false});
    }
    return lines;
}

} // namespace

void TMainMenuForm::SaveTextActionExecute()
{
    IRichPane *pane = Orvik_Edit::SelectedEditingMemo;
    if (!pane)
        return;
    LocalFile->FunctionIndex = 7;
    if (!LocalFile->Execute() || LocalFile->FileName.isEmpty())
        return;
    // Written with black as the document's colour; each line keeps its own.
    TRtfWriter writer;
    writer.DefaultColor = TColor(0, 0, 0);
    writer.AddLines(paneLines(pane, writer.DefaultColor));
    writer.SaveToFile(LocalFile->FileName);
}

// ---- Status-record ping ---------------------------------------------------

void TMainMenuForm::clearPingChart()
{
    PingChartSeries->clear();
    QChart *chart = PingChart->chart();
    if (auto *categories = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0)))
        categories->clear();
    if (auto *axis = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0)))
        axis->setRange(0, 10);
}

void TMainMenuForm::StandardPingActionExecute()
{
    if (m_state != TRunState::Idle || m_statusThread)
        return;
    DebugMemo->Clear();
    clearPingChart();
    ResultsPageControl->setCurrentIndex(1);
    AddressPageControl->setCurrentIndex(0);
    Orvik_Net::SelectedResultMemo = AddressPingMemo;
    Orvik_Net::ResultsFontColor = TColor(160, 160, 164);

    const QString address = AddressEdit->text();
    const auto count = quint16(SystemSettings->PingRetriesNoValue);
    const auto size = quint16(SystemSettings->PingBufferSizeValue);
    const TPingStatusQuery query = StatusQuery;
    auto error = std::make_shared<QString>();
    m_statusStop = false;
    m_state = TRunState::StatusPing;
    updateActions();

    m_statusThread = QThread::create([this, address, count, size, query, error] {
        TQueuedStatusPingSink sink(this, &m_statusSink, &m_statusStop);
        try {
            StandardPing(address, count, size, sink, {&m_statusStop, query});
        } catch (const TICMPException &e) {
            *error = e.Message();
        }
    });
    // Queued after every effect the run posted, so those are applied first.
    connect(m_statusThread, &QThread::finished, this, [this, error] {
        m_statusThread->deleteLater();
        m_statusThread = nullptr;
        if (m_state == TRunState::StatusPing)
            finishStatusPing(*error);
        else
            updateActions();
    });
    m_statusThread->start();
}

// Ends the status-record ping (Stop, or its thread ended); effects that are
// still queued are dropped.
void TMainMenuForm::finishStatusPing(const QString &error)
{
    m_statusStop = true;
    m_state = TRunState::Idle;
    updateActions();
    if (!error.isEmpty() && ShowMessage)
        ShowMessage(QMessageBox::Critical, error);
}

void TMainMenuForm::TStatusSink::ClearDebugMemo()
{
    m_form->DebugMemo->Clear();
}

void TMainMenuForm::TStatusSink::SetResultIPv4(const QString &address)
{
    m_form->ResultIPv4 = address;
}

void TMainMenuForm::TStatusSink::AddPingChartBar(int value, const QString &label, TColor color)
{
    QBarSeries *series = m_form->PingChartSeries;
    if (series->count() == 0)
        series->append(new QBarSet(QStringLiteral("Pings")));
    QBarSet *bars = series->barSets().constFirst();
    bars->setColor(toQColor(color));
    bars->append(value);
    const QList<QAbstractAxis *> x = m_form->PingChart->chart()->axes(Qt::Horizontal);
    if (auto *categories = qobject_cast<QBarCategoryAxis *>(x.value(0)))
        categories->append(label);
    const QList<QAbstractAxis *> y = m_form->PingChart->chart()->axes(Qt::Vertical);
    if (auto *axis = qobject_cast<QValueAxis *>(y.value(0)))
        axis->setMax(qMax(axis->max(), value * 1.1 + 1));
}

void TMainMenuForm::TStatusSink::SetPacketLabels(const QString &sent, const QString &received, const QString &lost)
{
    m_form->SentLabel->setText(sent);
    m_form->ReceivedLabel->setText(received);
    m_form->LostLabel->setText(lost);
}

void TMainMenuForm::TStatusSink::SetRoundTripResults(const QString &min, const QString &max, const QString &averange,
                                                     const QString &date, const QString &time)
{
    m_form->ResultMin = min;
    m_form->ResultMax = max;
    m_form->ResultAverange = averange;
    m_form->ResultDate = date;
    m_form->ResultTime = time;
}
