#pragma once
// Result tables leave the program as CSV or JSON:
//   - CSV: RFC 4180, UTF-8 without a byte-order mark, CRLF line ends, a
//     header row of the field names; a value holding a comma, a quote or a
//     line break is quoted, quotes doubled; a text that starts with =, +, -,
//     @, a tab or a carriage return gets a ' before it, so a spreadsheet
//     shows it rather than running it as a formula;
//   - JSON: an array of objects keyed by field name, in field order; numbers
//     as numbers, a null field as null, date-times as ISO 8601 texts with
//     milliseconds, bytes as base64 texts.
// A blob field that holds a document (a command's output, a rich-text pane)
// is written as the text a reader sees when the export is told how to get
// it (TBlobTexts); only the other blob fields are bytes.
// Values are written as the table holds them: a masked address stays
// masked. Like the result-file functions they touch no table, so a worker
// thread may run them.
#include "data/ResultFile.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <optional>

enum class TExportFormat { Csv, Json };

// Blob fields that hold a text, by field name, with how the text is got from
// the bytes. Called on the exporting thread.
using TBlobText = std::function<QString(const QByteArray &)>;
using TBlobTexts = QHash<QString, TBlobText>;
// The bytes as UTF-8 text.
QString Utf8BlobText(const QByteArray &bytes);

// The format a file name's extension asks for (".csv", ".json", any case);
// nothing for any other name.
std::optional<TExportFormat> ExportFormatOf(const QString &fileName);

QByteArray TableToCsv(const ResultFile::TTableData &data, const TBlobTexts &texts = {});
QByteArray TableToJson(const ResultFile::TTableData &data, const TBlobTexts &texts = {});

// Writes the table to fileName through a temporary file renamed into place,
// so a failed or cancelled export leaves a previous file as it was. Where
// the folder forbids that but the file may be written, it is written in
// place, its old content put back when that fails. Only a regular file is
// replaced. False with the reason in *error (the system's words where it
// gave them) when nothing was written.
bool ExportTable(const ResultFile::TTableData &data, const QString &fileName, TExportFormat format,
                 QString *error = nullptr, const std::atomic_bool *cancel = nullptr, const TBlobTexts &texts = {});
