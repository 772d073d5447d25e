#pragma once
#include "data/ResultTable.h"
#include <QString>
#include <atomic>
#include <functional>
#include <limits>

class TBackgroundWorker;
class TWorkerJob;

// Result files: one table per file, kept as an SQLite database marked with
// our application id and format version. The field list (name, type, size,
// order) is in the table orvik_fields, the rows in the table "rows" whose
// columns are named after the fields, so that standard tools read the file
// as it is:
//   sqlite3 PingData.prd 'select URL, ReplayTime from rows'
// Files of the first format (rows in orvik_rows, columns c0, c1, ...) still
// load. Anything else is not a result file.
//
// Read and Write keep no state and touch no table: a worker thread may run
// them. Load and Save are the same on a table, for the thread that owns it.
namespace ResultFile {

// Marks written into the database header.
constexpr qint32 ApplicationId = 0x4F525631; // "ORV1"
constexpr int FormatVersion = 2;

// Bounds that a file must keep to be loaded. Decoded bytes are what the rows
// take in memory (TRowStore: the cells, then the texts' and blobs' bytes):
// checked against the row and field counts and the lengths of the texts and
// blobs before any row is read, then as values are read. 512 MiB holds a day
// of monitoring (a ping every 300 ms, 288,000 rows) with every text at its
// field's size, about 310 MiB; a usual day counts about 60 MiB.
struct TLimits {
    qint64 MaxFileBytes = qint64(1) << 30;
    int MaxFields = 256;
    int MaxFieldNameLength = 128;
    int MaxTextSize = 32767; // largest size of a text field
    qint64 MaxDecodedBytes = qint64(512) << 20;
    qint64 MaxBlobBytes = qint64(64) << 20;
    // Rows a window holds at most (a window that keeps few rows refuses a
    // file of more before reading them).
    qint64 MaxRows = std::numeric_limits<int>::max();
};

// A table's fields and rows on their own: taken from a table on its thread
// (TableData, cheap: the rows are shared until the table changes), read and
// written on any thread, put into a table on its thread (TResultTable::Replace).
struct TTableData {
    TFieldDefs Fields;
    TRowStore Rows;
    // After a read: what the rows take by the decoded-bytes count.
    qint64 DecodedBytes = 0;
};
inline TTableData TableData(const TResultTable &table) { return {table.FieldDefs(), table.Rows()}; }

// Rows done out of total, called on the thread doing the work: once the total
// is known, every few thousand rows, and at the end.
using TProgress = std::function<void(qint64 done, qint64 total)>;

// Writes the table to fileName: the database is built in a temporary file in
// the same folder and renamed over fileName only when it is complete, so a
// failed or cancelled save leaves a previous file as it was. A new file gets
// the permissions of any new file (0666 less the umask), a replaced one keeps
// its own. Only a regular file (or no file) is replaced: a folder, device,
// pipe or socket of that name is refused before anything is written. False
// with the reason in *error when it was not written; setting *cancel to true
// ends the write early.
bool Write(const TTableData &data, const QString &fileName, QString *error = nullptr,
           const TProgress &progress = {}, const std::atomic_bool *cancel = nullptr);

// A table and the file it goes to.
struct TFileWrite {
    const TTableData *Data;
    QString FileName;
};
// Writes several tables as Write does, all or none: each is built in its
// temporary file first, and the files are renamed into place only when every
// one was built. *error names the file that failed ("name: reason"). The
// progress counts the rows of all tables together.
bool WriteAll(const QList<TFileWrite> &writes, QString *error = nullptr, const TProgress &progress = {},
              const std::atomic_bool *cancel = nullptr);

// Reads the file, opened read-only, into *data. It must be one of ours,
// intact and within the limits; when expected is given, its field list must
// be exactly that, which is checked before any row is read. False with the
// reason in *error (and *data empty) otherwise; setting *cancel to true ends
// the read early.
bool Read(const QString &fileName, TTableData *data, QString *error = nullptr, const TFieldDefs *expected = nullptr,
          const TLimits &limits = TLimits(), const TProgress &progress = {},
          const std::atomic_bool *cancel = nullptr);

// What the rows of the file would take by the decoded-bytes count, from the
// row and field counts and the lengths SQLite keeps of texts and blobs: the
// file is checked as Read checks it up to its rows, whose values are not
// read. False with the reason in *error when Read would refuse it on these
// grounds.
bool CountBytes(const QString &fileName, qint64 *bytes, QString *error = nullptr, const TFieldDefs *expected = nullptr,
                const TLimits &limits = TLimits());

// A window's load, the one way every window loads: the file is read on
// worker against limits, with progress in percent posted to the worker's
// owner thread; then done gets the rows, or an empty table and the reason
// ("<file>: <why>") it was not loaded. The worker's Cancel (a window's Stop)
// ends the read and drops its answer: done is not called then.
void ReadOnWorker(TBackgroundWorker &worker, const QString &fileName, const TFieldDefs &expected,
                  const TLimits &limits, std::function<void(int percent)> progress,
                  std::function<void(TTableData data, QString error)> done);

// Progress of a read that a worker job posts to its owner as percent.
TProgress PercentSteps(const TWorkerJob &job, std::function<void(int percent)> progress);

// Write of the table's contents.
bool Save(const TResultTable &table, const QString &fileName, QString *error = nullptr);
// Read into the table against the table's own field list: a file of another
// kind of table is refused. On success the table's rows are the file's; on
// any failure the table is left as it was and false is returned.
bool Load(TResultTable &table, const QString &fileName, QString *error = nullptr,
          const TLimits &limits = TLimits());

// The companion file of a chosen file: same folder and base name, the
// companion extension (".pra", ".idi") in place of the chosen file's last
// extension ("x.dat.prd" -> "x.dat.pra", "x" -> "x.pra").
QString CompanionFileName(const QString &fileName, const QString &companionExtension);

} // namespace ResultFile
