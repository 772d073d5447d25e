/*
 * The main window's controller side: it routes the window's actions into a ping controller,
 * mirrors the controller's signals into the results pane, charts, labels, lamps and progress bar,
 * and saves panes as RTF. Control goes from an action through m_controller, whose signals come
 * back to the slots connected in wireController, so wireController must run before any run starts.
 * On the first show only, FormShow reads the settings and creates the data sets before the result
 * grids are bound to their models. The window, the controller and the lambdas share the global
 * PingDataModule tables and the lazily built charts.
 */
#include "app/MainMenuUnit.h"

#include "address/RegionUnit.h"
#include "address/ScanAddressesUnit.h"
#include "address/Whois.h"
#include "data/FileManagerUnit.h"
#include "data/PingDataUnit.h"
#include "widgets/ResultGrid.h"
#include "data/TraceDataUnit.h"
#include "geo/WebBrowser.h"
#include "geo/WebSheet.h"
#include "platform/Connectivity.h"
#include "settings/PingSettingsStore.h"
#include "console/DOSConsoleUnit.h"
#include "tcp/TCPMonitorUnit.h"
#include "netmon/NetUnit.h"
#include "trace/TraceAddressUnit.h"
#include "settings/ServiceSettings.h"
#include "settings/PingSystemSettingsUnit.h"
#include "widgets/IndicatorLamp.h"
#include "support/Orvik_File.h"
#include "support/Orvik_Net.h"
#include "widgets/PaneRtf.h"
#include "report/ReportUnit.h"
#include "report/RtfWriter.h"
#include "widgets/RichTextPane.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QFontMetricsF>
#include <QTimer>
#include <cmath>

// Global handle to the main window; it starts null.
TMainMenuForm *MainMenuForm = nullptr;



TMainMenuForm::~TMainMenuForm() = default;

// The controller never stores the address; AddressText reads the box whenever the controller asks,
// so a run sees what is typed at that moment.
void TMainMenuForm::wireController()
{
    TPingController *s = m_controller;
    s->AddressText = [this] { return AddressEdit->text(); };
    // Copies the view checkboxes into the controller now, so a run started before any checkbox
    // changes still follows the window.
    viewOptionsChanged();
    connect(s, &TPingController::StateChanged, this, &TMainMenuForm::stateChanged);
    connect(s, &TPingController::PaneCleared, DebugMemo, &TRichTextPane::Clear);
    connect(s, &TPingController::PaneLines, this, &TMainMenuForm::writePane);
    connect(s, &TPingController::PaneScrolled, DebugMemo, &TRichTextPane::ScrollToEnd);
    connect(s, &TPingController::ChartPoint, this, &TMainMenuForm::addChartPoint);
    connect(s, &TPingController::ChartReplaced, this, &TMainMenuForm::replaceChart);
    connect(s, &TPingController::ChartCleared, this, &TMainMenuForm::clearChart);
    // Transcript lines go to the address ping pane, not the results pane.
    connect(s, &TPingController::TranscriptLine, this,
            [this](const QString &line) { Orvik_Net::WriteReport(AddressPingMemo, line); });
    connect(s, &TPingController::PingChartCleared, this, &TMainMenuForm::clearPingChart);
    connect(s, &TPingController::PingChartBar, this, &TMainMenuForm::addPingChartBar);
    connect(s, &TPingController::PacketLabels, this, [this](const QString &sent, const QString &received, const QString &lost) {
        SentLabel->setText(sent);
        ReceivedLabel->setText(received);
        LostLabel->setText(lost);
    });
    connect(s, &TPingController::Progress, this, [this](int percent, const QString &text) {
        // A progress bar repaints at once when its value moves; held, it is
        // drawn with the rest of the ping's changes in one frame.
        PingProgressBar->setUpdatesEnabled(false);
        PingProgressBar->setValue(percent);
        PingProgressBar->setUpdatesEnabled(true);
        // A null text leaves the remaining-time label as it is, while an empty but non-null text
        // blanks it.
        if (!text.isNull())
            RemaningLabel->setText(text);
    });
    connect(s, &TPingController::AddressMapDue, this, &TMainMenuForm::RefreshAddressMap);
    connect(s, &TPingController::Failure, this, [this](const QString &message) { ShowFailure(message); });
    connect(s, &TPingController::PingStarted, this, &TMainMenuForm::showFirstPages);
    connect(s, &TPingController::AddressListRead, this, &TMainMenuForm::showAddressList);
}

// Each of the nine view options mirrors one checkbox.
void TMainMenuForm::viewOptionsChanged()
{
    TPingViewOptions &o = m_controller->Options;
    o.Detailed = OrvikStandardInformationView->isChecked();
    o.CurrentDate = CurrentDateView->isChecked();
    o.CurrentTime = CurrentTimeView->isChecked();
    o.SystemInformation = SystemInformationView->isChecked();
    o.DNSInformation = DNSInformationView->isChecked();
    o.ViewIPAddress = ViewIPAddress->isChecked();
    o.Graph = GraphView->isChecked();
    o.ClearGraph = ClearGraph->isChecked();
    o.Alert = AlertView->isChecked();
}

// Also called from FormShow, so the lamp is right before the connect timer's first tick.
void TMainMenuForm::ConnectTimerTimer()
{
    ConnectIndicator->setLit(m_connectivity->connected());
}

void TMainMenuForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The flag keeps FormShow to the first show; showing the window again does not reload settings
    // or recreate the data sets.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TMainMenuForm::event(QEvent *event)
{
    // The base class handles the event first and its result is returned unchanged.
    const bool done = QMainWindow::event(event);
    // The round-trip chart comes once the window's first frame is drawn, so
    // the window is on screen without waiting for the chart.
    if (event->type() == QEvent::Paint && !m_tripChart && !m_chartDue) {
        // m_chartDue stops repeated paints from queuing more builds before the first one runs;
        // once m_tripChart exists the test fails for good.
        m_chartDue = true;
        QTimer::singleShot(0, this, &TMainMenuForm::buildProcessGraph);
    }
    return done;
}

// Tab stops of the results pane that line the summary's values up in one
// column: the first between its two-tab and its one-tab labels, the second
// past the widest label (bullet lines are indented by the list).
void TMainMenuForm::alignSummaryColumns()
{
    QTextDocument *doc = DebugMemo->document();
    const QFontMetricsF metrics(doc->defaultFont());
    // Returns the widest label's advance, or the narrowest's when asked; the narrowest search
    // starts at 1e9 so the first label replaces it.
    const auto widest = [&metrics](const QStringList &labels, bool narrowest = false) {
        qreal w = narrowest ? 1e9 : 0;
        for (const QString &l : labels)
            w = narrowest ? std::min(w, metrics.horizontalAdvance(l)) : std::max(w, metrics.horizontalAdvance(l));
        return w;
    };
    const qreal gap = metrics.horizontalAdvance(QStringLiteral("  "));
    const qreal twoTab = widest(SummaryLabels(2));
    const qreal oneTab = widest(SummaryLabels(1), true);
    // When every two-tab label is narrower than the narrowest one-tab label, the stop falls
    // halfway between: 40 and 60 give 50. Otherwise it sits past the widest two-tab label plus two
    // spaces: 70 with a gap of 8 gives 78.
    const qreal first = twoTab < oneTab ? (twoTab + oneTab) / 2 : twoTab + gap;
    // The second stop clears the widest one-tab label plus the list indent and is never left of
    // the first: a label of 90, an indent of 40 and a gap of 8 give max(50, 130) + 8 = 138.
    const qreal second = std::max(first, widest(SummaryLabels(1)) + doc->indentWidth()) + gap;
    DebugMemo->SetTabs({QTextOption::Tab(first, QTextOption::LeftTab), QTextOption::Tab(second, QTextOption::LeftTab)});
}

void TMainMenuForm::FormShow()
{
    // Tabs are set before loadSettings, which may already write lines to the pane.
    alignSummaryColumns();
    m_controller->Fields.WebPageInfo = false;
    ConnectTimerTimer();
    loadSettings();
    // The data sets are created before the grids are bound, since the grids take their models from
    // them.
    PingDataModule->CreateDataSets();
    TraceDataModule->CreateDataSets();
    BindResultGrid(PingDBGrid, PingDataModule->PingDataSource->Model());
    BindResultGrid(AddressDBGrid, PingDataModule->AddressDataSource->Model());
    AddressEdit->setFocus();
}

// First start: make the system folder and write the standard settings. A
// folder that cannot be written is reported once; the program goes on with
// the standard and built-in values. Then the settings file is read.
void TMainMenuForm::loadSettings()
{
    TPingSettingsStore &store = PingSettingsStore();
    bool reported = false;
    const QString folder = PingSettingsFolder();
    // The first start is recognised by the missing folder alone; an existing folder skips creation
    // and the writing of the standard settings.
    if (!QFileInfo(folder).isDir()) {
        const bool created = Orvik_File::CreateNewFolder(folder);
        // The store takes the standard settings before the save, so the file written and the
        // values in use agree.
        store.SetValue(TPingSettings());
        QString why;
        // When the folder was not created, the save is not tried.
        if (!created || !SavePingSettings(PingSettingsFileName(), store.Value(), &why)) {
            // An empty folder name means no configuration location was found, so the message names
            // the general configuration location instead of a folder.
            if (folder.isEmpty())
                why = QStringLiteral("the configuration folder %1 cannot be created")
                          .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
            else if (!created)
                why = QStringLiteral("the folder %1 could not be created").arg(folder);
            DebugMemo->AddLine(QStringLiteral("The ping settings could not be stored (%1); "
                                              "the standard settings are in use.").arg(why),
                               m_controller->Colors.Error);
            // Marks the failure as reported, so a service settings failure after it adds no second
            // message.
            reported = true;
        }
    }
    // Loading starts from the store's values; the store is replaced only when the file was read,
    // so a failed read keeps the standard settings.
    TPingSettings settings = store.Value();
    if (LoadPingSettings(PingSettingsFileName(), settings))
        store.SetValue(settings);

    QString serviceError;
    if (!CreateServiceSettingsIfMissing(QString(), &serviceError) && !reported)
        DebugMemo->AddLine(QStringLiteral("The service settings could not be stored (%1); "
                                          "the built-in values are in use.").arg(serviceError),
                           m_controller->Colors.Error);
    // Service keys are for the operator alone.
    QString permissionError;
    // A true result means the file's permissions were narrowed; a false result with an error text
    // is shown as an error, and one without text adds nothing.
    if (TightenServiceSettingsPermissions(QString(), &permissionError))
        DebugMemo->AddLine(QStringLiteral("The service settings file %1 could be read by other users; "
                                          "it is now readable by its owner only.").arg(ServiceSettingsFileName()),
                           m_controller->Colors.Error);
    else if (!permissionError.isEmpty())
        DebugMemo->AddLine(permissionError, m_controller->Colors.Error);
}

void TMainMenuForm::SystemSettingsActionExecute()
{
    // The controller takes the stored settings and the typed ping count only when the dialog
    // returns true.
    if (SystemSettings->Execute())
        m_controller->TakeOverSettings(PingSettingsStore().Value(), SystemSettings->TypedPingCount());
}

void TMainMenuForm::closeEvent(QCloseEvent *event)
{
    // Closing ends every run at once, without a summary.
    ProcessTimer->stop();
    // The timer is stopped before the abort, so it cannot fire during the teardown.
    m_controller->Abort();
    QMainWindow::closeEvent(event);
}

// While a run goes on, the actions that would start another one (or pull
// the tables from under it) are off; the lamps, buttons and pane follow the
// run.
void TMainMenuForm::stateChanged(TPingController::TRunState state)
{
    using S = TPingController::TRunState;
    updateActions();
    // The lamp is lit in four run states: monitoring, list run, preview and files.
    ProcessIndicator->setLit(state == S::Monitoring || state == S::ListRun || state == S::Preview || state == S::Files);
    StartPingButton->setVisible(state != S::Monitoring);
    StopPingButton->setVisible(state == S::Monitoring);
    // While monitoring, the program scrolls the pane after each report.
    const Qt::ScrollBarPolicy bars = state == S::Monitoring ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    DebugMemo->setVerticalScrollBarPolicy(bars);
    DebugMemo->setHorizontalScrollBarPolicy(bars);
    // The cursor changes only on entering or leaving Preview, so each setOverrideCursor on Qt's
    // cursor stack is paired with one restoreOverrideCursor.
    if ((state == S::Preview) != m_waitCursor) {
        m_waitCursor = state == S::Preview;
        if (m_waitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
}

void TMainMenuForm::updateActions()
{
    const bool idle = m_controller->Idle();
    const bool monitoring = m_controller->RunState() == TPingController::TRunState::Monitoring;
    // These stay on while monitoring, so the monitoring action can also end a monitoring run.
    for (QAction *a : {AddressMonitoringAction, PingAction, NewPingAction, RefreshAction, LoadAddressesListAction})
        a->setEnabled(idle || monitoring);
    // These need a fully idle controller, monitoring included.
    for (QAction *a : {StandardPingAction, AddressesListPingAction, ProcessAction, ScanIntervalAction,
                       LoadResultsAddressesAction, AddressInfoAction})
        a->setEnabled(idle);
}

void TMainMenuForm::showFirstPages()
{
    ResultsPageControl->setCurrentIndex(0);
    AddressPageControl->setCurrentIndex(0);
}

// ---- Output -------------------------------------------------------------

void TMainMenuForm::writePane(const TPaneLines &lines)
{
    for (const TPaneLine &line : lines)
        DebugMemo->AddLine(line.Text, line.Color, line.Bullet);
}

void TMainMenuForm::addChartPoint(QPointF point, double axisMin, double axisMax, const TChartMark &mark)
{
    // buildProcessGraph comes before each use of m_tripChart, so a point that arrives before the
    // build deferred from event still has a chart.
    buildProcessGraph();
    m_tripChart->Add(point, axisMin, axisMax, mark);
}

void TMainMenuForm::replaceChart(const QList<QPointF> &points, double axisMin, double axisMax,
                                 const QList<double> &losses)
{
    buildProcessGraph();
    // A tooltip is made from its row when it is shown.
    m_tripChart->Replace(points, axisMin, axisMax, losses, [](double x) {
        const TResultTable &pings = *PingDataModule->PingDataSet;
        // The chart's x is rounded and clamped to the rows: x = 4.6 with three rows gives row 2.
        // An empty table gives an empty tip.
        const int row = qBound(0, qRound(x), pings.RecordCount() - 1);
        return pings.IsEmpty() ? QString() : PingChartMark(pings, row).Tip;
    });
}

void TMainMenuForm::clearChart()
{
    buildProcessGraph();
    // A default axis gives the range a new chart starts from.
    const TScrollingAxis first;
    m_tripChart->Clear(first.Minimum, first.Maximum);
}

void TMainMenuForm::clearPingChart()
{
    buildPingChart();
    m_pingChart->Clear();
}

void TMainMenuForm::addPingChartBar(int value, const QString &label, TColor color)
{
    buildPingChart();
    m_pingChart->AddBar(value, label, toQColor(color));
}

// ---- Runs -------------------------------------------------------------------

void TMainMenuForm::PingActionExecute()
{
    m_controller->Ping();
}

void TMainMenuForm::AddressMonitoringActionExecute()
{
    showFirstPages();
    m_controller->ToggleMonitoring();
}

void TMainMenuForm::AddressesListPingActionExecute()
{
    if (!m_controller->Idle())
        return;
    showFirstPages();
    // The memo's text is split into lines, and those lines are the list the run takes.
    m_controller->StartList(ListLines(AddressesMemo->Text()));
}

void TMainMenuForm::AddressRangeClick()
{
    // Range panel and single-address panel alternate; the button text shows ON while the range
    // panel is visible.
    const bool on = AddressPanel->isHidden();
    AddressPanel->setVisible(on);
    PingAddressPanel->setVisible(!on);
    AddressRange->setText(on ? QStringLiteral("Address range [ ON ] ... ") : QStringLiteral("Address range [ OFF ] ... "));
}

void TMainMenuForm::ProcessActionExecute()
{
    // The process action does something only while the range panel is shown.
    if (!AddressPanel->isHidden())
        ScanIntervalActionExecute();
}

void TMainMenuForm::ScanIntervalActionExecute()
{
    if (!m_controller->Idle())
        return;
    // The list pane is emptied before the check, so a refused range leaves it empty.
    AddressesMemo->Clear();
    const TAddressRange range = ParseAddressRange(StartIPEdit->text(), EndIPEdit->text());
    if (!range.Valid) {
        ShowMessage(QMessageBox::Warning, range.Error);
        return;
    }
    const QString span = QStringLiteral("%1 to %2").arg(TIPv4Address(range.Start).AsString(),
                                                        TIPv4Address(range.End).AsString());
    // Above the refuse limit there is no choice; between the confirm and refuse limits the run
    // needs a Yes.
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
    // The expanded addresses are shown in the list pane as well as handed to the run.
    AddressesMemo->setPlainText(addresses.join(QLatin1Char('\n')));
    showFirstPages();
    m_controller->StartList(addresses);
}

void TMainMenuForm::StopProcessActionExecute()
{
    // The timer stops first, so it cannot restart a run while the controller stops.
    ProcessTimer->stop();
    m_controller->Stop();
}

void TMainMenuForm::StandardPingActionExecute()
{
    if (!m_controller->Idle())
        return;
    // A status ping shows the second results page rather than the first.
    ResultsPageControl->setCurrentIndex(1);
    AddressPageControl->setCurrentIndex(0);
    m_controller->StartStatusPing(AddressEdit->text());
}

void TMainMenuForm::RefreshAddressMap()
{
    ResultsGeolocationActionExecute();
}

void TMainMenuForm::ResultsGeolocationActionExecute()
{
    WebSheet::ResultsGeolocation(WebBrowser, *PingDataModule->AddressDataSet);
    // The pane no longer holds a web page's information.
    m_controller->Fields.WebPageInfo = false;
}

void TMainMenuForm::PreviewAddressesActionExecute()
{
    // A false result means no preview was started, so the pages and the browser are left alone.
    if (!m_controller->BeginPreview())
        return;
    ResultsPageControl->setCurrentIndex(2);
    AddressPageControl->setCurrentIndex(0);
    // The callback holds a QPointer, so it does nothing when the controller is gone before the
    // preview ends.
    WebSheet::PreviewAddress(WebBrowser, AddressEdit, DebugMemo, [controller = QPointer<TPingController>(m_controller)] {
        if (controller)
            controller->EndPreview(true);
    });
}

// Whois of the address box: the region dialog, a ping, then the lookup of
// the box's host, whose lines replace the pane's.
void TMainMenuForm::AddressInformationButtonClick()
{
    if (!m_controller->Idle() || m_controller->PingOut())
        return;
    DebugMemo->Clear();
    TempMemo->Clear();
    RegionForm->Execute();
    // The whois controller and its connections are made once and reused, so repeated clicks do not
    // connect the slots twice.
    if (!m_whois) {
        m_whois = new TWhoisController(this);
        connect(m_whois, &TWhoisController::Failure, this, [this](const QString &message) {
            if (ShowMessage)
                ShowMessage(QMessageBox::Warning, message);
        });
        connect(m_whois, &TWhoisController::Answered, this, [this](const QStringList &lines) {
            ReplaceLines(*DebugMemo, lines, m_controller->Colors.Info);
        });
        connect(m_whois, &TWhoisController::Finished, this, [this](bool ok) {
            if (ok)
                m_controller->Fields.WebPageInfo = true;
        });
    }
    // Any lookup still running from an earlier click is cancelled before the new ping.
    m_whois->Cancel();
    // The ping's end, or its failure to start, gives the address to ask about.
    auto *waiting = new QObject(this);
    const auto lookUp = [this, waiting, done = std::make_shared<bool>(false)] {
        // The shared flag lets only the first of PingApplied and Failure start a lookup, even when
        // both arrive before the deferred delete.
        if (std::exchange(*done, true))
            return;
        waiting->deleteLater();
        // The address box as it is now: the last reply may have come from
        // another host, or none may have come.
        m_whois->StartForHost(StripScheme(AddressEdit->text()), m_controller->Fields.TargetIP());
    };
    // Connected before Ping, so a failure emitted while Ping starts is still caught.
    connect(m_controller, &TPingController::PingApplied, waiting, lookUp);
    connect(m_controller, &TPingController::Failure, waiting, lookUp);
    m_controller->Ping();
}

void TMainMenuForm::NetworkCalculatorActionExecute()
{
    AddressCheckForm->Execute();
}

// Report 1: the address table of the ping runs.
void TMainMenuForm::CreateReportActionExecute()
{
    // ReportKey is set before Execute so the report opens on the address table.
    ReportForm->ReportKey = 1;
    ReportForm->Execute();
}

// The trace route window opens on the address box's text.
void TMainMenuForm::TraceAddressActionExecute()
{
    TraceAddressForm->SetAddress(AddressEdit->text());
    TraceAddressForm->Execute();
}

void TMainMenuForm::NetConsoleActionExecute()
{
    DOSConsoleForm->Execute();
}

void TMainMenuForm::PortScanerActionExecute()
{
    TCPMonitorForm->Execute();
}

void TMainMenuForm::NetControlExecuteActionExecute()
{
    NetForm->Execute();
}

// ---- Tables, files and panes ------------------------------------------------

void TMainMenuForm::NewPingActionExecute()
{
    // Clears all three panes, the ping chart and the controller's data, then drops any cursor set
    // on the window.
    DebugMemo->Clear();
    AddressesMemo->Clear();
    AddressPingMemo->Clear();
    clearPingChart();
    m_controller->Clear();
    unsetCursor();
}

void TMainMenuForm::SaveResultsActionExecute()
{
    LocalFile->FunctionIndex = 2;
    if (LocalFile->Execute() && !LocalFile->FileName.isEmpty())
        m_controller->SaveResults(LocalFile->FileName);
}

void TMainMenuForm::LoadResultsAddressesActionExecute()
{
    LocalFile->FunctionIndex = 1;
    if (LocalFile->Execute() && !LocalFile->FileName.isEmpty())
        m_controller->LoadResults(LocalFile->FileName);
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
        // Returns false in every case, so the show event still reaches the file window.
        if (event->type() == QEvent::Show && watched == LocalFile) {
            // After the window's own show step, which sets the kind's filter.
            QTimer::singleShot(0, this, [] {
                LocalFile->ShowKindText(QStringLiteral("Load addresses list"), QStringLiteral("*.txt;*"),
                                        QStringLiteral("Select [*.txt] file or any other file"));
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
    // Saving text afterwards writes the file as it was read, not the cleaned list.
    m_editingPane = TempMemo;
    LocalFile->FunctionIndex = 1;
    // The filter lives on the stack and is removed right after Execute returns, before it is
    // destroyed.
    TAddressListKind kind;
    LocalFile->installEventFilter(&kind);
    const bool ok = LocalFile->Execute();
    LocalFile->removeEventFilter(&kind);
    if (ok && !LocalFile->FileName.isEmpty())
        m_controller->ReadAddressList(LocalFile->FileName);
}

void TMainMenuForm::showAddressList(const QString &text)
{
    TempMemo->setPlainText(text);
    // The raw text stays in TempMemo; the address list pane gets the cleaned list.
    AddressesMemo->setPlainText(CleanAddressList(TempMemo->Text()));
}

namespace {

// The lines of a pane with their colours; text without a colour of its own
// is in the document's colour.
QList<TRtfLine> paneLines(IRichPane *pane, TColor textColor)
{
    QList<TRtfLine> lines;
    // A rich pane keeps its run colours, a line pane each line's colour, and any other pane gives
    // plain lines in the document colour; no line is a bullet except from a rich pane.
    if (auto *rich = dynamic_cast<TRichTextPane *>(pane)) {
        lines = RichPaneLines(*rich, textColor);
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
    IRichPane *pane = m_editingPane;
    // Nothing is written until some action has chosen a pane.
    if (!pane)
        return;
    LocalFile->FunctionIndex = 7;
    if (!LocalFile->Execute() || LocalFile->FileName.isEmpty())
        return;
    // Written with black as the document's colour; each line keeps its own.
    TRtfWriter writer;
    // Lines whose colour equals the document colour are written as plain text.
    writer.DefaultColor = TColor(0, 0, 0);
    writer.AddLines(paneLines(pane, writer.DefaultColor));
    writer.SaveToFile(LocalFile->FileName);
}
