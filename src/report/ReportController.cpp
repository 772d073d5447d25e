/*
 * Runs a template's preparation, and an optional export, as one job on a TBackgroundWorker. Run
 * snapshots the bound tables, the job calls PrepareReport and then at most one exporter, and its
 * TAnswer reaches apply, which keeps the report and turns the outcome into signals. Run sets
 * m_busy; apply and Cancel clear it.
 */
#include "report/ReportController.h"
#include "data/ResultTable.h"
#include "report/ReportTemplate.h"
#include "report/ReportTextExport.h"
#include "support/BackgroundWorker.h"

#include <memory>

struct TReportController::TAnswer {
    TPrepareResult Prepared;
    int ExportKind = 0;
    QString FileName;
    bool Exported = false;
    QString Error;
};

TReportController::TReportController(QObject *parent)
    : QObject(parent), m_worker(new TBackgroundWorker(this))
{
}

// Binding the same table again changes nothing. Otherwise all of the old table's Reset connections
// to this object are dropped before the new table is connected. A null table leaves the name bound
// to nothing.
void TReportController::SetDataSource(const QString &name, TResultTable *table)
{
    TResultTable *old = m_sources.value(name);
    if (old == table)
        return;
    if (old)
        disconnect(old, &TResultTable::Reset, this, nullptr);
    m_sources.insert(name, table);
    if (table)
        connect(table, &TResultTable::Reset, this, [this, name] { emit SourceReset(name); });
}

TResultTable *TReportController::DataSource(const QString &name) const
{
    return m_sources.value(name);
}

void TReportController::Cancel()
{
    m_worker->Cancel();
    m_busy = false;
}

void TReportController::Run(quint16 key, int exportKind, const QString &fileName, bool dataOnly, bool showProgress)
{
    const TReportTemplate tpl = ReportTemplate(key);
    // Only names bound to a live table are snapshotted; a name left out makes PrepareReport fail
    // with an unbound source.
    TReportSources sources;
    for (const QString &name : tpl.DataSources)
        if (TResultTable *t = m_sources.value(name))
            sources.insert(name, TReportSource::Of(*t));
    m_worker->Cancel(); // a newer request replaces one still running
    m_busy = true;
    // WritePdf is copied into the job, so replacing it later does not affect a running export.
    m_worker->Run<TAnswer>(
        [tpl, sources, exportKind, fileName, dataOnly, showProgress, writePdf = WritePdf,
         this](const TWorkerJob &job) {
            // Progress: preparing is the first half of an export, writing the second.
            auto last = std::make_shared<int>(-1);
            const auto report = [&job, last, showProgress, exportKind, this](int base, int done, int total) {
                if (!showProgress)
                    return;
                // With an export, preparing maps onto 0..50 and writing onto 50..100: 32 of 64
                // rows gives 0 + 32*50/64 = 25, and a total of 0 gives base + span. A repeated
                // percent is not posted.
                const int span = exportKind ? 50 : 100;
                const int percent = base + (total > 0 ? done * span / total : span);
                if (percent == *last)
                    return;
                *last = percent;
                job.Post([this, percent] { emit Progress(percent); });
            };
            TAnswer a;
            a.ExportKind = exportKind;
            a.FileName = fileName;
            a.Prepared = PrepareReport(tpl, sources, [&](int d, int t) { report(0, d, t); }, job.CancelFlag());
            if (!a.Prepared.Ok || !exportKind)
                return a;
            const TPreparedReport &r = a.Prepared.Report;
            switch (exportKind) {
            // The PDF needs WritePdf set. The other kinds check for cancellation first; ExportText
            // and any other nonzero kind write plain text.
            case ExportPdf:
                a.Exported = writePdf && writePdf(fileName, r, dataOnly, &a.Error,
                                                  [&](int d, int t) { report(50, d, t); }, job.CancelFlag());
                break;
            case ExportHtml: a.Exported = !job.Cancelled() && SaveReportFile(fileName, ReportToHtml(r, dataOnly), &a.Error); break;
            case ExportRtf: a.Exported = !job.Cancelled() && SaveReportFile(fileName, ReportToRtf(r, dataOnly), &a.Error); break;
            default: a.Exported = !job.Cancelled() && SaveReportFile(fileName, ReportToText(r, dataOnly), &a.Error); break;
            }
            return a;
        },
        [this](TAnswer a) { apply(std::move(a)); });
}

void TReportController::apply(TAnswer a)
{
    m_busy = false;
    if (!a.Prepared.Ok) {
        // The preview keeps what it showed before.
        emit Failure(QStringLiteral("The report could not be prepared: %1").arg(a.Prepared.Error));
        emit Finished(false, a.Prepared.Error);
        return;
    }
    // The report is kept and Prepared is emitted even when the export then fails.
    m_prepared = std::move(a.Prepared.Report);
    emit Prepared();
    if (a.ExportKind && !a.Exported) {
        emit Failure(QStringLiteral("The report could not be exported: %1").arg(a.Error));
        emit Finished(false, a.Error);
        return;
    }
    if (a.ExportKind)
        emit Written(a.ExportKind, a.FileName);
    emit Finished(true, QString());
}
