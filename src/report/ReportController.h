#pragma once
#include "report/ReportEngine.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

class TBackgroundWorker;
class TResultTable;

// The report window's run controller: prepares the report of a key from
// snapshots of its bound tables on a worker and, for an export, writes the
// file there too, so the window stays live for large tables. A newer run
// replaces one still going; Cancel drops it (a cancelled export leaves no
// file).
class TReportController : public QObject {
    Q_OBJECT
public:
    explicit TReportController(QObject *parent = nullptr);

    // Export kinds, as the file window knows them.
    enum { ExportPdf = 5, ExportHtml = 6, ExportRtf = 7, ExportText = 8 };

    // Binds a data source name of the templates to the table it reads.
    void SetDataSource(const QString &name, TResultTable *table);
    TResultTable *DataSource(const QString &name) const;

    // Writes the PDF (painting is the window layer's); safe on a worker.
    using TPdfWriter = std::function<bool(const QString &fileName, const TPreparedReport &report, bool dataOnly,
                                          QString *error, const std::function<void(int, int)> &progress,
                                          const std::atomic_bool *cancel)>;
    TPdfWriter WritePdf;

    // Prepares the report of key; with exportKind (5..8) also writes it to
    // fileName. Progress is told only when showProgress.
    void Run(quint16 key, int exportKind, const QString &fileName, bool dataOnly, bool showProgress);
    void Cancel();
    // A preparation or export still running.
    bool Busy() const { return m_busy; }
    // The report last prepared, moved out.
    TPreparedReport TakeReport() { return std::move(m_prepared); }

signals:
    // A bound table's rows were replaced (a load).
    void SourceReset(const QString &name);
    // Percent of the run done (preparing is the first half of an export).
    void Progress(int percent);
    // A report has been prepared: TakeReport hands it over.
    void Prepared();
    // The export's file has been written.
    void Written(int exportKind, const QString &fileName);
    void Failure(const QString &text);
    // The run has ended: ok, or failed with the reason.
    void Finished(bool ok, const QString &error);

private:
    struct TAnswer;
    void apply(TAnswer answer);

    QHash<QString, QPointer<TResultTable>> m_sources;
    TBackgroundWorker *m_worker;
    bool m_busy = false;
    TPreparedReport m_prepared;
};
