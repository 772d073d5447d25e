/*
 * Builds the trace window: actions, menus, a toolbar, an address bar, a work area of text panes,
 * charts and hop grid, the hidden route monitor pane, and a status bar. Each action goes to the
 * trace controller, or to the route monitor pane's controller while the Route monitor action is
 * checked. Controller creates the trace controller on first use and wires its signals to the
 * panes, charts and status widgets. Trace result loads run on the form's own worker, m_loader, and
 * Stop checks a load first, then the route monitor, then the trace.
 */
#include "trace/TraceAddressUnit.h"

#include "widgets/ResultGrid.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "support/BackgroundWorker.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"
#include "widgets/ExportMenu.h"
#include "widgets/WindowParts.h"
#include "trace/RouteMonitorController.h"
#include "trace/RouteMonitorPane.h"
#include "trace/TraceController.h"
#include "address/Whois.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

TFirstUse<TTraceAddressForm> TraceAddressForm;

// OpenUrl starts out as the desktop browser call and is what the preview action uses to open its
// link. m_loader carries trace result loads only.
TTraceAddressForm::TTraceAddressForm(QWidget *parent)
    : TModalForm(parent), OpenUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      m_loader(new TBackgroundWorker(this))
{
    setObjectName(QStringLiteral("TraceAddressForm"));
    setWindowTitle(QStringLiteral("Тracert "));
    DarkWindowColors(this);

    // The actions, and the route pane created with them, must exist before the menus, toolbar,
    // address bar and the route controller connections below use them.
    buildActions();
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("TraceMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    QMenu *view = bar->addMenu(QStringLiteral("View"));
    QMenu *tools = bar->addMenu(QStringLiteral("Tools"));
    buildMenus(file, edit, view, tools);
    AddHelpMenu(bar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(buildToolBar());
    layout->addWidget(buildAddressBar());
    QWidget *work = buildWorkArea();
    layout->addWidget(work, 1);
    // The trace work area and the route pane share the same stretch, and only one of them is
    // visible at a time.
    layout->addWidget(RoutePane, 1);
    layout->addWidget(buildStatusBar());
    // The route monitor mode shows its pane in place of the trace's.
    RoutePane->hide();
    // Checking Route monitor swaps the trace work area for the route pane; unchecking swaps them
    // back.
    connect(RouteMonitorAction, &QAction::toggled, this, [this, work](bool on) {
        work->setVisible(!on);
        RoutePane->setVisible(on);
    });
    // The route controller shares the trace's status label and progress bar.
    connect(RoutePane->Controller(), &TRouteMonitorController::StatusChanged, StatusLabel, &QLabel::setText);
    connect(RoutePane->Controller(), &TRouteMonitorController::LoadProgress, TraceProgressBar, &QProgressBar::setValue);
    // During a route run, the start button is swapped for stop, the Process lamp is lit, and the
    // mode cannot be left, because RouteMonitorAction is disabled.
    connect(RoutePane->Controller(), &TRouteMonitorController::RunningChanged, this, [this](bool running) {
        StartTraceBtn->setVisible(!running);
        StopTraceBtn->setVisible(running);
        ProcessIndicator->setLit(running);
        RouteMonitorAction->setEnabled(!running);
    });
    // The status line is seen in the route monitor mode; the pane keeps every alert.
    connect(RoutePane->Controller(), &TRouteMonitorController::Alerted, this, [this](const QString &text, bool down) {
        StatusLabel->setText(text);
        // A hop going down is written in the error colour; a recovery or a notice in the info
        // colour.
        DebugMemo->AddLine(text, down ? PaneColors().Error : PaneColors().Info);
    });
    connect(RoutePane->Controller(), &TRouteMonitorController::Failure, this, [this](const QString &text) {
        // Route failures are shown like trace failures, and the results pane is scrolled so the
        // message is in view.
        ShowFailure(text);
        DebugMemo->ScrollToEnd();
    });

    SetErrorPane(DebugMemo);
    setMinimumSize(900, 600);
    resize(1000, 680);
    CentreOnScreen(this);
}

void TTraceAddressForm::buildActions()
{
    using K = QKeySequence;
    LoadTraceResultsAction = WindowAction(this, "LoadTraceResultsAction", QStringLiteral("Load results ... "), K(Qt::CTRL | Qt::Key_L),
         [this] { LoadTraceResultsActionExecute(); });
    SaveResultsAction = WindowAction(this, "SaveResultsAction", QStringLiteral("Save results ... "), K(Qt::CTRL | Qt::Key_S),
         [this] { SaveResultsActionExecute(); });
    // Refresh, Clear all, geolocation, address analysis and ping all go through Controller(), so
    // the first of them creates the trace controller.
    RefreshTraceAction = WindowAction(this, "RefreshTraceAction", QStringLiteral("Refresh ..."), K(Qt::Key_F5),
         [this] { Controller()->Refresh(); });
    ReportAction = WindowAction(this, "ReportAction", QStringLiteral("Report"), K(Qt::CTRL | Qt::Key_P), [this] {
        // Does nothing until OpenReport has been set.
        if (OpenReport)
            OpenReport();
    });
    ExitAction = WindowAction(this, "ExitAction", QStringLiteral("Exit ..."), K(Qt::ALT | Qt::Key_X), [this] { accept(); });
    ClearAllAction = WindowAction(this, "ClearAllAction", QStringLiteral("Clear all"), K(Qt::CTRL | Qt::ALT | Qt::Key_Delete),
         [this] { Controller()->ClearAll(); });
    StartTraceAction = WindowAction(this, "StartTraceAction", QStringLiteral("Trace address ..."), K(Qt::Key_F9),
         [this] { StartTraceActionExecute(); });
    StopTraceAction = WindowAction(this, "StopTraceAction", QStringLiteral("Stop "), K(Qt::Key_Escape), [this] {
        // Stop acts on one thing only, in this order: a trace result load, then the route mode,
        // then the trace. The progress bar is reset here because a cancelled load's reply may
        // never run.
        if (Loading()) {
            m_loader->Cancel();
            TraceProgressBar->setValue(0);
        } else if (RouteMonitorAction->isChecked()) {
            // In route mode, both a load and a run are stopped; each call returns at once if its
            // part is idle.
            RoutePane->Controller()->StopLoad();
            RoutePane->Controller()->Stop();
        } else {
            Controller()->StopTrace();
        }
    });
    // The action's own handler is empty. Its effect comes from its toggled connection in the
    // constructor and from the isChecked tests in Start, Stop, Load and Save.
    RouteMonitorAction = WindowAction(this, "RouteMonitorAction", QStringLiteral("Route monitor"), K(Qt::CTRL | Qt::Key_M), [] {});
    RouteMonitorAction->setCheckable(true);
    RouteMonitorAction->setToolTip(QStringLiteral("Route monitor: every hop probed once a cycle, with loss and times per hop"));
    // The pane is made here, before the constructor connects its controller's signals.
    RoutePane = new TRouteMonitorPane(this);
    GetAddressInfoAction = WindowAction(this, "GetAddressInfoAction", QStringLiteral("Address info ... "), K(Qt::ALT | Qt::Key_I),
         [this] { GetAddressInfoActionExecute(); });
    GetAddressInfoAction->setToolTip(QStringLiteral("Address Information ... "));
    AddressGeolocationAction = WindowAction(this, "AddressGeolocationAction", QStringLiteral("Address geolocation ... "),
         K(Qt::ALT | Qt::Key_G), [this] {
             // The map window is made now if it was not: it opens itself
             // once the hops are located.
             if (PrepareMap)
                 PrepareMap();
             Controller()->LocateHops();
         });
    AddressGeolocationAction->setToolTip(QStringLiteral("Address Geolocation ... "));
    PingAction = WindowAction(this, "PingAction", QStringLiteral("Ping address ... "), K(Qt::ALT | Qt::Key_P),
         [this] { PingActionExecute(); });
    PingAction->setToolTip(QStringLiteral("Address Ping ... "));
    SubnetAction = WindowAction(this, "SubnetAction", QStringLiteral("Address analysis ... "), K(Qt::ALT | Qt::Key_A),
         [this] { Controller()->AnalyseAddresses(); });
    SubnetAction->setToolTip(QStringLiteral("Address Analysis ... "));
    PreviewAction = WindowAction(this, "PreviewAction", QStringLiteral("Preview"), K(Qt::ALT | Qt::Key_V),
         [this] { PreviewActionExecute(); });
}

void TTraceAddressForm::buildMenus(QMenu *file, QMenu *edit, QMenu *view, QMenu *tools)
{
    file->addAction(LoadTraceResultsAction);
    file->addAction(SaveResultsAction);
    // The two route exports build a fresh Run from the controller each time they are chosen. A
    // failed export goes to ShowFailure; a report of success is written to the results pane in the
    // debug colour.
    AddExportMenu(file, this,
                  {{QStringLiteral("Trace results"), QStringLiteral("ExportTrace"),
                    [] { return ResultFile::TableData(*TraceDataModule->TraceData); }},
                   {QStringLiteral("Route monitor hops"), QStringLiteral("ExportRouteHops"),
                    [this] { return RouteMonitorFile::HopTable(RoutePane->Controller()->Run()); }},
                   {QStringLiteral("Route monitor cycles"), QStringLiteral("ExportRouteCycles"),
                    [this] { return RouteMonitorFile::SampleList(RoutePane->Controller()->Run()); }}},
                  [this](const QString &text, bool failed) {
                      if (failed)
                          ShowFailure(text);
                      else
                          DebugMemo->AddLine(text, PaneColors().Debug);
                  },
                  [this](int kind) { return chooseFile(kind); });
    file->addSeparator();
    file->addAction(RefreshTraceAction);
    file->addAction(ReportAction);
    file->addSeparator();
    file->addAction(ExitAction);

    AddEditMenu(edit, this);

    // View toggles start checked. Results shows and hides the status panel, and Ping graph the
    // left panel.
    const auto check = [view](const char *name, const QString &text) {
        QAction *a = view->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setChecked(true);
        return a;
    };
    check("DebugInformationView", QStringLiteral("Debug information"));
    QAction *results = check("TracertResultsView", QStringLiteral("Tracert results"));
    QAction *graph = check("PingGraphView", QStringLiteral("Ping graph"));
    check("TracertGraphView", QStringLiteral("Tracert graph"));
    connect(results, &QAction::toggled, this, [this](bool on) { StatusPanel->setVisible(on); });
    connect(graph, &QAction::toggled, this, [this](bool on) { LeftPanel->setVisible(on); });
    view->addSeparator();
    // This toggle is read only when a route run starts, so changing it during a run takes effect
    // from the next Start.
    RouteAlertAction = view->addAction(QStringLiteral("Alert when a hop's loss passes the limit"));
    RouteAlertAction->setObjectName(QStringLiteral("RouteAlertView"));
    RouteAlertAction->setCheckable(true);
    RouteAlertAction->setToolTip(
        QStringLiteral("Route monitor: a notification when a hop that answers loses more than the limit of its last "
                       "60 probes (HopLossPercent in the ping settings file, 20 % unless set), and when its loss is back "
                       "to half the limit"));

    tools->addAction(StartTraceAction);
    tools->addAction(RouteMonitorAction);
    tools->addSeparator();
    tools->addAction(GetAddressInfoAction);
    tools->addAction(AddressGeolocationAction);
    tools->addSeparator();
    tools->addAction(PingAction);
    tools->addAction(SubnetAction);
}

QWidget *TTraceAddressForm::buildToolBar()
{
    QWidget *panel = ToolPanel(this);
    auto *row = static_cast<QHBoxLayout *>(panel->layout());
    // A button that runs an action and follows its enabled state.
    const auto button = [this, panel, row](const char *name, const QString &caption, QStyle::StandardPixmap icon,
                                           QAction *action) {
        row->addWidget(ActionButton(panel, name, caption, style()->standardIcon(icon), action));
    };
    button("LoadButton", QStringLiteral("Load"), QStyle::SP_DialogOpenButton, LoadTraceResultsAction);
    button("SaveButton", QStringLiteral("Save"), QStyle::SP_DialogSaveButton, SaveResultsAction);
    button("RefreshButton", QStringLiteral("Refresh"), QStyle::SP_BrowserReload, RefreshTraceAction);
    button("ReportButton", QStringLiteral("Report"), QStyle::SP_FileDialogDetailedView, ReportAction);
    row->addSpacing(8);
    button("ProcessButton", QStringLiteral("Process"), QStyle::SP_MediaSeekForward, StartTraceAction);
    button("StopButton", QStringLiteral("Stop "), QStyle::SP_BrowserStop, StopTraceAction);
    // This button is bound to the checkable route mode action, which is disabled during a route
    // run.
    button("RouteMonitorButton", QStringLiteral("Monitor"), QStyle::SP_BrowserReload, RouteMonitorAction);
    row->addSpacing(8);
    button("AddressInfoButton", QString(), QStyle::SP_FileDialogInfoView, GetAddressInfoAction);
    button("GeolocationButton", QString(), QStyle::SP_DriveNetIcon, AddressGeolocationAction);
    button("PingButton", QString(), QStyle::SP_MediaPlay, PingAction);
    button("SubnetButton", QString(), QStyle::SP_FileDialogContentsView, SubnetAction);
    button("PreviewButton", QString(), QStyle::SP_ComputerIcon, PreviewAction);
    row->addStretch(1);
    return panel;
}

QWidget *TTraceAddressForm::buildAddressBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("Host or IP Address"), bar));
    AddressEdit = new QLineEdit(bar);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    // The event filter empties the box when the operator enters it.
    AddressEdit->installEventFilter(this);
    // Enter in the address box starts a trace or a route run, as the start button does.
    connect(AddressEdit, &QLineEdit::returnPressed, StartTraceAction, &QAction::trigger);
    row->addWidget(AddressEdit, 1);
    StartTraceBtn = new QToolButton(bar);
    StartTraceBtn->setObjectName(QStringLiteral("StartTraceBtn"));
    StartTraceBtn->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    connect(StartTraceBtn, &QToolButton::clicked, StartTraceAction, &QAction::trigger);
    StopTraceBtn = new QToolButton(bar);
    StopTraceBtn->setObjectName(QStringLiteral("StopTraceBtn"));
    StopTraceBtn->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    connect(StopTraceBtn, &QToolButton::clicked, StopTraceAction, &QAction::trigger);
    // Shown in place of the start button only while a trace or route run is on.
    StopTraceBtn->hide();
    row->addWidget(StartTraceBtn);
    row->addWidget(StopTraceBtn);
    auto *fast = new QCheckBox(QStringLiteral("Fast trace"), bar);
    fast->setObjectName(QStringLiteral("FastTraceCheck"));
    fast->setToolTip(QStringLiteral("Send the probes of all hops at once: the same lines, records and charts, "
                                    "but the trace takes about one wait instead of three per silent hop"));
    // The first toggle creates the trace controller through Controller().
    connect(fast, &QCheckBox::toggled, this, [this](bool on) { Controller()->FastTrace = on; });
    row->addWidget(fast);
    return bar;
}

QWidget *TTraceAddressForm::buildWorkArea()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("WorkSplitter"));

    const auto pane = [this](const char *name, QWidget *parent) {
        auto *memo = new TRichTextPane(parent);
        memo->setObjectName(QLatin1String(name));
        memo->setLineWrapMode(QTextEdit::NoWrap);
        // Each pane reports focus through PaneFocused.
        connect(memo, &TRichTextPane::focused, this, [this](TRichTextPane *p) { emit PaneFocused(p); });
        return memo;
    };
    LeftPanel = new QWidget(splitter);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto *left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(2, 2, 2, 2);
    left->setSpacing(0);
    left->addWidget(PaneHeader(QStringLiteral("Debug Information"), LeftPanel));
    // The pane under "Debug Information" gets the trace controller's debug lines; DebugMemo, under
    // "Tracert Results", gets its result lines and failures.
    ProcessInfoMemo = pane("ProcessInfoMemo", LeftPanel);
    left->addWidget(ProcessInfoMemo, 1);
    left->addWidget(PaneHeader(QStringLiteral("Tracert Results"), LeftPanel));
    DebugMemo = pane("DebugMemo", LeftPanel);
    left->addWidget(DebugMemo, 1);
    // Never shown; it is emptied along with the other panes on Cleared.
    TempMemo = new TRichTextPane(LeftPanel);
    TempMemo->setObjectName(QStringLiteral("TempMemo"));
    TempMemo->hide();

    auto *right = new QWidget(splitter);
    auto *r = new QVBoxLayout(right);
    r->setContentsMargins(2, 2, 2, 2);
    r->setSpacing(2);
    auto *charts = new QHBoxLayout;

    m_charts = MakeChart(&TChartFactories::Trace);
    charts->addWidget(m_charts->BarView(), 2);
    charts->addWidget(m_charts->LineView(), 3);
    r->addLayout(charts, 1);

    r->addWidget(PaneHeader(QStringLiteral("Result Information"), right));
    AddressDBGrid = new QTableView(right);
    AddressDBGrid->setObjectName(QStringLiteral("AddressDBGrid"));
    AddressDBGrid->verticalHeader()->setDefaultSectionSize(20);
    AddressDBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The filter goes on the viewport, where the grid's wheel events arrive.
    AddressDBGrid->viewport()->installEventFilter(this);
    r->addWidget(AddressDBGrid, 1);

    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    // Initial widths in the same 2 : 3 ratio as the stretch factors.
    splitter->setSizes({400, 600});
    return splitter;
}

QWidget *TTraceAddressForm::buildStatusBar()
{
    StatusPanel = new QWidget(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    QHBoxLayout *row = StatusRow(StatusPanel, StatusLabel);
    row->addWidget(new QLabel(QStringLiteral("Process"), StatusPanel));
    TraceProgressBar = new QProgressBar(StatusPanel);
    TraceProgressBar->setObjectName(QStringLiteral("TraceProgressBar"));
    // One 0–100 bar shared by trace loads, route loads and the trace run's progress, which resets
    // it when the run ends.
    TraceProgressBar->setRange(0, 100);
    TraceProgressBar->setValue(0);
    TraceProgressBar->setFixedWidth(200);
    row->addWidget(TraceProgressBar);
    ProcessIndicator = new TIndicatorLamp(QStringLiteral("Process"), StatusPanel);
    ProcessIndicator->setObjectName(QStringLiteral("ProcessIndicator"));
    ProcessIndicator->setLit(false);
    ConnectIndicator = new TIndicatorLamp(QStringLiteral("Connect"), StatusPanel);
    ConnectIndicator->setObjectName(QStringLiteral("ConnectIndicator"));
    ConnectIndicator->setLit(false);
    row->addWidget(ProcessIndicator);
    row->addWidget(ConnectIndicator);
    return StatusPanel;
}

// ---- The controller and its signals ---------------------------------------

TTraceController *TTraceAddressForm::Controller()
{
    // Created on first call. The trace data module must already exist, because the controller
    // works on its trace table. Colors is set before wiring.
    if (!m_controller) {
        Q_ASSERT(TraceDataModule);
        m_controller = new TTraceController(TraceDataModule->TraceData, this);
        m_controller->Colors = PaneColors();
        // Runs only here, once per controller, so no signal is connected twice.
        wireController();
    }
    return m_controller;
}

void TTraceAddressForm::wireController()
{
    TTraceController *c = m_controller;
    // Each pane appends the line in the given colour and scrolls to it.
    const auto write = [](TRichTextPane *pane) {
        return [pane](const QString &text, TColor color) {
            pane->AddLine(text, color);
            pane->ScrollToEnd();
        };
    };
    connect(c, &TTraceController::ResultLine, this, write(DebugMemo));
    connect(c, &TTraceController::DebugLine, this, write(ProcessInfoMemo));
    connect(c, &TTraceController::Failure, this, [this](const QString &text) { ShowFailure(text); });
    connect(c, &TTraceController::ResultsCleared, DebugMemo, &TRichTextPane::Clear);
    connect(c, &TTraceController::Cleared, this, [this] {
        m_charts->Clear();
        DebugMemo->Clear();
        ProcessInfoMemo->Clear();
        TempMemo->Clear();
    });
    connect(c, &TTraceController::PingBar, this, [this](int index, int value) { m_charts->SetBar(index, value); });
    connect(c, &TTraceController::AveragePoint, this, [this](int x, int y) { m_charts->AddAverage(x, y); });
    connect(c, &TTraceController::HopRecorded, this, [this](int, const TChartMark &mark) { m_charts->MarkLast(mark); });
    connect(c, &TTraceController::StatusChanged, StatusLabel, &QLabel::setText);
    connect(c, &TTraceController::ProcessChanged, ProcessIndicator, &TIndicatorLamp::setLit);
    connect(c, &TTraceController::TraceRunning, this, [this](bool running) {
        StartTraceBtn->setVisible(!running);
        StopTraceBtn->setVisible(running);
        if (!running)
            TraceProgressBar->setValue(0);
    });
    connect(c, &TTraceController::PingRunning, PingAction, [this](bool running) { PingAction->setEnabled(!running); });

    // The grid is bound to the model first; selectionModel is used only after binding.
    BindResultGrid(AddressDBGrid, TraceDataModule->TraceDataSource->Model());
    connect(AddressDBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [c](const QModelIndex &current) { c->SelectHop(current.row()); });
    // A click selects the hop even when it is already the current row, which does not change the
    // current row.
    connect(AddressDBGrid, &QTableView::clicked, this, [c](const QModelIndex &index) { c->SelectHop(index.row()); });
}

// ---- Showing and closing --------------------------------------------------

void TTraceAddressForm::SetAddress(const QString &address)
{
    AddressEdit->setText(address);
}

QString TTraceAddressForm::Address() const
{
    return AddressEdit->text();
}

void TTraceAddressForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Only a show asked for by the program runs FormShow; a spontaneous show from the window
    // system does not.
    if (!event->spontaneous())
        FormShow();
}

void TTraceAddressForm::FormShow()
{
    ConnectIndicator->setLit(true);
    // Every show starts from cleared panes and charts, which also creates the trace controller.
    ClearAllAction->trigger();
    // The address box keeps what the caller put there: the focus starts on
    // the start button, and entering the box empties it.
    StartTraceBtn->setFocus();
}

void TTraceAddressForm::done(int result)
{
    // Traces go on; the window's other work ends.
    if (m_controller)
        m_controller->WindowClosed();
    TModalForm::done(result);
}

bool TTraceAddressForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AddressEdit && event->type() == QEvent::FocusIn) {
        // The operator entering the box, not the window getting active again.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only mouse and tab entry empty the box. Focus coming back when the window is activated
        // again, or from a shortcut, keeps the text.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            AddressEdit->clear();
    } else if (AddressDBGrid && watched == AddressDBGrid->viewport() && event->type() == QEvent::Wheel
               && AddressDBGrid->model()) {
        // The wheel moves the current hop, as the arrow keys do.
        const int step = static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? -1 : 1;
        const int row = qBound(0, currentHop() + step, AddressDBGrid->model()->rowCount() - 1);
        if (AddressDBGrid->model()->rowCount() > 0)
            AddressDBGrid->setCurrentIndex(AddressDBGrid->model()->index(row, 0));
        // The wheel event is consumed, so the grid does not scroll as well.
        return true;
    }
    return TModalForm::eventFilter(watched, event);
}

int TTraceAddressForm::currentHop() const
{
    // -1 when no row is current.
    return AddressDBGrid->currentIndex().isValid() ? AddressDBGrid->currentIndex().row() : -1;
}

bool TTraceAddressForm::RouteMonitorMode() const
{
    return RouteMonitorAction->isChecked();
}

TResultTable *TTraceAddressForm::RouteReportTable()
{
    // Refilled from the current run on every call.
    return RoutePane->Controller()->ReportTable();
}

// ---- Actions ----------------------------------------------------------------

void TTraceAddressForm::StartTraceActionExecute()
{
    if (RouteMonitorAction->isChecked()) {
        // The alert choice is copied just before Start, which reads it once.
        RoutePane->Controller()->Alert = RouteAlertAction->isChecked();
        RoutePane->Controller()->Start(AddressEdit->text());
        return;
    }
    Controller()->StartTrace(AddressEdit->text());
}

void TTraceAddressForm::PingActionExecute()
{
    Controller()->PingAddress(AddressEdit->text());
}

void TTraceAddressForm::PreviewActionExecute()
{
    TResultTable *table = Controller()->TraceData();
    // Uses the grid's current row, or the table's current record when the grid has none. A row
    // outside the table is ignored.
    const int row = currentHop() >= 0 ? currentHop() : table->RecNo();
    if (row < 0 || row >= table->RecordCount())
        return;
    const QString host = table->Value(row, table->FieldIndex(QStringLiteral("ResultAddress"))).toString();
    const QUrl url = TTraceController::PreviewUrl(host);
    // PreviewUrl returns an empty URL for a host a browser cannot open; that case and a browser
    // that fails to start each show a failure.
    if (url.isEmpty()) {
        ShowFailure(QStringLiteral("\"%1\" is not a host name that a browser can open.").arg(host));
    } else if (!OpenUrl(url)) {
        ShowFailure(QStringLiteral("No web browser could be started for %1.").arg(url.toString()));
    }
    DebugMemo->ScrollToEnd();
}

bool TTraceAddressForm::Loading() const
{
    // Any job still pending on m_loader counts as a load under way.
    return m_loader->Pending() > 0;
}

void TTraceAddressForm::LoadTraceResultsActionExecute()
{
    if (RouteMonitorAction->isChecked()) {
        // In route mode the file goes to the route controller, which refuses it during a run or
        // another load.
        const QString file = chooseFile(19);
        if (!file.isEmpty())
            RoutePane->Controller()->Load(file);
        return;
    }
    const QString file = chooseFile(3);
    // A trace load that is still running blocks a second one.
    if (file.isEmpty() || Loading())
        return;
    TResultTable *hops = TraceDataModule->TraceData;
    // Reads with the trace table's own field definitions and load limits. On success the table is
    // replaced with the fields and rows that were read; on error it is left as it was.
    ResultFile::ReadOnWorker(
        *m_loader, file, hops->FieldDefs(), TTraceDataModule::LoadLimits,
        [this](int percent) { TraceProgressBar->setValue(percent); },
        [this, hops](ResultFile::TTableData data, const QString &error) {
            TraceProgressBar->setValue(0);
            if (!error.isEmpty()) {
                ShowFailure(error);
                DebugMemo->ScrollToEnd();
                return;
            }
            hops->Replace(data.Fields, std::move(data.Rows));
        });
}

void TTraceAddressForm::SaveResultsActionExecute()
{
    if (RouteMonitorAction->isChecked()) {
        const QString file = chooseFile(20);
        QString error;
        // Writes both route files on this thread, and shows the error with the file name.
        if (!file.isEmpty() && !RouteMonitorFile::Write(RoutePane->Controller()->Run(), file, &error)) {
            ShowFailure(file + QStringLiteral(": ") + error);
            DebugMemo->ScrollToEnd();
        }
        return;
    }
    const QString file = chooseFile(4);
    if (!file.isEmpty())
        TraceDataModule->SaveTraceResults(file);
}

// Whois of the hop selected in the grid, written into the results pane in
// its current text colour; a lookup still running is dropped first.
void TTraceAddressForm::GetAddressInfoActionExecute()
{
    TResultTable *hops = TraceDataModule->TraceData;
    const int hop = currentHop();
    // Needs a selected row inside a non-empty hop table; the message says which of the two is
    // missing.
    if (hops->RecordCount() == 0 || hop < 0 || hop >= hops->RecordCount()) {
        ShowFailure(hops->RecordCount() == 0 ? QStringLiteral("There is no hop to look up: the hop table is empty.")
                                             : QStringLiteral("Select the hop to look up in the hop table first."));
        return;
    }
    if (ChooseRegion)
        ChooseRegion();
    // The whois controller is made once, and its signals are connected once.
    if (!m_whois) {
        m_whois = new TWhoisController(this);
        connect(m_whois, &TWhoisController::Failure, this, [this](const QString &message) {
            ShowFailure(message);
        });
        connect(m_whois, &TWhoisController::Answered, this,
                [this](const QStringList &lines) { ReplaceLines(*DebugMemo, lines, m_whoisColor); });
    }
    // The pane's text colour when asked is the answer's colour.
    m_whoisColor = toTColor(DebugMemo->textColor());
    // Looks up the address of the selected hop's record.
    m_whois->Start(TraceHopAddress(*hops, hop));
}

void TTraceAddressForm::SetPaneColors(const TPaneColors &colors)
{
    TModalForm::SetPaneColors(colors);
    // A controller not yet made takes PaneColors() when Controller() creates it.
    if (m_controller)
        m_controller->Colors = colors;
}
