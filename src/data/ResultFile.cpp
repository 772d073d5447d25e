/*
 * Stores a table (its field list and rows) as an SQLite database file and reads it back. WriteAll
 * fills a new temporary file beside each target through Qt SQL in one transaction, and renames the
 * temporaries over their targets only after every one of them has been written. Read first checks
 * the 100-byte header, then opens the file read-only and checks the application id, the version,
 * the exact schema, integrity and the field list, and bounds the rows' memory before any row is
 * read. Rows are then read through the raw sqlite3 handle into a TRowStore. Progress and
 * cancellation are checked every RowsPerStep rows; ReadOnWorker and PercentSteps run a read on a
 * TBackgroundWorker.
 */
#include "data/ResultFile.h"
#include "support/BackgroundWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace ResultFile {

namespace {

// readDatabase compares the stored statement of this table with this exact text, so any change to
// it makes every existing file fail with "unexpected schema".
const QString FieldsTableSql = QStringLiteral(
    "CREATE TABLE orvik_fields(ord INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, size INTEGER NOT NULL)");

// Where a format version keeps its rows: format 1 in orvik_rows with columns
// c0, c1, ...; from format 2 on in "rows" with the fields' names.
struct TRowsLayout {
    QString Table;
    bool NamedColumns;
};

TRowsLayout layoutOf(int version)
{
    // Version 1 gives orvik_rows with columns c0, c1, ...; versions 2 and later give "rows" with
    // quoted field names.
    return version == 1 ? TRowsLayout{QStringLiteral("orvik_rows"), false} : TRowsLayout{QStringLiteral("rows"), true};
}

QString quoted(const QString &name)
{
    // Wraps the name in double quotes and doubles any quote inside it: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QStringList columnNames(const TRowsLayout &layout, const TFieldDefs &fields)
{
    QStringList columns;
    // Column i always stands for field i; the INSERT's bind indexes and the SELECT's column
    // indexes rely on this order.
    for (int i = 0; i < fields.size(); ++i)
        columns << (layout.NamedColumns ? quoted(fields.at(i).Name) : QStringLiteral("c%1").arg(i));
    return columns;
}

QString tableName(const TRowsLayout &layout)
{
    // The format-1 name stays bare, so the text matches what files of that format hold in
    // sqlite_master.
    return layout.NamedColumns ? quoted(layout.Table) : layout.Table;
}

// The statement that made the rows table, exactly as SQLite keeps it.
QString rowsTableSql(const TRowsLayout &layout, const TFieldDefs &fields)
{
    // Example: format 2 with fields A and B gives CREATE TABLE "rows"("A", "B"). The ", "
    // separator must stay as it is, because readDatabase compares this text with the stored one.
    return QStringLiteral("CREATE TABLE %1(%2)")
        .arg(tableName(layout), columnNames(layout, fields).join(QStringLiteral(", ")));
}

// A name of the rows' own order that no field hides (a column named rowid
// takes that name over); empty when the fields hide all three.
QString rowOrderName(const TFieldDefs &fields)
{
    // The names are tried in this order, matched without case: a field named RowId makes the
    // result "_rowid_".
    for (const char *name : {"rowid", "_rowid_", "oid"}) {
        if (std::none_of(fields.cbegin(), fields.cend(), [name](const TFieldDef &f) {
                return f.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
            }))
            return QLatin1String(name);
    }
    return {};
}

// What a row takes in memory before its texts' and blobs' bytes, for the
// decoded-bytes bound.
qint64 rowBytes(const TFieldDefs &fields)
{
    // Only the fixed per-cell cost of each type is counted here; readDatabase adds the variable
    // text and blob bytes separately.
    qint64 bytes = 0;
    for (const TFieldDef &f : fields)
        bytes += TRowStore::CellBytes(f.Type);
    return bytes;
}

// Progress and cancellation are looked at every this many rows.
constexpr qint64 RowsPerStep = 4096;

bool cancelled(const std::atomic_bool *cancel)
{
    // A null flag means the operation can never be cancelled.
    return cancel && cancel->load();
}

bool fail(QString *error, const QString &why)
{
    // The error pointer may be null. The result is always false, so callers can write return
    // fail(...).
    if (error)
        *error = why;
    return false;
}

// One database connection for one operation, under a name of its own, removed
// again when the operation ends.
class TConnection {
public:
    // Each operation gets its own UUID-based connection name, so operations running at the same
    // time on different threads never share a Qt SQL connection.
    TConnection(const QString &file, bool readOnly)
        : fName(QStringLiteral("orvik-resultfile-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fName);
        db.setDatabaseName(file);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    // The inner scope drops this QSqlDatabase copy before removeDatabase; Qt warns if a copy is
    // still alive when the connection is removed.
    ~TConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(fName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(fName);
    }
    // Passing false looks the connection up without opening it.
    QSqlDatabase db() const { return QSqlDatabase::database(fName, false); }

private:
    QString fName;
};

bool exec(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    // The driver's message is kept as the reason.
    return fail(error, q.lastError().text());
}

// Maps a value to SQLite storage: the integer types as 64-bit integers, DateTime as milliseconds
// since the epoch (1970-01-01T00:00:01Z becomes 1000), texts as strings, blobs as bytes. An
// invalid or null value becomes SQL NULL.
QVariant toSql(const TFieldDef &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (field.Type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::SmallInt:
    case TFieldType::LongWord:
        return QVariant(qlonglong(value.toLongLong()));
    case TFieldType::String:
    case TFieldType::WideString:
        return QVariant(value.toString());
    case TFieldType::Blob:
        return QVariant(value.toByteArray());
    case TFieldType::DateTime:
        return QVariant(qlonglong(value.toDateTime().toMSecsSinceEpoch()));
    }
    return QVariant();
}

// The path is the new, empty temporary made by createTemporary; on any failure WriteAll removes
// it.
bool writeDatabase(const TTableData &data, const QString &path, QString *error, const TProgress &progress,
                   const std::atomic_bool *cancel)
{
    TConnection connection(path, false);
    QSqlDatabase db = connection.db();
    if (!db.open())
        return fail(error, db.lastError().text());

    const TFieldDefs &fields = data.Fields;
    const int n = int(fields.size());
    const TRowsLayout layout = layoutOf(FormatVersion);
    // Checked before anything is created, because readDatabase needs one of these names to read
    // the rows back in their order.
    if (rowOrderName(fields).isEmpty())
        return fail(error, QStringLiteral("fields named rowid, _rowid_ and oid hide the order of the rows"));
    {
        QSqlQuery q(db);
        // The file is new and private until renamed into place: no rollback
        // journal is needed, the data is synced to disk at commit.
        if (!exec(q, QStringLiteral("PRAGMA journal_mode=OFF"), error)
            || !exec(q, QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId), error)
            || !exec(q, QStringLiteral("PRAGMA user_version=%1").arg(FormatVersion), error)
            || !exec(q, FieldsTableSql, error) || !exec(q, rowsTableSql(layout, fields), error))
            return false;

        // The field list and all the rows go into one transaction, so nothing becomes durable
        // before the final commit.
        if (!db.transaction())
            return fail(error, db.lastError().text());

        if (!q.prepare(QStringLiteral("INSERT INTO orvik_fields(ord, name, type, size) VALUES (?, ?, ?, ?)")))
            return fail(error, q.lastError().text());
        for (int i = 0; i < n; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, fields.at(i).Name);
            q.bindValue(2, FieldTypeName(fields.at(i).Type));
            // Only text types store a size; every other type stores 0, which readDatabase
            // requires.
            q.bindValue(3, IsTextType(fields.at(i).Type) ? fields.at(i).Size : 0);
            if (!q.exec())
                return fail(error, q.lastError().text());
        }

        QSqlQuery rows(db);
        // One ? placeholder per field, in column order.
        const QStringList marks(n, QStringLiteral("?"));
        if (!rows.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                              .arg(tableName(layout), columnNames(layout, fields).join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(',')))))
            return fail(error, rows.lastError().text());
        const qint64 total = data.Rows.size();
        for (qint64 done = 0; done < total; ++done) {
            // Checks happen at rows 0, 4096, 8192, ...; the final progress call comes only after
            // the commit.
            if (done % RowsPerStep == 0) {
                if (cancelled(cancel))
                    return fail(error, QStringLiteral("cancelled"));
                if (progress)
                    progress(done, total);
            }
            for (int i = 0; i < n; ++i)
                rows.bindValue(i, toSql(fields.at(i), data.Rows.value(int(done), i)));
            if (!rows.exec())
                return fail(error, rows.lastError().text());
        }
    }
    // A cancel that arrives after the last row still fails the write before the commit.
    if (cancelled(cancel))
        return fail(error, QStringLiteral("cancelled"));
    if (!db.commit())
        return fail(error, db.lastError().text());
    if (progress)
        progress(data.Rows.size(), data.Rows.size());
    return true;
}

// A new empty file beside the target, made as any new file is (0666 less the
// umask), under a name no one else uses.
bool createTemporary(const QFileInfo &target, QString *path, QString *error)
{
    // Up to 100 random names are tried. The name has the form .<target name>.<base-36 number> in
    // the target's own folder, so the later rename never has to cross file systems.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = target.absoluteDir().filePath(
            QLatin1Char('.') + target.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 36));
        // O_EXCL makes the call fail when the name already exists, so two writers never get the
        // same file.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            *path = candidate;
            return true;
        }
        // Only a name clash is retried; any other error, such as a missing folder or no
        // permission, ends the attempt at once.
        if (errno != EEXIST)
            return fail(error, QStringLiteral("cannot create a file in %1: %2")
                                   .arg(target.absolutePath(), QString::fromLocal8Bit(strerror(errno))));
    }
    return fail(error, QStringLiteral("cannot create a file in %1").arg(target.absolutePath()));
}

// The 100-byte database header: the cheap checks before SQLite reads the file.
bool checkHeader(const QString &fileName, const TLimits &limits, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, f.errorString());
    const qint64 size = f.size();
    // This size limit is checked before a single byte is read.
    if (size > limits.MaxFileBytes)
        return fail(error, QStringLiteral("file too large"));
    const QByteArray h = f.read(100);
    // Every SQLite database starts with this 16-byte text, and the header is 100 bytes long.
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return fail(error, QStringLiteral("not a result file"));
    const auto u8 = [&](int at) { return quint8(h.at(at)); };
    // Bytes 16 and 17 hold the page size big-endian; the value 1 stands for 65536.
    const quint32 pageSize = qFromBigEndian<quint16>(h.constData() + 16) == 1
                                 ? 65536u
                                 : qFromBigEndian<quint16>(h.constData() + 16);
    // A page size must be a power of two no smaller than 512; for example 4096 passes and 3000
    // fails.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return fail(error, QStringLiteral("bad page size"));
    // Bytes 18 and 19 are the write and read format versions. The value 1 means a rollback journal
    // and 2 means write-ahead logging.
    if (u8(18) != 1 || u8(19) != 1) // write-ahead logging is never used by our files
        return fail(error, QStringLiteral("unexpected journal mode"));
    if (qFromBigEndian<qint32>(h.constData() + 68) != ApplicationId)
        return fail(error, QStringLiteral("not a result file of this program"));
    const qint32 version = qFromBigEndian<qint32>(h.constData() + 60);
    if (version < 1 || version > FormatVersion)
        return fail(error, QStringLiteral("unknown result file version"));
    // The file must consist of whole pages.
    if (size % pageSize != 0)
        return fail(error, QStringLiteral("truncated file"));
    const quint32 pages = qFromBigEndian<quint32>(h.constData() + 28);
    // The page count at offset 28 counts only when it is nonzero and the change counter at 24
    // equals the version-valid-for number at 92. Example: 10 pages of 4096 bytes require a size of
    // 40960.
    const bool pagesValid = pages != 0 && qFromBigEndian<quint32>(h.constData() + 24)
                                              == qFromBigEndian<quint32>(h.constData() + 92);
    if (pagesValid && qint64(pages) * pageSize != size)
        return fail(error, QStringLiteral("truncated file"));
    return true;
}

bool validName(const QString &name, const TLimits &limits)
{
    // A name must be 1 to MaxFieldNameLength characters long and hold no control characters or
    // whitespace.
    if (name.isEmpty() || name.size() > limits.MaxFieldNameLength)
        return false;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return false;
    }
    return true;
}

// Takes column i of the statement's row as the field's cell, refusing
// anything of another kind or beyond the field's bounds. A text's or blob's
// bytes stay SQLite's (or *scratch's) until the next step.
bool readCell(const TFieldDef &field, sqlite3_stmt *statement, int i, const TLimits &limits, std::u16string *scratch,
              TRowStore::TCell *cell)
{
    *cell = TRowStore::TCell();
    const int type = sqlite3_column_type(statement, i);
    // SQL NULL is accepted for every field type and leaves the cell null.
    if (type == SQLITE_NULL)
        return true;
    cell->Null = false;
    switch (field.Type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::SmallInt:
    case TFieldType::LongWord:
    case TFieldType::DateTime: {
        // SQLite's storage class must be integer. A real or a text is refused, never converted.
        if (type != SQLITE_INTEGER)
            return false;
        const qint64 v = sqlite3_column_int64(statement, i);
        cell->Number = v;
        switch (field.Type) {
        case TFieldType::Integer:
            // Each type's range is enforced; LargeInt takes any 64-bit value through the default
            // case.
            return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
        case TFieldType::SmallInt:
            return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
        case TFieldType::LongWord:
            return v >= 0 && v <= std::numeric_limits<quint32>::max();
        case TFieldType::DateTime:
            // about +-100,000 years around 1970: what QDateTime represents well
            return v >= -3'000'000'000'000'000LL && v <= 3'000'000'000'000'000LL
                   && QDateTime::fromMSecsSinceEpoch(v, Qt::UTC).toLocalTime().isValid();
        default:
            return true;
        }
    }
    case TFieldType::String:
    case TFieldType::WideString: {
        if (type != SQLITE_TEXT)
            return false;
        // Most texts are ASCII: widened here into *scratch, without SQLite's
        // conversion and its allocation per value.
        const unsigned char *utf8 = sqlite3_column_text(statement, i);
        const int length = sqlite3_column_bytes(statement, i);
        // For pure ASCII the byte count equals the character count. Example: "abc" becomes 3
        // UTF-16 units in scratch, so Size is 6.
        if (utf8 && std::all_of(utf8, utf8 + length, [](unsigned char c) { return c < 0x80; })) {
            // field.Size counts characters, which is the same as bytes here.
            if (length > field.Size)
                return false;
            // Each column has its own scratch buffer, so it stays valid until that column is read
            // in the next row.
            scratch->assign(utf8, utf8 + length);
            cell->Bytes = reinterpret_cast<const char *>(scratch->data());
            cell->Size = 2 * length;
            return true;
        }
        // For other text, SQLite's own UTF-16 conversion is used. bytes/2 counts UTF-16 units, so
        // a surrogate pair counts as two against field.Size.
        const void *text = sqlite3_column_text16(statement, i);
        const int bytes = sqlite3_column_bytes16(statement, i);
        if (bytes / 2 > field.Size)
            return false;
        // An empty value may come back as a null pointer; it becomes "" with size 0.
        cell->Bytes = text ? static_cast<const char *>(text) : "";
        cell->Size = text ? bytes : 0;
        return true;
    }
    case TFieldType::Blob: {
        if (type != SQLITE_BLOB)
            return false;
        const void *blob = sqlite3_column_blob(statement, i);
        const int bytes = sqlite3_column_bytes(statement, i);
        // Each single blob value is bounded by MaxBlobBytes.
        if (bytes > limits.MaxBlobBytes)
            return false;
        cell->Bytes = blob ? static_cast<const char *>(blob) : "";
        cell->Size = blob ? bytes : 0;
        return true;
    }
    }
    return false;
}

// The SQLite connection under a Qt SQL one, for reads of many rows that
// Qt SQL would wrap value by value.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The QSQLITE driver exposes its handle as a QVariant of type sqlite3*; with any other type
    // name the handle is not used.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Reads the file into *out; with countOnly, stops before the rows with
// the count-based bytes in out->DecodedBytes.
bool readDatabase(const QString &fileName, const TFieldDefs *expected, const TLimits &limits,
                  const TProgress &progress, const std::atomic_bool *cancel, TTableData *out, QString *error,
                  bool countOnly = false)
{
    TConnection connection(fileName, true);
    QSqlDatabase db = connection.db();
    if (!db.open())
        return fail(error, db.lastError().text());

    QSqlQuery q(db);
    // Forward-only stops Qt from caching the rows of each result set.
    q.setForwardOnly(true);
    // Nothing the file's schema names may run code of ours.
    if (!exec(q, QStringLiteral("PRAGMA trusted_schema=OFF"), error)
        || !exec(q, QStringLiteral("PRAGMA cell_size_check=ON"), error))
        return false;

    // The header check already looked at this id; here SQLite itself reads it again.
    if (!exec(q, QStringLiteral("PRAGMA application_id"), error) || !q.next()
        || q.value(0).toLongLong() != ApplicationId)
        return fail(error, QStringLiteral("not a result file of this program"));
    if (!exec(q, QStringLiteral("PRAGMA user_version"), error) || !q.next())
        return fail(error, QStringLiteral("unknown result file version"));
    const qint64 version = q.value(0).toLongLong();
    if (version < 1 || version > FormatVersion)
        return fail(error, QStringLiteral("unknown result file version"));
    // The version decides which rows table and which column names are expected.
    const TRowsLayout layout = layoutOf(int(version));

    // Exactly our two tables: no views, triggers, indexes or other objects.
    if (!exec(q, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"), error))
        return false;
    QString rowsSql;
    int objects = 0;
    bool fieldsTableOk = false;
    while (q.next()) {
        // A third object of any kind ends the read at once.
        if (++objects > 2)
            return fail(error, QStringLiteral("unexpected objects in the file"));
        const QString type = q.value(0).toString(), name = q.value(1).toString();
        // Only plain tables are allowed, and each must name itself as its own table.
        if (type != QLatin1String("table") || q.value(2).toString() != name)
            return fail(error, QStringLiteral("unexpected objects in the file"));
        if (name == QLatin1String("orvik_fields"))
            fieldsTableOk = q.value(3).toString() == FieldsTableSql;
        else if (name == layout.Table)
            rowsSql = q.value(3).toString();
        else
            return fail(error, QStringLiteral("unexpected objects in the file"));
    }
    // Both tables must be present, and the field table's statement must match FieldsTableSql.
    if (objects != 2 || !fieldsTableOk || rowsSql.isEmpty())
        return fail(error, QStringLiteral("unexpected schema"));

    // quick_check(1) stops at the first problem and answers "ok" when it finds none.
    if (!exec(q, QStringLiteral("PRAGMA quick_check(1)"), error) || !q.next()
        || q.value(0).toString() != QLatin1String("ok"))
        return fail(error, QStringLiteral("damaged file"));

    // Field list.
    if (!exec(q, QStringLiteral("SELECT count(*) FROM orvik_fields"), error) || !q.next())
        return fail(error, QStringLiteral("unreadable field list"));
    const qint64 fieldCount = q.value(0).toLongLong();
    // A file with no fields, or with more than MaxFields, is refused before the list is read.
    if (fieldCount < 1 || fieldCount > limits.MaxFields)
        return fail(error, QStringLiteral("bad number of fields"));

    TFieldDefs fields;
    QSet<QString> names;
    if (!exec(q, QStringLiteral("SELECT ord, name, type, size FROM orvik_fields ORDER BY ord"), error))
        return false;
    while (q.next()) {
        TFieldDef f;
        // ord must run 0, 1, 2, ... with no gaps, and each value must have its exact storage
        // class; a size stored as the text "1", for example, is refused.
        if (q.value(0).typeId() != QMetaType::LongLong || q.value(0).toLongLong() != fields.size()
            || q.value(1).typeId() != QMetaType::QString || q.value(2).typeId() != QMetaType::QString
            || q.value(3).typeId() != QMetaType::LongLong)
            return fail(error, QStringLiteral("bad field list"));
        f.Name = q.value(1).toString();
        const qint64 size = q.value(3).toLongLong();
        if (!validName(f.Name, limits) || !FieldTypeFromName(q.value(2).toString(), &f.Type))
            return fail(error, QStringLiteral("bad field list"));
        // Text sizes must be 1 to MaxTextSize; every other type needs 0, just as writeDatabase
        // stores it.
        if (IsTextType(f.Type) ? (size < 1 || size > limits.MaxTextSize) : size != 0)
            return fail(error, QStringLiteral("bad field size"));
        f.Size = int(size);
        // Names are compared in lower case, since SQLite column names ignore case.
        if (names.contains(f.Name.toLower()))
            return fail(error, QStringLiteral("duplicate field name"));
        names.insert(f.Name.toLower());
        fields.append(f);
    }
    // lastError catches a step that failed in the middle of the list, and the count must match the
    // earlier count(*).
    if (q.lastError().isValid() || fields.size() != fieldCount)
        return fail(error, QStringLiteral("bad field list"));
    // The whole field list (names, types, sizes) must equal the expected one.
    if (expected && fields != *expected)
        return fail(error, QStringLiteral("the file holds another kind of table and was not loaded"));
    // The rows table must be exactly the one writeDatabase would create for these fields.
    if (rowsSql != rowsTableSql(layout, fields))
        return fail(error, QStringLiteral("unexpected schema"));

    // Rows: what they will take in memory is bounded before the first is read.
    if (!exec(q, QStringLiteral("SELECT count(*) FROM %1").arg(tableName(layout)), error) || !q.next())
        return fail(error, QStringLiteral("unreadable rows"));
    const qint64 rowCount = q.value(0).toLongLong();
    const qint64 bytesPerRow = qMax<qint64>(1, rowBytes(fields));
    // Dividing instead of multiplying keeps rowCount * bytesPerRow from overflowing. Example: with
    // 40 bytes per row and a 128 MiB bound, at most 3,355,443 rows pass.
    if (rowCount < 0 || rowCount > limits.MaxDecodedBytes / bytesPerRow)
        return fail(error, QStringLiteral("too many rows: %1 rows of %2 fields would take more than %3 MiB")
                               .arg(rowCount)
                               .arg(fieldCount)
                               .arg(limits.MaxDecodedBytes >> 20));
    // This bound is separate from the memory bound and has its own message.
    if (rowCount > limits.MaxRows)
        return fail(error, QStringLiteral("too many rows: %1 rows where the window holds at most %2")
                               .arg(rowCount)
                               .arg(limits.MaxRows));
    // At this point the estimate covers only the fixed cell sizes.
    qint64 decoded = rowCount * bytesPerRow;

    // Texts and blobs: their lengths, which SQLite keeps beside the values,
    // are bounded before any value is read. A table of texts only needs no
    // such pass (a whole scan of the file) when the file is too small to
    // hold more: a text takes two bytes per character and each character is
    // at least one byte of the file.
    QStringList lengths;
    bool blobs = false;
    const QStringList columns = columnNames(layout, fields);
    for (int i = 0; i < fields.size(); ++i) {
        blobs = blobs || fields.at(i).Type == TFieldType::Blob;
        if (IsTextType(fields.at(i).Type) || fields.at(i).Type == TFieldType::Blob)
            lengths << QStringLiteral("max(length(%1)), total(length(%1))").arg(columns.at(i));
    }
    // Example: 10 MiB of fixed cells plus twice a 40 MiB file is 90 MiB, which fits 128 MiB, so
    // the length pass is skipped. It is never skipped when there are blobs or when only counting.
    const bool boundByFileSize = !countOnly && !blobs && decoded + 2 * QFileInfo(fileName).size() <= limits.MaxDecodedBytes;
    if (!lengths.isEmpty() && rowCount > 0 && !boundByFileSize) {
        // A single scan returns, for each text or blob column, the longest value and the sum of
        // all values; length() counts characters for texts and bytes for blobs.
        if (!exec(q, QStringLiteral("SELECT %1 FROM %2").arg(lengths.join(QLatin1Char(',')), tableName(layout)), error)
            || !q.next())
            return fail(error, QStringLiteral("unreadable rows"));
        int at = 0;
        for (const TFieldDef &f : fields) {
            const bool text = IsTextType(f.Type);
            if (!text && f.Type != TFieldType::Blob)
                continue;
            const qint64 longest = q.value(at).toLongLong();
            const double total = q.value(at + 1).toDouble();
            // The query's values come in pairs, in field order.
            at += 2;
            if (!text && longest > limits.MaxBlobBytes)
                return fail(error, QStringLiteral("the field %1 holds %2 bytes in a row, more than the %3 bytes this "
                                                  "window holds")
                                       .arg(f.Name)
                                       .arg(longest)
                                       .arg(limits.MaxBlobBytes));
            // Texts are doubled for UTF-16. The 9e18 cap keeps the double within qint64 range.
            decoded += qint64(qMin(total * (text ? 2 : 1), 9e18));
        }
        if (decoded > limits.MaxDecodedBytes)
            return fail(error,
                        QStringLiteral("the rows would take more than %1 MiB").arg(limits.MaxDecodedBytes >> 20));
    }
    if (countOnly) {
        // CountBytes takes this estimate; no row is read.
        out->DecodedBytes = decoded;
        return true;
    }

    // Files written by writeDatabase always have such a name; the check covers other files.
    const QString order = rowOrderName(fields);
    if (order.isEmpty())
        return fail(error, QStringLiteral("fields hide the order of the rows"));
    TRowStore rows(fields);
    // rowCount is already bounded above, so this reservation is bounded too.
    rows.reserve(rowCount);
    // The estimate from the length pass is thrown away; the real value sizes are added as each row
    // is read.
    decoded = rowCount * bytesPerRow; // the values' bytes are counted again as they are read
    const int n = int(fieldCount);
    // The rows straight from SQLite into the store: the bulk of a load.
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return fail(error, QStringLiteral("no SQLite connection"));
    // Ordering by the row order name returns the rows in the order they were inserted.
    const QByteArray select = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                  .arg(columns.join(QLatin1Char(',')), tableName(layout), order)
                                  .toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, select.constData(), int(select.size()), &statement, nullptr) != SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(handle)));
    // The statement is finalized on every return path, including each early failure.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalize(statement, sqlite3_finalize);
    // The cells are reused for every row; there is one scratch buffer per column.
    std::vector<TRowStore::TCell> cells(n);
    std::vector<std::u16string> scratch(n);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        // The store never grows past the count that the bounds were checked against.
        if (rows.size() >= rowCount)
            return fail(error, QStringLiteral("too many rows"));
        if (rows.size() % RowsPerStep == 0) {
            if (cancelled(cancel))
                return fail(error, QStringLiteral("cancelled"));
            if (progress)
                progress(rows.size(), rowCount);
        }
        for (int i = 0; i < n; ++i) {
            if (!readCell(fields.at(i), statement, i, limits, &scratch[i], &cells[i]))
                return fail(error, QStringLiteral("value of field %1 in row %2 does not fit the field")
                                       .arg(fields.at(i).Name)
                                       .arg(rows.size() + 1));
            // The real bytes are checked after every row, so the bound holds even when the length
            // pass was skipped.
            decoded += cells[i].Size;
        }
        if (decoded > limits.MaxDecodedBytes)
            return fail(error,
                        QStringLiteral("the rows would take more than %1 MiB").arg(limits.MaxDecodedBytes >> 20));
        // The cells point into SQLite's or scratch memory that the next step overwrites, so they
        // are handed over within the same row.
        rows.AppendCells(cells.data());
    }
    // Any result other than SQLITE_DONE is a read error.
    if (step != SQLITE_DONE)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(handle)));
    rows.squeeze();
    // A file that yields fewer rows than its count(*) is refused.
    if (rows.size() != rowCount)
        return fail(error, QStringLiteral("unreadable rows"));
    if (progress)
        progress(rowCount, rowCount);

    // *out is filled only on success; Read has already emptied it.
    out->Fields = std::move(fields);
    out->Rows = std::move(rows);
    out->DecodedBytes = decoded;
    return true;
}

} // namespace

// Every target is checked first, then all temporaries are written in order, then all are renamed
// in order. Progress counts the rows of every file together.
bool WriteAll(const QList<TFileWrite> &writes, QString *error, const TProgress &progress,
              const std::atomic_bool *cancel)
{
    // Every target is checked before anything is written.
    for (const TFileWrite &w : writes) {
        const auto refuse = [&](const QString &why) { return fail(error, w.FileName + QStringLiteral(": ") + why); };
        // An empty name gets no file-name prefix.
        if (w.FileName.isEmpty())
            return fail(error, QStringLiteral("no file name"));
        if (w.Data->Fields.isEmpty())
            return refuse(QStringLiteral("the table has no fields"));
        const QFileInfo target(w.FileName);
        if (target.isDir())
            return refuse(QStringLiteral("a folder has that name"));
        // Devices, pipes and sockets are refused; a missing target is allowed.
        if (target.exists() && !target.isFile())
            return refuse(QStringLiteral("it is not a regular file (a device, pipe or socket); nothing was written"));
    }

    qint64 allRows = 0;
    for (const TFileWrite &w : writes)
        allRows += w.Data->Rows.size();
    QStringList temporaries;
    const auto dropTemporaries = [&temporaries] {
        for (const QString &t : std::as_const(temporaries))
            QFile::remove(t);
    };
    qint64 before = 0;
    for (const TFileWrite &w : writes) {
        const QFileInfo target(w.FileName);
        QString tmpPath, why;
        // Maps each file's progress onto the whole. Example: with files of 300 and 100 rows, row
        // 50 of the second reports 350 of 400.
        const TProgress share = progress ? TProgress([&progress, before, allRows](qint64 done, qint64) {
            progress(before + done, allRows);
        })
                                         : TProgress();
        if (!createTemporary(target, &tmpPath, &why)) {
            dropTemporaries();
            return fail(error, w.FileName + QStringLiteral(": ") + why);
        }
        temporaries << tmpPath;
        if (!writeDatabase(*w.Data, tmpPath, &why, share, cancel)) {
            dropTemporaries();
            return fail(error, w.FileName + QStringLiteral(": ") + why);
        }
        // A replaced file keeps its own permissions; a new file keeps the default ones from
        // creation.
        if (target.exists())
            QFile::setPermissions(tmpPath, QFile::permissions(target.absoluteFilePath()));
        before += w.Data->Rows.size();
    }
    // Renames follow the list's order; on POSIX, rename replaces an existing target in one step.
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const QString target = QFileInfo(writes.at(i).FileName).absoluteFilePath();
        if (std::rename(QFile::encodeName(temporaries.at(i)).constData(), QFile::encodeName(target).constData())
            != 0) {
            const QString why = QString::fromLocal8Bit(strerror(errno));
            // When rename i fails, the targets before i have already been replaced, and only the
            // temporaries from i on are removed.
            temporaries = temporaries.mid(i);
            dropTemporaries();
            return fail(error, writes.at(i).FileName + QStringLiteral(": cannot replace it: ") + why);
        }
    }
    return true;
}

bool Write(const TTableData &data, const QString &fileName, QString *error, const TProgress &progress,
           const std::atomic_bool *cancel)
{
    QString why;
    if (WriteAll({{&data, fileName}}, &why, progress, cancel))
        return true;
    // The one file's name is the caller's to say.
    const QString prefix = fileName + QStringLiteral(": ");
    // Example: "a.prd: cancelled" becomes "cancelled".
    return fail(error, why.startsWith(prefix) ? why.mid(prefix.size()) : why);
}

bool Read(const QString &fileName, TTableData *data, QString *error, const TFieldDefs *expected,
          const TLimits &limits, const TProgress &progress, const std::atomic_bool *cancel)
{
    *data = TTableData();
    // Anything that is not a regular file counts as missing.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return fail(error, QStringLiteral("no such file"));
    // The cheap header check runs before SQLite opens the file.
    return checkHeader(fileName, limits, error)
        && readDatabase(fileName, expected, limits, progress, cancel, data, error);
}

// The same checks as Read, stopping before the rows; *bytes is 0 on failure.
bool CountBytes(const QString &fileName, qint64 *bytes, QString *error, const TFieldDefs *expected,
                const TLimits &limits)
{
    *bytes = 0;
    TTableData data;
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return fail(error, QStringLiteral("no such file"));
    if (!checkHeader(fileName, limits, error)
        || !readDatabase(fileName, expected, limits, {}, nullptr, &data, error, true))
        return false;
    *bytes = data.DecodedBytes;
    return true;
}

TProgress PercentSteps(const TWorkerJob &job, std::function<void(int percent)> progress)
{
    if (!progress)
        return {};
    return [job, progress = std::move(progress)](qint64 done, qint64 total) {
        // Example: 2048 of 8192 rows gives 25; a zero total gives 0.
        const int percent = total > 0 ? int(done * 100 / total) : 0;
        // Each call hands the percent to job.Post.
        job.Post([progress, percent] { progress(percent); });
    };
}

void ReadOnWorker(TBackgroundWorker &worker, const QString &fileName, const TFieldDefs &expected,
                  const TLimits &limits, std::function<void(int percent)> progress,
                  std::function<void(TTableData data, QString error)> done)
{
    struct TAnswer {
        TTableData Data;
        QString Error;
    };
    worker.Run<TAnswer>(
        [fileName, expected, limits, progress](const TWorkerJob &job) {
            TAnswer a;
            // expected was captured as a copy, so the caller's list may change once the call
            // returns. On failure the reason gets the file name as a prefix; on success Error
            // stays empty.
            if (!Read(fileName, &a.Data, &a.Error, &expected, limits, PercentSteps(job, progress), job.CancelFlag()))
                a.Error = fileName + QStringLiteral(": ") + a.Error;
            return a;
        },
        [done](TAnswer a) { done(std::move(a.Data), a.Error); });
}

bool Save(const TResultTable &table, const QString &fileName, QString *error)
{
    // No progress or cancel is passed, so the write always runs to its end.
    return Write(TableData(table), fileName, error);
}

bool Load(TResultTable &table, const QString &fileName, QString *error, const TLimits &limits)
{
    TTableData data;
    // The table's own field list is the expected one, so a file of another kind of table is
    // refused; on failure the table is left as it was.
    if (!Read(fileName, &data, error, &table.FieldDefs(), limits))
        return false;
    table.Replace(data.Fields, std::move(data.Rows));
    return true;
}

QString CompanionFileName(const QString &fileName, const QString &companionExtension)
{
    const QString name = QFileInfo(fileName).fileName();
    const QString folder = fileName.left(fileName.size() - name.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension of the name is replaced: /d/x.prd becomes /d/x.pra, /d/a.b.prd
    // becomes /d/a.b.pra, and /d/x becomes /d/x.pra; the folder part stays as it was written.
    return folder + (dot >= 0 ? name.left(dot) : name) + companionExtension;
}

} // namespace ResultFile
