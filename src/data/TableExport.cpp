#include "data/TableExport.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Rows are encoded into a buffer that goes to the file whenever it grows
// past this size, so a large table is never held twice in memory.
constexpr qsizetype FlushBytes = 1 << 20;

bool isNumber(TFieldType type)
{
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::SmallInt:
    case TFieldType::LongWord: return true;
    default: return false;
    }
}

// How each field is written: its definition and, for a blob that holds a
// text, how to get the text.
struct TColumn {
    TFieldDef Field;
    TBlobText Text;
};
using TColumns = QList<TColumn>;

TColumns columnsOf(const TFieldDefs &fields, const TBlobTexts &texts)
{
    TColumns columns;
    for (const TFieldDef &f : fields)
        columns.append({f, f.Type == TFieldType::Blob ? texts.value(f.Name) : TBlobText()});
    return columns;
}

// A value as text, the way both formats write it (numbers plain, moments in
// ISO 8601, texts in UTF-8, bytes in base64).
QByteArray valueText(const TColumn &column, const QVariant &value)
{
    if (isNumber(column.Field.Type))
        return QByteArray::number(value.toLongLong());
    switch (column.Field.Type) {
    case TFieldType::DateTime: return value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    case TFieldType::Blob:
        return column.Text ? column.Text(value.toByteArray()).toUtf8() : value.toByteArray().toBase64();
    default: return value.toString().toUtf8();
    }
}

void csvField(QByteArray &out, const QByteArray &text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r')) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void jsonString(QByteArray &out, const QByteArray &utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void csvHeader(QByteArray &out, const TColumns &columns)
{
    for (int f = 0; f < columns.size(); ++f) {
        if (f > 0)
            out += ',';
        csvField(out, columns.at(f).Field.Name.toUtf8());
    }
    out += "\r\n";
}

// A text a spreadsheet would take for a formula: it starts with =, +, -, @,
// a tab or a carriage return.
bool formulaLike(const QByteArray &text)
{
    return !text.isEmpty() && QByteArrayView("=+-@\t\r").contains(text.front());
}

void csvRow(QByteArray &out, const TColumns &columns, const TRecord &row)
{
    for (int f = 0; f < columns.size(); ++f) {
        if (f > 0)
            out += ',';
        const QVariant value = f < row.size() ? row.at(f) : QVariant();
        if (value.isNull())
            continue;
        const QByteArray text = valueText(columns.at(f), value);
        // Texts (often from servers) never become formulas: a ' before one
        // makes a spreadsheet show it as it is. Numbers stay numbers.
        csvField(out, !isNumber(columns.at(f).Field.Type) && formulaLike(text) ? '\'' + text : text);
    }
    out += "\r\n";
}

void jsonRow(QByteArray &out, const TColumns &columns, const QList<QByteArray> &keys, const TRecord &row)
{
    out += '{';
    for (int f = 0; f < columns.size(); ++f) {
        if (f > 0)
            out += ',';
        out += keys.at(f);
        out += ':';
        const QVariant value = f < row.size() ? row.at(f) : QVariant();
        if (value.isNull())
            out += "null";
        else if (isNumber(columns.at(f).Field.Type))
            out += valueText(columns.at(f), value);
        else
            jsonString(out, valueText(columns.at(f), value));
    }
    out += '}';
}

// Encodes the table, handing the bytes to sink in pieces; false when sink
// refuses a piece or cancel is raised.
template <class Sink>
bool encode(const ResultFile::TTableData &data, TExportFormat format, const TBlobTexts &texts, Sink sink,
            const std::atomic_bool *cancel)
{
    const TColumns columns = columnsOf(data.Fields, texts);
    QByteArray out;
    out.reserve(FlushBytes + 4096);
    QList<QByteArray> keys;
    if (format == TExportFormat::Csv) {
        csvHeader(out, columns);
    } else {
        for (const TFieldDef &field : data.Fields) {
            QByteArray key;
            jsonString(key, field.Name.toUtf8());
            keys << key;
        }
        out += '[';
    }
    for (qsizetype r = 0; r < data.Rows.size(); ++r) {
        if (format == TExportFormat::Csv) {
            csvRow(out, columns, data.Rows.at(r));
        } else {
            out += r > 0 ? ",\n" : "\n";
            jsonRow(out, columns, keys, data.Rows.at(r));
        }
        if (out.size() >= FlushBytes) {
            if ((cancel && cancel->load()) || !sink(out))
                return false;
            out.clear();
        }
    }
    if (format == TExportFormat::Json)
        out += data.Rows.isEmpty() ? "]\n" : "\n]\n";
    return !(cancel && cancel->load()) && sink(out);
}

QByteArray encodeAll(const ResultFile::TTableData &data, TExportFormat format, const TBlobTexts &texts)
{
    QByteArray all;
    encode(data, format, texts, [&all](const QByteArray &piece) { all += piece; return true; }, nullptr);
    return all;
}

} // namespace

std::optional<TExportFormat> ExportFormatOf(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return TExportFormat::Csv;
    if (fileName.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return TExportFormat::Json;
    return std::nullopt;
}

QString Utf8BlobText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray TableToCsv(const ResultFile::TTableData &data, const TBlobTexts &texts)
{
    return encodeAll(data, TExportFormat::Csv, texts);
}

QByteArray TableToJson(const ResultFile::TTableData &data, const TBlobTexts &texts)
{
    return encodeAll(data, TExportFormat::Json, texts);
}

namespace {

QString systemError(int code, const QString &otherwise)
{
    return code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : otherwise;
}

// Writes the export to file, unbuffered so that a failed write tells the
// system's reason at once. Empty when it was written, else why not.
QString writeExport(QFileDevice &file, const ResultFile::TTableData &data, TExportFormat format,
                    const TBlobTexts &texts, const std::atomic_bool *cancel)
{
    int failure = 0;
    const bool written = encode(data, format, texts, [&file, &failure](const QByteArray &piece) {
        errno = 0;
        if (file.write(piece) == piece.size())
            return true;
        failure = errno;
        return false;
    }, cancel);
    if (cancel && cancel->load())
        return QStringLiteral("export cancelled");
    return written ? QString() : systemError(failure, file.errorString());
}

// Copies from into to (both open) from their starts; false with errno set
// when it could not.
bool copyAll(QFile &from, QFile &to)
{
    if (!from.seek(0) || !to.seek(0) || !to.resize(0))
        return false;
    QByteArray buffer;
    while (!(buffer = from.read(1 << 20)).isEmpty()) {
        errno = 0;
        if (to.write(buffer) != buffer.size())
            return false;
    }
    return to.flush();
}

// A folder that forbids the rename of a temporary file over the export,
// holding a file that may be written: the export is made in a temporary
// file elsewhere, then copied over the file in place; when that copy fails
// the old content, kept aside, is put back.
QString exportInPlace(const ResultFile::TTableData &data, const QString &fileName, TExportFormat format,
                      const TBlobTexts &texts, const std::atomic_bool *cancel)
{
    QTemporaryFile fresh, previous;
    if (!fresh.open() || !previous.open())
        return fresh.errorString();
    if (const QString why = writeExport(fresh, data, format, texts, cancel); !why.isEmpty())
        return why;
    QFile target(fileName);
    if (!target.open(QIODevice::ReadWrite))
        return target.errorString();
    if (!copyAll(target, previous) || !fresh.flush())
        return systemError(errno, previous.errorString());
    if (copyAll(fresh, target))
        return QString();
    const QString why = systemError(errno, target.errorString());
    copyAll(previous, target);
    return why;
}

} // namespace

bool ExportTable(const ResultFile::TTableData &data, const QString &fileName, TExportFormat format, QString *error,
                 const std::atomic_bool *cancel, const TBlobTexts &texts)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = fileName + QStringLiteral(": ") + why;
        return false;
    };
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile())
        return fail(QStringLiteral("it is not a regular file; nothing was written"));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QFileInfo folder(target.absolutePath());
        if (target.isFile() && target.isWritable() && folder.isDir() && !folder.isWritable()) {
            const QString why = exportInPlace(data, fileName, format, texts, cancel);
            return why.isEmpty() || fail(why);
        }
        return fail(file.errorString());
    }
    QString why = writeExport(file, data, format, texts, cancel);
    if (why.isEmpty()) {
        errno = 0;
        if (!file.commit())
            why = systemError(errno, file.errorString());
    }
    if (!why.isEmpty()) {
        file.cancelWriting();
        return fail(why);
    }
    return true;
}
