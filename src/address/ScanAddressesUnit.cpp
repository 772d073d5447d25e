/*
 * Builds the "Net Calculator" dialog as a view over a TAddressCheckController. It has menus, a
 * tool row, a control panel with address, range and conversion fields, a result grid bound to the
 * controller's model, two output panes and charts. User actions go to controller methods: subnet
 * scan, ping run, stop, take range, check row, load and save. Controller signals come back as pane
 * lines, status and progress text, busy state, refreshed range and convert fields, and chart
 * points. Each checkable view option copies every flag into the controller's Options. Showing the
 * form calls Shown, and every close path goes through done, which calls Closed.
 */
#include "address/ScanAddressesUnit.h"
#include "widgets/ExportMenu.h"
#include "widgets/WindowParts.h"

#include "address/AddressCheckController.h"
#include "data/DataSource.h"
#include "widgets/ResultCellDelegate.h"
#include "widgets/ResultGrid.h"
#include "data/ResultTable.h"
#include "platform/Connectivity.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QSignalBlocker>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

TFirstUse<TAddressCheckForm> AddressCheckForm;

namespace {

// Grid cells drawn centred.
class TCentredDelegate : public TResultCellDelegate {
public:
    using TResultCellDelegate::TResultCellDelegate;

protected:
    // The option is filled by QStyledItemDelegate's base version and only the alignment is
    // changed. The error-message column gets a plain TResultCellDelegate instead, so it is not
    // centred.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

// Line edits are parented, so Qt deletes them with the panel. The object name lets them be found
// by name.
QLineEdit *edit(QWidget *parent, const QString &name, const QString &text, bool readOnly = false)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

// A button with its own caption that triggers an action and follows its state.
QToolButton *actionButton(QWidget *parent, QAction *action, const QString &caption)
{
    auto *b = new QToolButton(parent);
    // The object name is derived from the action's, for example "LoadAction" becomes
    // "LoadActionButton".
    b->setObjectName(action->objectName() + QStringLiteral("Button"));
    b->setText(caption);
    b->setToolTip(action->text());
    b->setMinimumWidth(48);
    // The button takes the action's enabled state now and follows every later change through
    // enabledChanged. So when busyChanged disables an action, its button greys out as well.
    b->setEnabled(action->isEnabled());
    QObject::connect(b, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, b, &QToolButton::setEnabled);
    return b;
}

} // namespace

TAddressCheckForm::TAddressCheckForm(QWidget *parent)
    : TModalForm(parent), m_controller(new TAddressCheckController(this))
{
    setObjectName(QStringLiteral("AddressCheckForm"));
    setWindowTitle(QStringLiteral("Net Calculator"));
    SetFailureIcon(QMessageBox::Information);
    // Must run before the menus, the tool row and buildControls, because they all use the action
    // pointers made there.
    buildActions();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->addActions({LoadAction, SaveAction});
    // There is one export, the controller's IPDataSet as table data. A successful export shows its
    // text in the status line, and a failure goes to ShowFailure.
    AddExportMenu(file, this,
                  {{QStringLiteral("Address results"), QStringLiteral("ExportAddresses"),
                    [this] { return ResultFile::TableData(*m_controller->IPDataSet); }}},
                  [this](const QString &text, bool failed) {
                      if (!failed)
                          StatusLabel->setText(text);
                      else
                          ShowFailure(text);
                  },
                  [this](int kind) { return chooseFile(kind); });
    file->addActions({RefreshAction, ReportAction});
    file->addSeparator();
    file->addAction(ExitAction);
    QMenu *editMenu = bar->addMenu(QStringLiteral("Edit"));
    // The edit commands act on whichever widget has focus, found when the command is triggered.
    // Each one names the slot to call on that widget.
    const struct { const char *name, *text; QKeySequence::StandardKey key; const char *slot; } edits[] = {
        {"EditUndo", "&Undo", QKeySequence::Undo, "undo"},         {"EditCut", "Cu&t", QKeySequence::Cut, "cut"},
        {"EditCopy", "&Copy", QKeySequence::Copy, "copy"},         {"EditPaste", "&Paste", QKeySequence::Paste, "paste"},
        {"EditDelete", "&Delete", QKeySequence::Delete, "del"},    {"EditSelectAll", "Select &All", QKeySequence::SelectAll, "selectAll"},
    };
    for (const auto &e : edits) {
        QAction *a = editMenu->addAction(QString::fromLatin1(e.text));
        a->setObjectName(QLatin1String(e.name));
        a->setShortcut(e.key);
        // The shortcuts work only while focus is inside this form, so they do not catch standard
        // key sequences elsewhere in the application.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const QByteArray slot(e.slot);
        connect(a, &QAction::triggered, this, [slot] {
            QWidget *w = QApplication::focusWidget();
            if (!w)
                return;
            // Delete is sent as a synthetic key press instead of being called by name, so any
            // focused widget that handles the Delete key responds.
            if (slot == "del") {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(w, &press);
            } else {
                // invokeMethod looks up the slot by name at run time. If the focused widget has no
                // such method, nothing happens.
                QMetaObject::invokeMethod(w, slot.constData());
            }
        });
    }
    QMenu *view = bar->addMenu(QStringLiteral("View"));
    // These checkable actions feed the controller's Options through viewOptionsChanged.
    view->addActions({GraphView, OrvikStandardInformationView, CurrentDateView, CurrentTimeView, ViewIPAddress});
    QMenu *tools = bar->addMenu(QStringLiteral("Tools"));
    tools->addActions({GetIPInformationAction, ScanAction, StopProcessAction, CheckSelectedAddressAction,
                       TraceAddressAction, CmdAction, QuickAgregation, FastSweep});
    bar->addMenu(QStringLiteral("Help"));
    layout->setMenuBar(bar);

    // Tool bar.
    auto *toolRow = new QHBoxLayout;
    for (QAction *a : {LoadAction, SaveAction, ReportAction, RefreshAction, ScanAction, StopProcessAction}) {
        // The caption comes from the "button" property set in buildActions, for example "Load" for
        // LoadAction.
        toolRow->addWidget(actionButton(this, a, a->property("button").toString()));
    }
    toolRow->addStretch(1);
    CheckedCurrentAddress = new QCheckBox(QStringLiteral("Checked current address"), this);
    CheckedCurrentAddress->setObjectName(QStringLiteral("CheckedCurrentAddress"));
    toolRow->addWidget(CheckedCurrentAddress);
    ProcessIndicator = new TIndicatorLamp(QStringLiteral("Process"), this);
    ProcessIndicator->setObjectName(QStringLiteral("ProcessIndicator"));
    // The lamp stays off until busyChanged reports a running operation.
    ProcessIndicator->setLit(false);
    ConnectIndicator = new TIndicatorLamp(QStringLiteral("Connect"), this);
    ConnectIndicator->setObjectName(QStringLiteral("ConnectIndicator"));
    toolRow->addWidget(ProcessIndicator);
    toolRow->addWidget(ConnectIndicator);
    layout->addLayout(toolRow);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(buildControls());
    auto *right = new QSplitter(Qt::Vertical, split);
    RzDBGrid1 = new QTableView(right);
    RzDBGrid1->setObjectName(QStringLiteral("RzDBGrid1"));
    RzDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RzDBGrid1->setItemDelegate(new TCentredDelegate(RzDBGrid1));
    // The column is looked up by name in the controller's model, so the error column keeps its own
    // delegate even if the column order changes.
    RzDBGrid1->setItemDelegateForColumn(m_controller->IPDataSource->Model()->ColumnOf(QStringLiteral("ErrorMsg")),
                                        new TResultCellDelegate(RzDBGrid1));
    BindResultGrid(RzDBGrid1, m_controller->IPDataSource->Model());
    // The grid is filtered so that focusing it, or moving with the Up and Down keys, previews the
    // current row.
    RzDBGrid1->installEventFilter(this);
    auto *panes = new QTabWidget(right);
    panes->setObjectName(QStringLiteral("ResultsPageControl"));
    IPDebugMemo = new TRichTextPane(panes);
    IPDebugMemo->setObjectName(QStringLiteral("IPDebugMemo"));
    IPDebugMemo->setReadOnly(true);
    IPList = new TRichTextPane(panes);
    IPList->setObjectName(QStringLiteral("IPList"));
    IPList->setReadOnly(true);
    // Output only: a scan writes thousands of lines, laid out frame by frame.
    for (TRichTextPane *p : {IPDebugMemo, IPList})
        p->SetLiveOutput(true);
    panes->addTab(IPDebugMemo, QStringLiteral("Debug Information"));
    panes->addTab(IPList, QStringLiteral("List of URL Addreses"));
    for (TRichTextPane *p : {IPDebugMemo, IPList})
        connect(p, &TRichTextPane::focused, this, [this](TRichTextPane *pane) { emit PaneFocused(pane); });
    panes->addTab(buildCharts(), QStringLiteral("Charts"));
    right->addWidget(RzDBGrid1);
    right->addWidget(panes);
    split->addWidget(right);
    // Index 1 is the right-hand splitter, so the grid and panes take the extra width. The control
    // panel is capped at 320 pixels anyway.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    // Status line.
    auto *status = new QHBoxLayout;
    StatusLabel = new QLabel(QStringLiteral("N/A"), this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    ProgressPanel = new QWidget(this);
    ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    auto *progressLayout = new QHBoxLayout(ProgressPanel);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    IPProgress = new QProgressBar(ProgressPanel);
    IPProgress->setObjectName(QStringLiteral("IPProgress"));
    IPProgress->setValue(0);
    progressLayout->addWidget(IPProgress);
    // The progress bar stays hidden until the controller emits ProgressShown.
    ProgressPanel->hide();
    status->addWidget(StatusLabel, 1);
    status->addWidget(ProgressPanel, 1);
    layout->addLayout(status);

    // Runs last because the connections and the first viewOptionsChanged call touch widgets made
    // above, CheckedCurrentAddress among them.
    wireController();
    resize(1100, 720);
}

void TAddressCheckForm::buildActions()
{
    // Each action is added to the form with addAction so its shortcut works while the form has
    // focus, even for AddAressesInfoAction, which is in no menu.
    const auto action = [this](const char *name, const QString &text, const QString &button, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setProperty("button", button);
        addAction(a);
        return a;
    };
    // Each view option starts checked. It is checked before toggled is connected, so no early
    // signal fires.
    const auto check = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, this, &TAddressCheckForm::viewOptionsChanged);
        return a;
    };
    TAddressCheckController *s = m_controller;
    LoadAction = action("LoadAction", QStringLiteral("Load address list ... "), QStringLiteral("Load"), Qt::CTRL | Qt::Key_L);
    SaveAction = action("SaveAction", QStringLiteral("Save address list ... "), QStringLiteral("Save"), Qt::CTRL | Qt::Key_S);
    RefreshAction = action("RefreshAction", QStringLiteral("Refresh ..."), QStringLiteral("Refresh"), Qt::CTRL | Qt::Key_R);
    ReportAction = action("ReportAction", QStringLiteral("Create report ... "), QStringLiteral("Report"), Qt::CTRL | Qt::Key_P);
    ExitAction = action("ExitAction", QStringLiteral("Exit ... "), QString(), Qt::ALT | Qt::Key_X);
    ScanAction = action("ScanAction", QStringLiteral("Process ..."), QStringLiteral("Process"), Qt::Key_F9);
    StopProcessAction = action("StopProcessAction", QStringLiteral("Stop process ... "), QStringLiteral("Stop"), Qt::Key_Escape);
    GetIPInformationAction = action("GetIPInformationAction", QStringLiteral("Scan address subnet ... "), QString(),
                                    Qt::CTRL | Qt::ALT | Qt::Key_I);
    GetIPInformationAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)});
    CheckSelectedAddressAction = action("CheckSelectedAddressAction", QStringLiteral("Ping selected address ..."), QString(),
                                        Qt::CTRL | Qt::ALT | Qt::Key_P);
    TraceAddressAction = action("TraceAddressAction", QStringLiteral("Tracert selected address ..."), QString(),
                                Qt::CTRL | Qt::ALT | Qt::Key_T);
    CmdAction = action("CmdAction", QStringLiteral("Command propmpt ..."), QString(), Qt::CTRL | Qt::ALT | Qt::Key_D);
    // This action has no text or shortcut. It is triggered only by the "Take range" button.
    AddAressesInfoAction = action("AddAressesInfoAction", QString(), QString(), QKeySequence());

    GraphView = check("GraphView", QStringLiteral("GraphView"));
    OrvikStandardInformationView = check("OrvikStandardInformationView", QStringLiteral("Standard Information"));
    CurrentDateView = check("CurrentDateView", QStringLiteral("Current date "));
    CurrentTimeView = check("CurrentTimeView", QStringLiteral("Current time"));
    ViewIPAddress = check("ViewIPAddress", QStringLiteral("View IP Address"));
    QuickAgregation = check("QuickAgregation", QStringLiteral("Quick agregation "));
    FastSweep = check("FastSweep", QStringLiteral("Fast sweep"));
    {
        // The blocker stops toggled from reaching viewOptionsChanged here. That slot reads
        // CheckedCurrentAddress, which is not created until later in the constructor.
        const QSignalBlocker off(FastSweep);
        FastSweep->setChecked(false);
    }
    FastSweep->setToolTip(QStringLiteral("A scan without quick agregation pings the range's addresses concurrently "
                                         "(paced), rows still in address order"));

    connect(LoadAction, &QAction::triggered, this, &TAddressCheckForm::LoadActionExecute);
    connect(SaveAction, &QAction::triggered, this, &TAddressCheckForm::SaveActionExecute);
    // OpenReport is an optional callback, and the action does nothing while it is unset.
    connect(ReportAction, &QAction::triggered, this, [this] {
        if (OpenReport)
            OpenReport();
    });
    connect(RefreshAction, &QAction::triggered, s, &TAddressCheckController::Refresh);
    // Exit goes through reject and then done, so the controller is stopped as on any other close.
    connect(ExitAction, &QAction::triggered, this, &QDialog::reject);
    connect(ScanAction, &QAction::triggered, s, &TAddressCheckController::StartPingRun);
    connect(StopProcessAction, &QAction::triggered, s, &TAddressCheckController::Stop);
    connect(GetIPInformationAction, &QAction::triggered, this, &TAddressCheckForm::GetIPInformationActionExecute);
    connect(CheckSelectedAddressAction, &QAction::triggered, this,
            [this] { m_controller->CheckRow(RzDBGrid1->currentIndex().row()); });
    connect(TraceAddressAction, &QAction::triggered, this, &TAddressCheckForm::TraceAddressActionExecute);
    connect(CmdAction, &QAction::triggered, this, &TAddressCheckForm::CmdActionExecute);
    connect(AddAressesInfoAction, &QAction::triggered, this, &TAddressCheckForm::AddAressesInfoActionExecute);
}

QWidget *TAddressCheckForm::buildControls()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ControlPanel"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);

    auto *address = new QGridLayout;
    AddressEdit = edit(panel, QStringLiteral("AddressEdit"), QString());
    // Pressing Enter in the address field runs the same subnet scan as the "..." button.
    connect(AddressEdit, &QLineEdit::returnPressed, GetIPInformationAction, &QAction::trigger);
    QToolButton *go = actionButton(panel, GetIPInformationAction, QStringLiteral("..."));
    // The defaults are 100 addresses and a step of 1, passed to the controller as raw text.
    AddressNoEdit = edit(panel, QStringLiteral("AddressNoEdit"), QStringLiteral("100"));
    StepValueEdit = edit(panel, QStringLiteral("StepValueEdit"), QStringLiteral("1"));
    address->addWidget(new QLabel(QStringLiteral("URL or IPv4"), panel), 0, 0);
    address->addWidget(AddressEdit, 0, 1, 1, 3);
    address->addWidget(go, 0, 4);
    address->addWidget(new QLabel(QStringLiteral("Addresses No"), panel), 1, 0);
    address->addWidget(AddressNoEdit, 1, 1);
    address->addWidget(new QLabel(QStringLiteral("Step"), panel), 1, 2);
    address->addWidget(StepValueEdit, 1, 3);
    // The +/- buttons are shown without behaviour.
    auto *steps = new QHBoxLayout;
    for (const char *t : {"-", "+", "-", "+"}) {
        auto *b = new QToolButton(panel);
        b->setText(QLatin1String(t));
        steps->addWidget(b);
    }
    address->addLayout(steps, 2, 1, 1, 3);
    v->addLayout(address);

    auto *range = new QGroupBox(QStringLiteral("Address range"), panel);
    auto *rg = new QGridLayout(range);
    for (int i = 0; i < 4; ++i) {
        // Object names run from SB001 to SB004 and EB001 to EB004, so i = 0 gives "SB001".
        SB[i] = edit(range, QStringLiteral("SB00%1").arg(i + 1), QStringLiteral("0"));
        EB[i] = edit(range, QStringLiteral("EB00%1").arg(i + 1), QStringLiteral("0"));
        // Entering an octet clears it for typing.
        SB[i]->installEventFilter(this);
        EB[i]->installEventFilter(this);
        rg->addWidget(SB[i], 0, i);
        rg->addWidget(EB[i], 2, i);
    }
    // The IPv6 fields are read-only. rangeChanged fills them from the controller.
    IPv6StartEdit = edit(range, QStringLiteral("IPv6StartEdit"), QString(), true);
    IPv6StartEnd = edit(range, QStringLiteral("IPv6StartEnd"), QString(), true);
    rg->addWidget(IPv6StartEdit, 1, 0, 1, 4);
    rg->addWidget(IPv6StartEnd, 3, 0, 1, 4);
    auto *take = new QPushButton(QStringLiteral("Take range"), range);
    take->setObjectName(QStringLiteral("AddAressesInfoButton"));
    connect(take, &QPushButton::clicked, AddAressesInfoAction, &QAction::trigger);
    rg->addWidget(take, 4, 0, 1, 4);
    v->addWidget(range);

    auto *convert = new QGroupBox(QStringLiteral("Convert Address"), panel);
    auto *cg = new QGridLayout(convert);
    for (int i = 0; i < 4; ++i) {
        CB[i] = edit(convert, QStringLiteral("CB00%1").arg(i + 1), QStringLiteral("0"), true);
        cg->addWidget(CB[i], 0, i);
    }
    // Only the dotted field of the conversion panel is editable. Trace route sends its text.
    CBStr = edit(convert, QStringLiteral("CBStr"), QStringLiteral("0.0.0.0"));
    CBDw = edit(convert, QStringLiteral("CBDw"), QStringLiteral("0"), true);
    // Thirty-two zeros, one for each bit of an IPv4 address.
    CBBin = edit(convert, QStringLiteral("CBBin"), QString(32, QLatin1Char('0')), true);
    CBv6 = edit(convert, QStringLiteral("CBv6"), QStringLiteral("0"), true);
    cg->addWidget(CBStr, 1, 0, 1, 4);
    cg->addWidget(CBDw, 2, 0, 1, 4);
    cg->addWidget(CBBin, 3, 0, 1, 4);
    cg->addWidget(CBv6, 4, 0, 1, 4);
    v->addWidget(convert);
    v->addStretch(1);
    panel->setMaximumWidth(320);
    return panel;
}

QWidget *TAddressCheckForm::buildCharts()
{
    auto *box = new QWidget(this);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);

    // The palette is applied once here, when the chart is made.
    m_charts = MakeChart(&TChartFactories::Calculator);
    m_charts->ApplyPalette(palette());
    // Stretch factors 2 and 1 give the line graph two thirds of the width and the bar chart one
    // third.
    h->addWidget(m_charts->GraphView(), 2);
    h->addWidget(m_charts->BarView(), 1);
    return box;
}

void TAddressCheckForm::wireController()
{
    TAddressCheckController *s = m_controller;
    connect(s, &TAddressCheckController::PaneLines, this,
            [this](TScanPane which, const QList<TLinePane::Line> &lines, bool scroll) {
                // The Debug pane maps to IPDebugMemo, and any other pane value maps to IPList.
                AddLines(which == TScanPane::Debug ? *IPDebugMemo : *IPList, lines, scroll);
            });
    connect(s, &TAddressCheckController::PaneCleared, this,
            [this](TScanPane which) { (which == TScanPane::Debug ? IPDebugMemo : IPList)->Clear(); });
    // PanesHeld and PanesReleased bracket bulk output. Both panes stop updating until released,
    // then jump to their last line.
    connect(s, &TAddressCheckController::PanesHeld, this, [this] {
        IPDebugMemo->BeginUpdate();
        IPList->BeginUpdate();
    });
    connect(s, &TAddressCheckController::PanesReleased, this, [this] {
        for (TRichTextPane *pane : {IPDebugMemo, IPList}) {
            pane->EndUpdate();
            pane->ScrollToEnd();
        }
    });
    // Copies the initial flags before the checkbox is connected. The view actions were already
    // connected in buildActions.
    viewOptionsChanged();
    connect(CheckedCurrentAddress, &QCheckBox::toggled, this, &TAddressCheckForm::viewOptionsChanged);
    connect(s, &TAddressCheckController::StatusChanged, StatusLabel, &QLabel::setText);
    connect(s, &TAddressCheckController::ProgressShown, ProgressPanel, &QWidget::setVisible);
    connect(s, &TAddressCheckController::ProgressChanged, IPProgress, &QProgressBar::setValue);
    connect(s, &TAddressCheckController::BusyChanged, this, &TAddressCheckForm::busyChanged);
    connect(s, &TAddressCheckController::RangeChanged, this, &TAddressCheckForm::rangeChanged);
    connect(s, &TAddressCheckController::ConvertChanged, this, &TAddressCheckForm::convertChanged);
    connect(s, &TAddressCheckController::Failure, this, [this](const QString &text) { ShowFailure(text); });
    connect(s, &TAddressCheckController::CurrentRowChanged, this,
            [this](int row) { RzDBGrid1->setCurrentIndex(RzDBGrid1->model()->index(row, 0)); });
    connect(s, &TAddressCheckController::WaitCursor, this, [this](bool on) {
        // Qt stacks override cursors, so each change is applied only when the state really
        // changes. This keeps one set matched by one restore.
        if (on == m_waitCursor)
            return;
        m_waitCursor = on;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    connect(s, &TAddressCheckController::GraphSeriesAdded, this,
            [this](TColor color) { m_charts->AddLine(toQColor(color)); });
    connect(s, &TAddressCheckController::GraphPoint, this,
            [this](int index, QPointF point, double min, double max, const TChartMark &mark) {
                m_charts->AddPoint(index, point, min, max, mark);
            });
    connect(s, &TAddressCheckController::GraphCleared, this, [this] { m_charts->ClearGraph(); });
    connect(s, &TAddressCheckController::PingChartCleared, this, [this] { m_charts->ClearBars(); });
    connect(s, &TAddressCheckController::PingChartBar, this, [this](int index, int value) { m_charts->SetBar(index, value); });
    // After the result table resets, the current row (or row 0) is previewed again.
    connect(s->IPDataSet, &TResultTable::Reset, this, &TAddressCheckForm::PreviewSelectedAddressParams);
}

void TAddressCheckForm::viewOptionsChanged()
{
    // All eight flags are copied on every toggle, so Options never depends on which control
    // changed.
    TAddressCheckOptions &o = m_controller->Options;
    o.GraphView = GraphView->isChecked();
    o.StandardInformation = OrvikStandardInformationView->isChecked();
    o.CurrentDate = CurrentDateView->isChecked();
    o.CurrentTime = CurrentTimeView->isChecked();
    o.ViewIPAddress = ViewIPAddress->isChecked();
    o.QuickAgregation = QuickAgregation->isChecked();
    o.FastSweep = FastSweep->isChecked();
    o.CheckedCurrentAddress = CheckedCurrentAddress->isChecked();
}

// One operation at a time: the actions that start another are off meanwhile.
void TAddressCheckForm::busyChanged(bool busy)
{
    ProcessIndicator->setLit(busy);
    // Stop, Save, Report, Trace and the terminal action stay enabled during an operation, so a run
    // can still be stopped.
    for (QAction *a : {LoadAction, RefreshAction, ScanAction, GetIPInformationAction, CheckSelectedAddressAction})
        a->setEnabled(!busy);
}

void TAddressCheckForm::rangeChanged()
{
    for (int i = 0; i < 4; ++i) {
        // Reads the controller's StartOctets and EndOctets into the fields. These are the same
        // fields that the Take range action reads back.
        SB[i]->setText(m_controller->StartOctets[size_t(i)]);
        EB[i]->setText(m_controller->EndOctets[size_t(i)]);
    }
    IPv6StartEdit->setText(m_controller->IPv6Start);
    IPv6StartEnd->setText(m_controller->IPv6End);
}

void TAddressCheckForm::convertChanged()
{
    const TConvertPanel &c = m_controller->Convert;
    for (int i = 0; i < 4; ++i)
        CB[i]->setText(c.Octets[size_t(i)]);
    CBStr->setText(c.Dotted);
    CBDw->setText(c.DoubleWord);
    CBBin->setText(c.Binary);
    CBv6->setText(c.IPv6);
}

void TAddressCheckForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Shown runs after the base class has handled the event. The connection lamp is checked again
    // on each show.
    m_controller->Shown();
    ConnectIndicator->setLit(Platform::isConnected());
}

// Closing stops what runs and empties the grid.
void TAddressCheckForm::done(int result)
{
    // Every close path passes through here (accept, reject, Exit and the window's close button),
    // so the controller always gets Closed before the dialog finishes.
    m_controller->Closed();
    TModalForm::done(result);
}

bool TAddressCheckForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < 4; ++i)
            if (watched == SB[i] || watched == EB[i])
                static_cast<QLineEdit *>(watched)->clear();
        if (watched == RzDBGrid1)
            PreviewSelectedAddressParams();
    } else if (event->type() == QEvent::KeyRelease && watched == RzDBGrid1) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            PreviewSelectedAddressParams();
    }
    // The filter never consumes an event. Each one goes on to the base class and then to the
    // widget.
    return TModalForm::eventFilter(watched, event);
}

void TAddressCheckForm::GetIPInformationActionExecute()
{
    // Both texts go as entered, and the controller parses and checks them.
    m_controller->ScanSubnet(AddressEdit->text(), AddressNoEdit->text());
}

void TAddressCheckForm::AddAressesInfoActionExecute()
{
    // The eight octet texts are passed raw, in field order, to TakeRange.
    std::array<QString, 4> start, end;
    for (int i = 0; i < 4; ++i) {
        start[size_t(i)] = SB[i]->text();
        end[size_t(i)] = EB[i]->text();
    }
    m_controller->TakeRange(start, end);
}

void TAddressCheckForm::PreviewSelectedAddressParams()
{
    // Row 0 is previewed when the grid has no current index.
    m_controller->PreviewRow(RzDBGrid1->currentIndex().isValid() ? RzDBGrid1->currentIndex().row() : 0);
}

void TAddressCheckForm::LoadActionExecute()
{
    const QString file = chooseFile(9);
    // An empty file name from chooseFile leaves the list unchanged.
    if (!file.isEmpty())
        m_controller->Load(file);
}

void TAddressCheckForm::SaveActionExecute()
{
    const QString file = chooseFile(10);
    QString error;
    // An empty name skips saving. A failed save shows the error text that Save filled in.
    if (!file.isEmpty() && !m_controller->Save(file, &error))
        ShowFailure(error);
}

// The trace route window takes the convert panel's address.
void TAddressCheckForm::TraceAddressActionExecute()
{
    // TraceAddress is an optional callback. Without it the action does nothing.
    if (TraceAddress)
        TraceAddress(CBStr->text());
}

// The neighbour table (the ARP cache) in a terminal window that stays open:
// `ip neigh` refreshed by watch, started with an argument list.
void TAddressCheckForm::CmdActionExecute()
{
    // x-terminal-emulator is tried first, then xterm. If neither is found, a message is shown and
    // nothing is started.
    QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty())
        terminal = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    if (terminal.isEmpty()) {
        ShowFailure(QStringLiteral("No terminal emulator (x-terminal-emulator or xterm) was found: "
                                   "the neighbour table cannot be shown."));
        return;
    }
    const bool watch = !QStandardPaths::findExecutable(QStringLiteral("watch")).isEmpty();
    // With watch, the table refreshes in place, and -x passes "ip neigh" to exec without a shell.
    // Without watch, -hold keeps the window open after ip exits.
    const QStringList args = watch ? QStringList{"-e", "watch", "-x", "ip", "neigh"}
                                   : QStringList{"-hold", "-e", "ip", "neigh"};
    // The terminal starts detached with "/" as its working directory. startDetached returns false
    // when the program cannot be launched.
    if (!QProcess::startDetached(terminal, args, QStringLiteral("/")))
        ShowFailure(QStringLiteral("The terminal emulator %1 could not be started.").arg(terminal));
}

void TAddressCheckForm::SetPaneColors(const TPaneColors &colors)
{
    TModalForm::SetPaneColors(colors);
    // The controller keeps its own copy of the pane colours, set each time the form's colours
    // change.
    m_controller->Colors = colors;
}
