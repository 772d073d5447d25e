#pragma once
#include "data/ResultTable.h"
#include <QString>

// Result files: one table per file, kept as an SQLite database that records
// the field list (name, type, size, order) and the rows. The database is
// marked with our application id and format version; anything else is not a
// result file.
namespace ResultFile {

// Marks written into the database header.
constexpr qint32 ApplicationId = 0x4F525631; // "ORV1"
constexpr int FormatVersion = 1;

// Bounds that a file must keep to be loaded.
struct TLimits {
    qint64 MaxFileBytes = qint64(1) << 30;
    int MaxFields = 256;
    int MaxFieldNameLength = 128;
    int MaxTextSize = 32767;            // largest size of a text field
    qint64 MaxRows = 10'000'000;
    qint64 MaxCells = 100'000'000;      // rows x fields
    qint64 MaxBlobBytes = qint64(64) << 20;
};

// Writes the table to fileName: the database is built in a temporary file
// in the same folder and renamed over fileName only when it is complete, so
// a failed save leaves a previous file as it was. False (with the reason in
// *error) when the file could not be written.
bool Save(const TResultTable &table, const QString &fileName, QString *error = nullptr);

// Replaces the table's fields and rows with the file's. The file is opened
// read-only and must be one of ours, intact, of the expected shape and
// within the limits. On any failure the table keeps its fields, is left
// empty, and false is returned with the reason in *error. When expected is
// given, a file whose field list differs from it is refused too.
bool Load(TResultTable &table, const QString &fileName, QString *error = nullptr,
          const TFieldDefs *expected = nullptr, const TLimits &limits = TLimits());

// The companion file of a chosen file: same folder and base name, the
// companion extension (".pra", ".idi") in place of the chosen file's last
// extension ("x.dat.prd" -> "x.dat.pra", "x" -> "x.pra").
QString CompanionFileName(const QString &fileName, const QString &companionExtension);

} // namespace ResultFile
