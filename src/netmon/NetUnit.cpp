/*
 * Builds the traffic monitor window and connects it to a TNetController, which does the measuring.
 * The constructor creates the actions first, because the menus, tool buttons and connection-bar
 * buttons all refer to them. It then stacks the tool bar, connection bar, work area and status
 * bar. Only after that does it wire the controller's signals, because those handlers use the
 * labels, gauges, charts and log pane that the builders create. User input reaches the controller
 * through actions and the interface combo box, and results come back as controller signals that
 * update the widgets.
 */
#include "netmon/NetUnit.h"

#include "widgets/ExportMenu.h"
#include "data/PingDataUnit.h"
#include "widgets/ResultGrid.h"
#include "netmon/NetController.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

TFirstUse<TNetForm> NetForm;

namespace {

constexpr int LabelEvery = 10; // value labels on every 10th point

// Makes a bold value label that starts at "0" and can be found by its object name; the 110-pixel
// minimum width keeps the caption row from reflowing as the number gains digits.
QLabel *valueLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(110);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A gauge position within the bar's int range.
int gaugeValue(double v)
{
    // Converting a double above INT_MAX to int is undefined, so larger values are capped first,
    // e.g. 3e9 becomes 2147483647; negative values are not clamped.
    return int(std::min<double>(v, INT_MAX));
}

} // namespace

// ChooseFile starts as a function that returns an empty name, so Load, Save and the exports get ""
// until start-up replaces it. The controller is parented to the form, so Qt deletes it with the
// window.
TNetForm::TNetForm(QWidget *parent)
    : TModalForm(parent), ChooseFile([](int) { return QString(); }),
      m_controller(new TNetController(PingDataModule, this))
{
    setObjectName(QStringLiteral("NetForm"));
    setWindowTitle(QStringLiteral("Zud Ivoravu"));
    DarkWindowColors(this);

    // Must come before buildMenus and buildToolBar, which add these actions by pointer; before
    // this call the action members are still null.
    buildActions();
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("NetMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    QMenu *view = bar->addMenu(QStringLiteral("View"));
    buildMenus(file, edit, view);
    // Stays empty until SetHelpActions fills it.
    m_helpMenu = bar->addMenu(QStringLiteral("&Help"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(buildToolBar());
    layout->addWidget(buildConnectionsBar());
    // Stretch 1 gives all spare height to the work area, while the tool, connection and status
    // bars keep their natural height.
    layout->addWidget(buildWorkArea(), 1);
    layout->addWidget(buildStatusBar());
    // Must follow the builders, because the connected handlers dereference DebugMemo, the value
    // labels, the gauges, m_charts, NetInterface and StatusLabel, which the builders set.
    wireController();
    SetErrorPane(DebugMemo);

    setMinimumSize(900, 600);
    resize(1100, 720);
    CentreOnScreen(this);
}

bool TNetForm::IsConnected()
{
    // Delegates to the controller's static check, so it can be called without a window.
    return TNetController::IsConnected();
}

void TNetForm::buildActions()
{
    using K = QKeySequence;
    // Each WindowAction gets an object name, caption, shortcut and handler; the handlers run on
    // the form, and Refresh and monitoring go straight to the controller.
    LoadAction = WindowAction(this, "LoadAction", QStringLiteral("Load results ... "), K(Qt::CTRL | Qt::Key_L),
         [this] { LoadActionExecute(); });
    SaveAction = WindowAction(this, "SaveAction", QStringLiteral("Save results ..."), K(Qt::CTRL | Qt::Key_S),
         [this] { SaveActionExecute(); });
    RefreshAction = WindowAction(this, "RefreshAction", QStringLiteral("Refresh ... "), K(Qt::Key_F5),
         [this] { m_controller->Refresh(); });
    ReportAction = WindowAction(this, "ReportAction", QStringLiteral("Report ... "), K(Qt::CTRL | Qt::Key_P), [this] {
        // OpenReport is empty until the program sets it, and calling an empty std::function would
        // throw, so the shortcut does nothing until then.
        if (OpenReport)
            OpenReport();
    });
    // reject() ends in done(), so closing by Ctrl+X also notifies the controller.
    ExitAction = WindowAction(this, "ExitAction", QStringLiteral("Exit ..."), K(Qt::CTRL | Qt::Key_X), [this] { reject(); });
    // F9 and Escape both call ToggleMonitoring, so whether monitoring starts or stops depends on
    // the controller's current state, not on which action fired.
    StartMonitoringAction = WindowAction(this, "StartMonitoringAction", QStringLiteral("Start"), K(Qt::Key_F9),
         [this] { m_controller->ToggleMonitoring(); });
    // Stop runs the same toggle.
    StopMonitoringAction = WindowAction(this, "StopMonitoringAction", QStringLiteral("Stop"), K(Qt::Key_Escape),
         [this] { m_controller->ToggleMonitoring(); });
}

void TNetForm::buildMenus(QMenu *file, QMenu *edit, QMenu *view)
{
    file->addAction(LoadAction);
    file->addAction(SaveAction);
    // Each export lambda reads its PingDataModule table at the moment the export runs, not when
    // the menu is built. Failures go to ShowFailure, and success messages are logged in the debug
    // colour. File names come from ChooseFile, so replacing ChooseFile also covers exports.
    AddExportMenu(file, this,
                  {{QStringLiteral("Traffic results"), QStringLiteral("ExportTraffic"),
                    [] { return ResultFile::TableData(*PingDataModule->NetDataSet); }},
                   {QStringLiteral("Interface results"), QStringLiteral("ExportInterfaces"),
                    [] { return ResultFile::TableData(*PingDataModule->InterfaceDataSet); }}},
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

    AddEditMenu(edit, this);

    // These view entries start checked and disabled, and nothing is connected to them, so they
    // only show every panel as visible.
    const struct { const char *name; const char *text; } views[] = {
        {"ReceiveView", "Receive ... "},
        {"TransmitView", "Transmit ... "},
        {"ControlPanelView", "Control panel ... "},
        {"StatusPanelView", "Status panel ..."},
    };
    for (const auto &v : views) {
        QAction *a = view->addAction(QString::fromLatin1(v.text));
        a->setObjectName(QLatin1String(v.name));
        a->setCheckable(true);
        a->setChecked(true);
        a->setEnabled(false);
    }
}

// Clearing first means repeated calls replace the Help menu's entries instead of adding to them.
void TNetForm::SetHelpActions(const QList<QAction *> &actions)
{
    m_helpMenu->clear();
    m_helpMenu->addActions(actions);
}

QWidget *TNetForm::buildToolBar()
{
    QWidget *panel = ToolPanel(this);
    // Relies on ToolPanel giving the panel a QHBoxLayout; the static_cast does not check this.
    auto *row = static_cast<QHBoxLayout *>(panel->layout());
    const auto button = [this, panel, row](const char *name, const QString &caption, QStyle::StandardPixmap icon,
                                           QAction *action) {
        QToolButton *b = ActionButton(panel, name, caption, style()->standardIcon(icon), action);
        b->setToolTip(QString()); // the monitor's buttons carry no hint
        row->addWidget(b);
    };
    button("LoadButton", QStringLiteral("Load"), QStyle::SP_DialogOpenButton, LoadAction);
    button("SaveButton", QStringLiteral("Save"), QStyle::SP_DialogSaveButton, SaveAction);
    button("RefreshButton", QStringLiteral("Refresh"), QStyle::SP_BrowserReload, RefreshAction);
    button("ReportButton", QStringLiteral("Report"), QStyle::SP_FileDialogDetailedView, ReportAction);
    row->addSpacing(8);
    button("StartButton", QStringLiteral("Start"), QStyle::SP_MediaPlay, StartMonitoringAction);
    button("StopButton", QStringLiteral("Stop"), QStyle::SP_BrowserStop, StopMonitoringAction);
    row->addStretch(1);
    // Lit and unlit by setMonitoring when the controller reports a change.
    ProcessIndicator = new TIndicatorLamp(QStringLiteral("Process"), panel);
    ProcessIndicator->setObjectName(QStringLiteral("ProcessIndicator"));
    ProcessIndicator->setLit(false);
    row->addWidget(ProcessIndicator);
    return panel;
}

QWidget *TNetForm::buildConnectionsBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ConnectionsPanel"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("Connections:"), bar));
    NetInterface = new QComboBox(bar);
    NetInterface->setObjectName(QStringLiteral("NetInterface"));
    NetInterface->setEditable(false);
    NetInterface->setMinimumWidth(260);
    // The list is filled once here; later changes arrive through InterfacesChanged.
    NetInterface->addItems(m_controller->InterfaceNames());
    // No entry is shown as chosen at start. Because QComboBox::activated fires only on user
    // choices, the controller learns of a selection only when the user picks one.
    NetInterface->setCurrentIndex(-1);
    connect(NetInterface, &QComboBox::activated, m_controller, &TNetController::SelectNetInterface);
    row->addWidget(NetInterface);
    // Takes the member pointer by reference so the new button is stored in it. Both buttons
    // trigger StartMonitoringAction, whose toggle starts or stops depending on the controller's
    // state.
    const auto startStop = [this, bar, row](QToolButton *&b, const char *name, QStyle::StandardPixmap icon) {
        b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        connect(b, &QToolButton::clicked, StartMonitoringAction, &QAction::trigger);
        row->addWidget(b);
    };
    startStop(StartPingBtn, "StartPingBtn", QStyle::SP_MediaPlay);
    startStop(StopPingBtn, "StopPingBtn", QStyle::SP_MediaStop);
    // Only one of the pair is visible at a time; setMonitoring swaps them.
    StopPingBtn->hide();
    row->addStretch(1);
    auto *version = new QLabel(QStringLiteral("Test version"), bar);
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->setStyleSheet(QStringLiteral("color: grey;"));
    row->addWidget(version);
    return bar;
}

// One half of the main area: the labels, the chart and the gauge of the
// receive or the transmit direction.
QWidget *TNetForm::buildHalf(bool receive)
{
    auto *half = new QWidget(this);
    half->setObjectName(QLatin1String(receive ? "ReceivePanel" : "TransmitPanel"));
    auto *grid = new QGridLayout(half);
    grid->setContentsMargins(2, 2, 2, 2);
    auto *captions = new QHBoxLayout;
    // References to the members let one code path fill either the RX or the TX labels.
    QLabel *&current = receive ? RXLabel : TXLabel;
    QLabel *&total = receive ? RXTotalLabel : TXTotalLabel;
    captions->addWidget(new QLabel(QLatin1String(receive ? "RX Packets:" : "TX Packets:"), half));
    current = valueLabel(receive ? "RXLabel" : "TXLabel", half);
    captions->addWidget(current);
    captions->addWidget(new QLabel(QLatin1String(receive ? "RX Total:" : "TX Total:"), half));
    total = valueLabel(receive ? "RXTotalLabel" : "TXTotalLabel", half);
    captions->addWidget(total);
    captions->addStretch(1);
    grid->addLayout(captions, 0, 0, 1, 2);

    // The receive half is built first and creates the chart pair, and the transmit half reuses it;
    // View(receive) picks each direction's widget.
    if (!m_charts)
        m_charts = MakeChart(&TChartFactories::Traffic, LabelEvery);
    QWidget *view = m_charts->View(receive);
    grid->addWidget(view, 1, 0);

    auto *gauge = new QProgressBar(half);
    gauge->setObjectName(QLatin1String(receive ? "Progress_Download" : "Progress_Upload"));
    gauge->setOrientation(Qt::Vertical);
    // The range 0–100 only holds until the first GaugesChanged sets a new maximum.
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setTextVisible(false);
    gauge->setFixedWidth(22);
    grid->addWidget(gauge, 1, 1);
    grid->setRowStretch(1, 1);

    (receive ? Progress_Download : Progress_Upload) = gauge;
    return half;
}

QWidget *TNetForm::buildWorkArea()
{
    // The left pane is a vertical splitter with receive above transmit; the right pane is a tab
    // widget with the log and the two result tables.
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->setObjectName(QStringLiteral("WorkSplitter"));
    auto *halves = new QSplitter(Qt::Vertical, main);
    halves->addWidget(buildHalf(true));
    halves->addWidget(buildHalf(false));

    auto *side = new QTabWidget(main);
    side->setObjectName(QStringLiteral("SidePages"));
    side->setTabPosition(QTabWidget::South);
    auto *debugSheet = new QWidget(side);
    debugSheet->setObjectName(QStringLiteral("DebugSheet"));
    auto *d = new QVBoxLayout(debugSheet);
    d->setContentsMargins(2, 2, 2, 2);
    d->setSpacing(0);
    d->addWidget(PaneHeader(QStringLiteral("Results:"), debugSheet));
    DebugMemo = new TRichTextPane(debugSheet);
    DebugMemo->setObjectName(QStringLiteral("DebugMemo"));
    DebugMemo->setReadOnly(true);
    DebugMemo->setLineWrapMode(QTextEdit::NoWrap);
    // Re-emits the pane's focus as the form's PaneFocused signal, so listeners outside see the log
    // pane.
    connect(DebugMemo, &TRichTextPane::focused, this, [this](TRichTextPane *p) { emit PaneFocused(p); });
    d->addWidget(DebugMemo, 1);
    side->addTab(debugSheet, QStringLiteral("Debug Sheet"));

    auto *tableSheet = new QWidget(side);
    tableSheet->setObjectName(QStringLiteral("TableSheet"));
    auto *t = new QVBoxLayout(tableSheet);
    t->setContentsMargins(2, 2, 2, 2);
    t->setSpacing(0);
    // Both tables select whole rows and use 20-pixel rows.
    const auto grid = [tableSheet](const char *name) {
        auto *g = new QTableView(tableSheet);
        g->setObjectName(QLatin1String(name));
        g->verticalHeader()->setDefaultSectionSize(20);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        return g;
    };
    t->addWidget(PaneHeader(QStringLiteral("Results:"), tableSheet));
    NetDBGrid = grid("NetDBGrid");
    // Stretch 2 against 1 gives the traffic table two thirds of the spare height and the interface
    // table one third.
    t->addWidget(NetDBGrid, 2);
    t->addWidget(PaneHeader(QStringLiteral("Connections Information:"), tableSheet));
    InterfaceDBGrid = grid("InterfaceDBGrid");
    t->addWidget(InterfaceDBGrid, 1);
    side->addTab(tableSheet, QStringLiteral("Table Sheet"));

    // Columns are set on the data module's model before it is bound to the grid, pairing a field
    // name with a header caption.
    TResultTableModel *net = PingDataModule->NetDataSource->Model();
    net->SetColumns({{"No", "No"},
                     {"DounloadValue", "DounloadValue", true},
                     {"DownloadAsText", "Download"},
                     {"UploadValue", "UploadValue", true},
                     {"UploadAsText", "Upload"},
                     {"ControlDate", "Date"},
                     {"ControlTime", "Time"}});
    BindResultGrid(NetDBGrid, net);
    TResultTableModel *interfaces = PingDataModule->InterfaceDataSource->Model();
    interfaces->SetColumns({{"No", "No"},
                            {"Interface", "Interface"},
                            {"MTU", "MTU"},
                            {"SpeedAsText", "Speed"},
                            {"MACAddress", "MAC Address"},
                            {"IPAddress", "IP Address"},
                            {"InterfaceDate", "Date"},
                            {"InterfaceTime", "Time"}});
    BindResultGrid(InterfaceDBGrid, interfaces);

    // Spare width is split 3:2 between charts and side pages; 640 and 420 are only the starting
    // widths.
    main->setStretchFactor(0, 3);
    main->setStretchFactor(1, 2);
    main->setSizes({640, 420});
    return main;
}

QWidget *TNetForm::buildStatusBar()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("StatusPanel"));
    StatusRow(panel, StatusLabel);
    return panel;
}

// ---- The controller's signals -------------------------------------------------

void TNetForm::wireController()
{
    TNetController *c = m_controller;
    // QTimer::singleShot(0) runs after the current event finishes. So when one step emits five
    // lines, AddLine runs five times but ScrollToEnd runs once. The flag is cleared before
    // scrolling so that lines from the next step schedule a new scroll.
    connect(c, &TNetController::Line, this, [this](const QString &text, TColor color) {
        DebugMemo->AddLine(text, color);
        // Scrolled once after the lines of a step: each scroll lays the
        // document out anew.
        if (!m_scrollPending) {
            m_scrollPending = true;
            QTimer::singleShot(0, this, [this] {
                m_scrollPending = false;
                DebugMemo->ScrollToEnd();
            });
        }
    });
    connect(c, &TNetController::MemoCleared, DebugMemo, &TRichTextPane::Clear);
    connect(c, &TNetController::MonitoringChanged, this, &TNetForm::setMonitoring);
    connect(c, &TNetController::StatusChanged, StatusLabel, &QLabel::setText);
    // Arguments arrive as current RX, current TX, RX total, TX total.
    connect(c, &TNetController::LabelsChanged, this,
            [this](const QString &rx, const QString &tx, const QString &rxTotal, const QString &txTotal) {
                RXLabel->setText(rx);
                TXLabel->setText(tx);
                RXTotalLabel->setText(rxTotal);
                TXTotalLabel->setText(txTotal);
            });
    connect(c, &TNetController::PointAdded, this,
            [this](double x, double rx, double tx) { m_charts->AddPoint(x, rx, tx); });
    connect(c, &TNetController::AxisChanged, this, [this](double min, double max) { m_charts->SetAxis(min, max); });
    connect(c, &TNetController::SeriesCleared, this, [this] { m_charts->ClearSeries(); });
    connect(c, &TNetController::ChartsReset, this, [this] { m_charts->Reset(); });
    // The maximum is set before the value, because QProgressBar ignores a value outside its
    // current range. For example, with an old maximum of 100, a value of 300 sent before a new
    // maximum of 500 would be dropped.
    connect(c, &TNetController::GaugesChanged, this, [this](double rxMax, double rx, double txMax, double tx) {
        Progress_Download->setMaximum(gaugeValue(rxMax));
        Progress_Download->setValue(gaugeValue(rx));
        Progress_Upload->setMaximum(gaugeValue(txMax));
        Progress_Upload->setValue(gaugeValue(tx));
    });
    // Using NetInterface as the context drops this connection if the combo box is destroyed first.
    connect(c, &TNetController::SelectionCleared, NetInterface, [this] { NetInterface->setCurrentIndex(-1); });
    // After a refill no entry is chosen, matching the start-up state, until the user picks one.
    connect(c, &TNetController::InterfacesChanged, NetInterface, [this](const QStringList &names) {
        NetInterface->clear();
        NetInterface->addItems(names);
        NetInterface->setCurrentIndex(-1);
    });
}

void TNetForm::setMonitoring(bool running)
{
    // The lamp and the Start/Stop button pair follow the controller's running state.
    ProcessIndicator->setLit(running);
    StartPingBtn->setVisible(!running);
    StopPingBtn->setVisible(running);
}

// ---- Files and closing ----------------------------------------------------------

void TNetForm::LoadActionExecute()
{
    // The chosen name, which is empty if nothing was picked or no file window is set, is passed to
    // the controller unchanged.
    m_controller->Load(ChooseFile(11));
}

void TNetForm::SaveActionExecute()
{
    // As with loading, an empty name is passed to the controller as is.
    m_controller->Save(ChooseFile(12));
}

void TNetForm::done(int result)
{
    // The controller is told before the base class closes the window, on every path that ends in
    // done(): accept, reject or Exit.
    m_controller->WindowClosed();
    TModalForm::done(result);
}

void TNetForm::SetPaneColors(const TPaneColors &colors)
{
    TModalForm::SetPaneColors(colors);
    m_controller->Colors = colors;
}
