#include "data/ResultFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <QtEndian>

#include <cstdio>
#include <limits>

namespace ResultFile {

namespace {

const QString FieldsTableSql = QStringLiteral(
    "CREATE TABLE orvik_fields(ord INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, size INTEGER NOT NULL)");

QString rowsTableSql(int fieldCount)
{
    QStringList columns;
    for (int i = 0; i < fieldCount; ++i)
        columns << QStringLiteral("c%1").arg(i);
    return QStringLiteral("CREATE TABLE orvik_rows(%1)").arg(columns.join(QStringLiteral(", ")));
}

QString columnList(int fieldCount)
{
    QStringList columns;
    for (int i = 0; i < fieldCount; ++i)
        columns << QStringLiteral("c%1").arg(i);
    return columns.join(QLatin1Char(','));
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// One database connection for one operation, under a name of its own, removed
// again when the operation ends.
class TConnection {
public:
    TConnection(const QString &file, bool readOnly)
        : fName(QStringLiteral("orvik-resultfile-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fName);
        db.setDatabaseName(file);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    ~TConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(fName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(fName);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(fName, false); }

private:
    QString fName;
};

bool exec(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    return fail(error, q.lastError().text());
}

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

bool writeDatabase(const TResultTable &table, const QString &path, QString *error)
{
    TConnection connection(path, false);
    QSqlDatabase db = connection.db();
    if (!db.open())
        return fail(error, db.lastError().text());

    const TFieldDefs &fields = table.FieldDefs();
    const int n = int(fields.size());
    {
        QSqlQuery q(db);
        // The file is new and private until renamed into place: no rollback
        // journal is needed, the data is synced to disk at commit.
        if (!exec(q, QStringLiteral("PRAGMA journal_mode=OFF"), error)
            || !exec(q, QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId), error)
            || !exec(q, QStringLiteral("PRAGMA user_version=%1").arg(FormatVersion), error)
            || !exec(q, FieldsTableSql, error) || !exec(q, rowsTableSql(n), error))
            return false;

        if (!db.transaction())
            return fail(error, db.lastError().text());

        if (!q.prepare(QStringLiteral("INSERT INTO orvik_fields(ord, name, type, size) VALUES (?, ?, ?, ?)")))
            return fail(error, q.lastError().text());
        for (int i = 0; i < n; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, fields.at(i).Name);
            q.bindValue(2, FieldTypeName(fields.at(i).Type));
            q.bindValue(3, IsTextType(fields.at(i).Type) ? fields.at(i).Size : 0);
            if (!q.exec())
                return fail(error, q.lastError().text());
        }

        QSqlQuery rows(db);
        QStringList marks;
        for (int i = 0; i < n; ++i)
            marks << QStringLiteral("?");
        if (!rows.prepare(QStringLiteral("INSERT INTO orvik_rows(%1) VALUES (%2)")
                              .arg(columnList(n), marks.join(QLatin1Char(',')))))
            return fail(error, rows.lastError().text());
        for (const TRecord &record : table.Rows()) {
            for (int i = 0; i < n; ++i)
                rows.bindValue(i, toSql(fields.at(i), record.value(i)));
            if (!rows.exec())
                return fail(error, rows.lastError().text());
        }
    }
    if (!db.commit())
        return fail(error, db.lastError().text());
    return true;
}

// The 100-byte database header: the cheap checks before SQLite reads the file.
bool checkHeader(const QString &fileName, const TLimits &limits, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, f.errorString());
    const qint64 size = f.size();
    if (size > limits.MaxFileBytes)
        return fail(error, QStringLiteral("file too large"));
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return fail(error, QStringLiteral("not a result file"));
    const auto u8 = [&](int at) { return quint8(h.at(at)); };
    const quint32 pageSize = qFromBigEndian<quint16>(h.constData() + 16) == 1
                                 ? 65536u
                                 : qFromBigEndian<quint16>(h.constData() + 16);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return fail(error, QStringLiteral("bad page size"));
    if (u8(18) != 1 || u8(19) != 1) // write-ahead logging is never used by our files
        return fail(error, QStringLiteral("unexpected journal mode"));
    if (qFromBigEndian<qint32>(h.constData() + 68) != ApplicationId)
        return fail(error, QStringLiteral("not a result file of this program"));
    if (qFromBigEndian<qint32>(h.constData() + 60) != FormatVersion)
        return fail(error, QStringLiteral("unknown result file version"));
    if (size % pageSize != 0)
        return fail(error, QStringLiteral("truncated file"));
    const quint32 pages = qFromBigEndian<quint32>(h.constData() + 28);
    const bool pagesValid = pages != 0 && qFromBigEndian<quint32>(h.constData() + 24)
                                              == qFromBigEndian<quint32>(h.constData() + 92);
    if (pagesValid && qint64(pages) * pageSize != size)
        return fail(error, QStringLiteral("truncated file"));
    return true;
}

bool validName(const QString &name, const TLimits &limits)
{
    if (name.isEmpty() || name.size() > limits.MaxFieldNameLength)
        return false;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return false;
    }
    return true;
}

// Converts a stored value back to the field's value, refusing anything of
// another kind or beyond the field's bounds.
bool fromSql(const TFieldDef &field, const QVariant &stored, const TLimits &limits, QVariant *out)
{
    const int type = stored.typeId();
    switch (field.Type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::SmallInt:
    case TFieldType::LongWord:
    case TFieldType::DateTime: {
        if (type != QMetaType::LongLong)
            return false;
        const qint64 v = stored.toLongLong();
        if (field.Type == TFieldType::DateTime) {
            // about +-100,000 years around 1970: what QDateTime represents well
            if (v < -3'000'000'000'000'000LL || v > 3'000'000'000'000'000LL)
                return false;
            const QDateTime t = QDateTime::fromMSecsSinceEpoch(v, Qt::UTC).toLocalTime();
            if (!t.isValid())
                return false;
            *out = QVariant(t);
            return true;
        }
        return TResultTable::Normalize(field, QVariant(v), out);
    }
    case TFieldType::String:
    case TFieldType::WideString: {
        if (type != QMetaType::QString)
            return false;
        const QString s = stored.toString();
        if (s.size() > field.Size)
            return false;
        *out = s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
        return true;
    }
    case TFieldType::Blob: {
        if (type != QMetaType::QByteArray)
            return false;
        QByteArray b = stored.toByteArray();
        if (b.size() > limits.MaxBlobBytes)
            return false;
        if (b.isNull())
            b = QByteArray("");
        *out = QVariant(b);
        return true;
    }
    }
    return false;
}

bool readDatabase(const QString &fileName, const TLimits &limits, TFieldDefs *fieldsOut,
                  QVector<TRecord> *rowsOut, QString *error)
{
    TConnection connection(fileName, true);
    QSqlDatabase db = connection.db();
    if (!db.open())
        return fail(error, db.lastError().text());

    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Nothing the file's schema names may run code of ours.
    if (!exec(q, QStringLiteral("PRAGMA trusted_schema=OFF"), error)
        || !exec(q, QStringLiteral("PRAGMA cell_size_check=ON"), error))
        return false;

    if (!exec(q, QStringLiteral("PRAGMA application_id"), error) || !q.next()
        || q.value(0).toLongLong() != ApplicationId)
        return fail(error, QStringLiteral("not a result file of this program"));
    if (!exec(q, QStringLiteral("PRAGMA user_version"), error) || !q.next()
        || q.value(0).toLongLong() != FormatVersion)
        return fail(error, QStringLiteral("unknown result file version"));

    // Exactly our two tables: no views, triggers, indexes or other objects.
    if (!exec(q, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"), error))
        return false;
    QString rowsSql;
    int objects = 0;
    bool fieldsTableOk = false;
    while (q.next()) {
        if (++objects > 2)
            return fail(error, QStringLiteral("unexpected objects in the file"));
        const QString type = q.value(0).toString(), name = q.value(1).toString();
        if (type != QLatin1String("table") || q.value(2).toString() != name)
            return fail(error, QStringLiteral("unexpected objects in the file"));
        if (name == QLatin1String("orvik_fields"))
            fieldsTableOk = q.value(3).toString() == FieldsTableSql;
        else if (name == QLatin1String("orvik_rows"))
            rowsSql = q.value(3).toString();
        else
            return fail(error, QStringLiteral("unexpected objects in the file"));
    }
    if (objects != 2 || !fieldsTableOk || rowsSql.isEmpty())
        return fail(error, QStringLiteral("unexpected schema"));

    if (!exec(q, QStringLiteral("PRAGMA quick_check(1)"), error) || !q.next()
        || q.value(0).toString() != QLatin1String("ok"))
        return fail(error, QStringLiteral("damaged file"));

    // Field list.
    if (!exec(q, QStringLiteral("SELECT count(*) FROM orvik_fields"), error) || !q.next())
        return fail(error, QStringLiteral("unreadable field list"));
    const qint64 fieldCount = q.value(0).toLongLong();
    if (fieldCount < 1 || fieldCount > limits.MaxFields)
        return fail(error, QStringLiteral("bad number of fields"));
    if (rowsSql != rowsTableSql(int(fieldCount)))
        return fail(error, QStringLiteral("unexpected schema"));

    TFieldDefs fields;
    QSet<QString> names;
    if (!exec(q, QStringLiteral("SELECT ord, name, type, size FROM orvik_fields ORDER BY ord"), error))
        return false;
    while (q.next()) {
        TFieldDef f;
        if (q.value(0).typeId() != QMetaType::LongLong || q.value(0).toLongLong() != fields.size()
            || q.value(1).typeId() != QMetaType::QString || q.value(2).typeId() != QMetaType::QString
            || q.value(3).typeId() != QMetaType::LongLong)
            return fail(error, QStringLiteral("bad field list"));
        f.Name = q.value(1).toString();
        const qint64 size = q.value(3).toLongLong();
        if (!validName(f.Name, limits) || !FieldTypeFromName(q.value(2).toString(), &f.Type))
            return fail(error, QStringLiteral("bad field list"));
        if (IsTextType(f.Type) ? (size < 1 || size > limits.MaxTextSize) : size != 0)
            return fail(error, QStringLiteral("bad field size"));
        f.Size = int(size);
        if (names.contains(f.Name.toLower()))
            return fail(error, QStringLiteral("duplicate field name"));
        names.insert(f.Name.toLower());
        fields.append(f);
    }
    if (q.lastError().isValid() || fields.size() != fieldCount)
        return fail(error, QStringLiteral("bad field list"));

    // Rows.
    if (!exec(q, QStringLiteral("SELECT count(*) FROM orvik_rows"), error) || !q.next())
        return fail(error, QStringLiteral("unreadable rows"));
    const qint64 rowCount = q.value(0).toLongLong();
    if (rowCount < 0 || rowCount > limits.MaxRows || rowCount * fieldCount > limits.MaxCells)
        return fail(error, QStringLiteral("too many rows"));

    QVector<TRecord> rows;
    rows.reserve(rowCount);
    const int n = int(fieldCount);
    if (!exec(q, QStringLiteral("SELECT %1 FROM orvik_rows ORDER BY rowid").arg(columnList(n)), error))
        return false;
    while (q.next()) {
        if (rows.size() >= rowCount)
            return fail(error, QStringLiteral("too many rows"));
        TRecord record(n);
        for (int i = 0; i < n; ++i) {
            if (q.isNull(i))
                continue;
            if (!fromSql(fields.at(i), q.value(i), limits, &record[i]))
                return fail(error, QStringLiteral("value of field %1 in row %2 does not fit the field")
                                       .arg(fields.at(i).Name)
                                       .arg(rows.size() + 1));
        }
        rows.append(std::move(record));
    }
    if (q.lastError().isValid())
        return fail(error, q.lastError().text());
    if (rows.size() != rowCount)
        return fail(error, QStringLiteral("unreadable rows"));

    *fieldsOut = std::move(fields);
    *rowsOut = std::move(rows);
    return true;
}

} // namespace

bool Save(const TResultTable &table, const QString &fileName, QString *error)
{
    if (fileName.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    if (table.FieldCount() == 0)
        return fail(error, QStringLiteral("the table has no fields"));
    const QFileInfo target(fileName);
    if (target.isDir())
        return fail(error, QStringLiteral("a folder has that name"));

    QString tmpPath;
    {
        QTemporaryFile tmp(target.absoluteDir().filePath(QLatin1Char('.') + target.fileName()
                                                          + QStringLiteral(".XXXXXX")));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            return fail(error, tmp.errorString());
        tmpPath = tmp.fileName();
    }

    QString why;
    bool ok = writeDatabase(table, tmpPath, &why);
    if (ok) {
        const QFile::Permissions keep = target.exists() ? QFile::permissions(target.absoluteFilePath())
                                                        : QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner
                                                                             | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(tmpPath, keep);
        if (std::rename(QFile::encodeName(tmpPath).constData(),
                        QFile::encodeName(target.absoluteFilePath()).constData())
            != 0) {
            ok = false;
            why = QStringLiteral("cannot replace %1").arg(fileName);
        }
    }
    if (!ok) {
        QFile::remove(tmpPath);
        return fail(error, why);
    }
    return true;
}

bool Load(TResultTable &table, const QString &fileName, QString *error, const TFieldDefs *expected,
          const TLimits &limits)
{
    TFieldDefs fields;
    QVector<TRecord> rows;
    QString why;
    bool ok = !fileName.isEmpty() && QFileInfo(fileName).isFile();
    if (!ok)
        why = QStringLiteral("no such file");
    ok = ok && checkHeader(fileName, limits, &why) && readDatabase(fileName, limits, &fields, &rows, &why);
    if (ok && expected && fields != *expected) {
        ok = false;
        why = QStringLiteral("the file holds another kind of table");
    }
    if (!ok) {
        table.Replace(table.FieldDefs(), {});
        return fail(error, why);
    }
    table.Replace(fields, std::move(rows));
    return true;
}

QString CompanionFileName(const QString &fileName, const QString &companionExtension)
{
    const QString name = QFileInfo(fileName).fileName();
    const QString folder = fileName.left(fileName.size() - name.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return folder + (dot >= 0 ? name.left(dot) : name) + companionExtension;
}

} // namespace ResultFile
