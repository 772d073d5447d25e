/*
 * Runs the report window. It holds named result tables and per-key load and save callbacks
 * registered by other windows, and builds the menu, toolbar, option row, preview and status line.
 * Every refresh or export request becomes one background job: run snapshots the tables the current
 * key's template uses, and the worker prepares the report and, for an export, writes the file.
 * apply then updates the preview and status line and emits Finished. A newer request or closing
 * the window cancels the running job, and a table Reset or the Load action schedules one refresh
 * through a zero-delay single-shot timer.
 */
#include "report/ReportUnit.h"
#include "data/ResultTable.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"
#include "report/ReportPreview.h"
#include "report/ReportTextExport.h"
#include "support/BackgroundWorker.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QCheckBox>
#include <QShowEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

TFirstUse<TReportForm> ReportForm;

namespace {

// Tries the desktop's default handler; on failure the message depends on whether xdg-open is on
// the search path. why must not be null, since it is written without a check.
bool openInDesktop(const QString &fileName, QString *why)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        return true;
    *why = QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
               ? QStringLiteral("no program for opening files was found (xdg-open is not installed)")
               : QStringLiteral("the desktop has no program for this kind of file, or could not start it");
    return false;
}

} // namespace

// What a worker job hands back to the window thread: the preparation result, the export kind (0
// for preview only) and file name, and whether and why writing failed.
struct TReportForm::TJobAnswer {
    TPrepareResult Prepared;
    int ExportKind = 0;
    QString FileName;
    bool Exported = false;
    QString Error;
};

// ChooseFile returns an empty name by default, so exports do nothing until a caller installs a
// chooser; OpenFile defaults to the desktop handler.
TReportForm::TReportForm(QWidget *parent)
    : TModalForm(parent), ChooseFile([](int) { return QString(); }),
      OpenFile(openInDesktop),
      m_worker(new TBackgroundWorker(this)), m_refreshSoon(new QTimer(this))
{
    // A load that replaces a table of the report shown (some callers load
    // off the window thread, after their load action has returned) is
    // followed by one Refresh.
    m_refreshSoon->setSingleShot(true);
    // With interval 0 and single shot, several start() calls before the event loop runs again
    // restart one timer and yield a single refresh.
    m_refreshSoon->setInterval(0);
    connect(m_refreshSoon, &QTimer::timeout, this, &TReportForm::RefreshActionExecute);
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Tavi Report"));
    resize(1000, 760);
    // The dialog starts with the preview's last search text; cancelling returns an empty string,
    // which FindActionExecute treats as no search.
    AskSearchText = [this] {
        return QInputDialog::getText(this, QStringLiteral("Search"), QStringLiteral("Text to find:"),
                                     QLineEdit::Normal, ReportPreview->LastSearch());
    };
    // The actions must exist before the menu and toolbar below use them.
    buildActions();

    auto *bar = new QMenuBar(this);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({LoadAction, SaveAction});
    file->addSeparator();
    file->addActions({PrintAction, PrintSettingsAction});
    file->addSeparator();
    file->addActions({ToPDFAction, ToHTMLAction, ToRTFAction, ToTXTAction});
    file->addSeparator();
    file->addAction(ExitAction);
    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->addActions({FindAction, FindNextAction, RefreshAction});
    view->addSeparator();
    view->addActions({PriorAction, NextAction, ZoomUpAction, ZoomDownAction});
    view->addSeparator();
    view->addAction(DeletePageAction);
    m_helpMenu = bar->addMenu(QStringLiteral("&Help"));

    auto *options = new QWidget(this);
    auto *optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(6, 0, 6, 0);
    auto *caption = new QLabel(QStringLiteral("Report of the results obtained"), options);
    caption->setObjectName(QStringLiteral("ReportCaptionLabel"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    ThumbnailCheckBox = new QCheckBox(QStringLiteral("Thumbnail preview"), options);
    ThumbnailCheckBox->setObjectName(QStringLiteral("ThumbnailCheckBox"));
    ThumbnailCheckBox->setChecked(true);
    DataOnlyCheckBox = new QCheckBox(QStringLiteral("Data only"), options);
    DataOnlyCheckBox->setObjectName(QStringLiteral("DataOnlyCheckBox"));
    ShowProgressCheckBox = new QCheckBox(QStringLiteral("Show progress"), options);
    ShowProgressCheckBox->setObjectName(QStringLiteral("ShowProgressCheckBox"));
    ShowProgressCheckBox->setChecked(true);
    auto *handled = new QLabel(QStringLiteral("Pages handled:"), options);
    PagesHandledLabel = new QLabel(QStringLiteral("0"), options);
    PagesHandledLabel->setObjectName(QStringLiteral("PagesHandledLabel"));
    PageNoLabel = new QLabel(options);
    PageNoLabel->setObjectName(QStringLiteral("PageNoLabel"));
    optionRow->addWidget(caption);
    optionRow->addSpacing(16);
    for (QWidget *w : std::initializer_list<QWidget *>{ThumbnailCheckBox, DataOnlyCheckBox, ShowProgressCheckBox})
        optionRow->addWidget(w);
    optionRow->addStretch(1);
    optionRow->addWidget(handled);
    optionRow->addWidget(PagesHandledLabel);
    optionRow->addSpacing(16);
    optionRow->addWidget(PageNoLabel);

    ReportPreview = new TReportPreview(this);
    auto *status = new QWidget(this);
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(6, 0, 6, 2);
    StatusLabel = new QLabel(status);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ProgressBar = new QProgressBar(status);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setMaximumWidth(260);
    ProgressBar->hide();
    statusRow->addWidget(StatusLabel, 1);
    statusRow->addWidget(ProgressBar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setMenuBar(bar);
    layout->addWidget(buildToolBar());
    layout->addWidget(options);
    layout->addWidget(ReportPreview, 1);
    layout->addWidget(status);

    connect(ReportPreview, &TReportPreview::PageChanged, this, &TReportForm::ReportPreviewPageChanged);
    connect(ThumbnailCheckBox, &QCheckBox::toggled, ReportPreview, &TReportPreview::ShowThumbnails);
    // Shows the page label for an empty report before anything is prepared.
    ReportPreviewPageChanged(0, 0);
}

TReportForm::~TReportForm() = default;

void TReportForm::buildActions()
{
    using K = QKeySequence;
    // Calls the load callback registered for the current key, if any, then always schedules a
    // refresh, so the preview follows the loaded tables even when no callback is set.
    LoadAction = WindowAction(this, "LoadAction", QStringLiteral("Load ... "), K(Qt::CTRL | Qt::Key_L), [this] {
        const auto it = m_callers.constFind(ReportKey);
        if (it != m_callers.constEnd() && it->first)
            it->first();
        m_refreshSoon->start();
    });
    SaveAction = WindowAction(this, "SaveAction", QStringLiteral("Save ... "), K(Qt::CTRL | Qt::Key_S), [this] {
        const auto it = m_callers.constFind(ReportKey);
        if (it != m_callers.constEnd() && it->second)
            it->second();
    });
    PrintAction = WindowAction(this, "PrintAction", QStringLiteral("Print ... "), K(Qt::CTRL | Qt::Key_P), [this] {
        if (ReportPreview->PageCount() > 0 && !ReportPreview->Print())
            showError(QStringLiteral("The report could not be printed."));
    });
    PrintSettingsAction = WindowAction(this, "PrintSettingsAction", QStringLiteral("Print settings ... "),
         K(Qt::CTRL | Qt::ALT | Qt::Key_P), [this] { ReportPreview->PageSetup(); });
    ExitAction = WindowAction(this, "ExitAction", QStringLiteral("Exit ... "), K(Qt::CTRL | Qt::Key_X), [this] { close(); });
    FindAction = WindowAction(this, "FindAction", QStringLiteral("Search ... "), K(Qt::CTRL | Qt::Key_F), [this] { FindActionExecute(); });
    FindNextAction = WindowAction(this, "FindNextAction", QStringLiteral("Find next ... "), K(Qt::CTRL | Qt::ALT | Qt::Key_F),
         [this] { FindNextActionExecute(); });
    RefreshAction = WindowAction(this, "RefreshAction", QStringLiteral("Initial state ... "), K(Qt::Key_F5),
         [this] { RefreshActionExecute(); });
    PriorAction = WindowAction(this, "PriorAction", QStringLiteral("Previous page"), K(Qt::SHIFT | Qt::Key_Left),
         [this] { ReportPreview->Prior(); });
    NextAction = WindowAction(this, "NextAction", QStringLiteral("Next page"), K(Qt::SHIFT | Qt::Key_Right),
         [this] { ReportPreview->Next(); });
    DeletePageAction = WindowAction(this, "DeletePageAction", QStringLiteral("Recycle Bin"), K(Qt::ALT | Qt::Key_Delete),
         [this] { DeletePageActionExecute(); });
    ZoomUpAction = WindowAction(this, "ZoomUpAction", QStringLiteral("Zoom in"), K(Qt::CTRL | Qt::Key_Up), [this] { ZoomUpActionExecute(); });
    ZoomDownAction = WindowAction(this, "ZoomDownAction", QStringLiteral("Zoom out"), K(Qt::CTRL | Qt::Key_Down),
         [this] { ZoomDownActionExecute(); });
    // Export kinds: 5 PDF, 6 HTML, 7 RTF, 8 TXT. run maps each kind to its writer, and apply uses
    // 8 to skip opening the file.
    ToPDFAction = WindowAction(this, "ToPDFAction", QStringLiteral("Convert to PDF"), K(), [this] { ExportData(5); });
    ToHTMLAction = WindowAction(this, "ToHTMLAction", QStringLiteral("Convert to HTML"), K(), [this] { ExportData(6); });
    ToRTFAction = WindowAction(this, "ToRTFAction", QStringLiteral("Convert to RTF"), K(), [this] { ExportData(7); });
    ToTXTAction = WindowAction(this, "ToTXTAction", QStringLiteral("Convert to TXT"), K(), [this] { ExportData(8); });
}

QWidget *TReportForm::buildToolBar()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ToolPanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    // setText and setIcon come after setDefaultAction, so they override the action's own text and
    // icon; an empty text gives an icon-only button.
    const auto button = [&](const char *name, const QString &text, QStyle::StandardPixmap icon, QAction *action) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    button("LoadButton", QStringLiteral("Load"), QStyle::SP_DialogOpenButton, LoadAction);
    button("SaveButton", QStringLiteral("Save"), QStyle::SP_DialogSaveButton, SaveAction);
    button("PrintButton", QStringLiteral("Print"), QStyle::SP_FileDialogDetailedView, PrintAction);
    button("SearchButton", QStringLiteral("Search"), QStyle::SP_FileDialogContentsView, FindAction);
    button("RefreshButton", QString(), QStyle::SP_BrowserReload, RefreshAction);
    row->addSpacing(8);
    button("PriorButton", QString(), QStyle::SP_ArrowLeft, PriorAction);
    button("NextButton", QString(), QStyle::SP_ArrowRight, NextAction);
    button("DeletePageButton", QString(), QStyle::SP_TrashIcon, DeletePageAction);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Zoom [%]"), panel));
    button("ZoomDownButton", QString(), QStyle::SP_ArrowDown, ZoomDownAction);
    ZoomPercent = new QLineEdit(QStringLiteral("100"), panel);
    ZoomPercent->setObjectName(QStringLiteral("ZoomPercent"));
    // Read-only, so the zoom changes only through the zoom actions.
    ZoomPercent->setReadOnly(true);
    ZoomPercent->setAlignment(Qt::AlignCenter);
    ZoomPercent->setMaximumWidth(48);
    row->addWidget(ZoomPercent);
    button("ZoomUpButton", QString(), QStyle::SP_ArrowUp, ZoomUpAction);
    row->addSpacing(8);
    button("PDFButton", QStringLiteral("PDF"), QStyle::SP_FileIcon, ToPDFAction);
    button("HTMLButton", QStringLiteral("HTML"), QStyle::SP_FileIcon, ToHTMLAction);
    button("RTFButton", QStringLiteral("RTF"), QStyle::SP_FileIcon, ToRTFAction);
    button("TXTButton", QStringLiteral("TXT"), QStyle::SP_FileIcon, ToTXTAction);
    row->addStretch(1);
    return panel;
}

void TReportForm::SetDataSource(const QString &name, TResultTable *table)
{
    // The same pointer means nothing to do, which also keeps the Reset connection from being made
    // twice.
    TResultTable *old = m_sources.value(name);
    if (old == table)
        return;
    // Only the old table's Reset connections to this form are dropped.
    if (old)
        disconnect(old, &TResultTable::Reset, this, nullptr);
    m_sources.insert(name, table);
    // A null table leaves a null entry, so DataSource returns null and nothing is connected.
    if (table)
        connect(table, &TResultTable::Reset, this, [this, name] {
            // A Reset refreshes only while the window is shown and the current key's report reads
            // that source; any other Reset is ignored.
            if (isVisible() && ReportTemplate(ReportKey).DataSources.contains(name))
                m_refreshSoon->start();
        });
}

TResultTable *TReportForm::DataSource(const QString &name) const
{
    return m_sources.value(name);
}

void TReportForm::SetCallerActions(int key, std::function<void()> load, std::function<void()> save)
{
    // A later call for the same key replaces both callbacks.
    m_callers.insert(key, {std::move(load), std::move(save)});
}

void TReportForm::SetHelpActions(const QList<QAction *> &actions)
{
    m_helpMenu->clear();
    m_helpMenu->addActions(actions);
}

bool TReportForm::Busy() const
{
    // True from run until apply or done sets the count back to zero.
    return m_jobs > 0;
}

void TReportForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Only a show requested by the program prepares the report again; one sent by the window
    // system, such as a restore, does not.
    if (!event->spontaneous())
        RefreshActionExecute();
}

void TReportForm::done(int result)
{
    // Closing stops a preparation or export at once; a cancelled export
    // leaves no file.
    m_worker->Cancel();
    // Busy reports false from here on, whatever the cancelled job still does.
    m_jobs = 0;
    ProgressBar->hide();
    TModalForm::done(result);
}

void TReportForm::showZoom()
{
    // Example: three zoom-ins from 1.0 give 1.3 and show 130; lround hides the floating-point
    // remainder of the 0.1 steps.
    ZoomPercent->setText(QString::number(std::lround(ZoomValue * 100)));
    ReportPreview->SetZoom(ZoomValue);
}

void TReportForm::ZoomUpActionExecute()
{
    ZoomValue += 0.1;
    // The zoom stays within 10 % to 300 %.
    if (ZoomValue > 3.0)
        ZoomValue = 3.0;
    showZoom();
}

void TReportForm::ZoomDownActionExecute()
{
    ZoomValue -= 0.1;
    if (ZoomValue < 0.1)
        ZoomValue = 0.1;
    showZoom();
}

void TReportForm::RefreshActionExecute()
{
    // Refresh resets the zoom to 100 % and prepares with no export kind.
    ZoomValue = 1.0;
    showZoom();
    run(0, QString());
}

void TReportForm::ExportData(int kind)
{
    // An empty name, from the chooser or when none is set, drops the export before any work
    // starts.
    const QString file = ChooseFile ? ChooseFile(kind) : QString();
    if (file.isEmpty())
        return;
    run(kind, file);
}

// Prepares the key's report from snapshots of its tables on the worker and,
// for an export, writes the file there too; the answer lands in apply().
void TReportForm::run(int exportKind, const QString &fileName)
{
    const TReportTemplate tpl = ReportTemplate(ReportKey);
    TReportSources sources;
    // Sources the template names but for which no table is set are left out of the snapshot.
    for (const QString &name : tpl.DataSources)
        if (TResultTable *t = m_sources.value(name))
            sources.insert(name, TReportSource::Of(*t));
    // The options are read here on the window thread; the worker sees only the copied values.
    const bool dataOnly = DataOnlyCheckBox->isChecked();
    const bool progress = ShowProgressCheckBox->isChecked();
    StatusLabel->clear();
    m_worker->Cancel(); // a newer request replaces one still running
    m_jobs = 1;
    if (progress) {
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        ProgressBar->show();
    }
    m_worker->Run<TJobAnswer>(
        [tpl, sources, exportKind, fileName, dataOnly, progress, this](const TWorkerJob &job) {
            // Progress: preparing is the first half of an export, writing the second.
            auto last = std::make_shared<int>(-1);
            const auto report = [&job, last, progress, exportKind, this](int base, int done, int total) {
                if (!progress)
                    return;
                const int span = exportKind ? 50 : 100;
                // Preview-only jobs use 0–100 for preparation; exports use 0–50 for preparing and
                // 50–100 for writing. E.g. an export that has prepared 3 of 10 shows 15, and a PDF
                // with 3 of 10 pages written shows 65. A total of 0 counts as the whole span.
                const int percent = base + (total > 0 ? done * span / total : span);
                // Skips posting when the percent is unchanged, so the window thread gets one
                // update per step rather than one per row.
                if (percent == *last)
                    return;
                *last = percent;
                job.Post([this, percent] { ProgressBar->setValue(percent); });
            };
            TJobAnswer a;
            a.ExportKind = exportKind;
            a.FileName = fileName;
            a.Prepared = PrepareReport(tpl, sources, [&](int d, int t) { report(0, d, t); }, job.CancelFlag());
            // A failed preparation ends the job without writing; preview-only jobs stop here as
            // well.
            if (!a.Prepared.Ok || !exportKind)
                return a;
            const TPreparedReport &r = a.Prepared.Report;
            switch (exportKind) {
            case 5:
                a.Exported = WriteReportPdf(fileName, r, dataOnly, &a.Error, [&](int d, int t) { report(50, d, t); },
                                            job.CancelFlag());
                break;
            // These writers check for cancellation once before building the bytes, so a job
            // cancelled by then writes no file.
            case 6: a.Exported = !job.Cancelled() && SaveReportFile(fileName, ReportToHtml(r, dataOnly), &a.Error); break;
            case 7: a.Exported = !job.Cancelled() && SaveReportFile(fileName, ReportToRtf(r, dataOnly), &a.Error); break;
            // The default branch covers kind 8 and every other non-PDF kind.
            default: a.Exported = !job.Cancelled() && SaveReportFile(fileName, ReportToText(r, dataOnly), &a.Error); break;
            }
            return a;
        },
        [this](TJobAnswer a) { apply(std::move(a)); });
}

void TReportForm::apply(TJobAnswer a)
{
    m_jobs = 0;
    ProgressBar->hide();
    if (!a.Prepared.Ok) {
        // The preview keeps what it showed before.
        showError(QStringLiteral("The report could not be prepared: %1").arg(a.Prepared.Error));
        emit Finished(false, a.Prepared.Error);
        return;
    }
    // The preview is updated even when the export then fails, since preparation succeeded.
    ReportPreview->SetReport(std::move(a.Prepared.Report));
    // Reapplies the current zoom to the new report.
    ReportPreview->SetZoom(ZoomValue);
    if (a.ExportKind && !a.Exported) {
        showError(QStringLiteral("The report could not be exported: %1").arg(a.Error));
        emit Finished(false, a.Error);
        return;
    }
    if (a.ExportKind) {
        QString why;
        // TXT files are not opened; without an OpenFile function, the write is only reported.
        if (a.ExportKind == 8 || !OpenFile || OpenFile(a.FileName, &why))
            showInfo(QStringLiteral("The report was written to %1").arg(a.FileName));
        else
            showError(QStringLiteral("The report was written to %1 but could not be opened: %2").arg(a.FileName, why));
    }
    emit Finished(true, QString());
}

void TReportForm::showError(const QString &text)
{
    // Errors show in red; showInfo clears the style again.
    StatusLabel->setStyleSheet(QStringLiteral("color: rgb(255, 96, 96);"));
    StatusLabel->setText(text);
}

void TReportForm::showInfo(const QString &text)
{
    StatusLabel->setStyleSheet(QString());
    StatusLabel->setText(text);
}

void TReportForm::ReportPreviewPageChanged(int pageNo, int pageCount)
{
    QString label = QStringLiteral("Page 1 of ");
    // Replaces the 1 with the page number, at least 1: page 0 of 0 reads "Page 1 of 0".
    label.replace(QLatin1Char('1'), QString::number(qMax(1, pageNo)));
    PageNoLabel->setText(label + QString::number(pageCount));
}

void TReportForm::FindActionExecute()
{
    const QString text = AskSearchText ? AskSearchText() : QString();
    // A cancelled or empty input does nothing and leaves the status line as it was.
    if (text.isEmpty())
        return;
    if (!ReportPreview->Find(text))
        showError(QStringLiteral("\"%1\" was not found.").arg(text));
    else
        StatusLabel->clear();
}

void TReportForm::FindNextActionExecute()
{
    // With no earlier search, Find next asks for the text just as Search does.
    if (ReportPreview->LastSearch().isEmpty())
        return FindActionExecute();
    if (!ReportPreview->FindNext())
        showError(QStringLiteral("\"%1\" was not found.").arg(ReportPreview->LastSearch()));
}

void TReportForm::DeletePageActionExecute()
{
    ReportPreview->DeletePage();
}
