// The result-file loader fed files the program saved (or a file of the first
// format, rows in orvik_rows with columns c0, c1, ...), then changed: bytes
// overwritten, the file cut short. Whatever it makes of them, a file that
// loads holds a field list within the limits and rows that fit it.
#include "FuzzSupport.h"
#include "data/PingDataUnit.h"
#include "data/ResultFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Made once in LLVMFuzzerInitialize and read by every input: the directory lives as long as the
// static, so its files stay; file is the path each input is written to; bytes and firstFormat are
// the two seed files.
struct TSaved {
    QTemporaryDir dir;
    QString file;
    QByteArray bytes;
    QByteArray firstFormat;
};

// The table's rows as a file of the first format.
QByteArray firstFormatFile(const QString &file, const TResultTable &table)
{
    // Writes a SQLite file of the first format at file: a field table with one row per field, a
    // rows table with columns c0, c1, ... in field order, and every row of the table; returns the
    // file's bytes.
    const TFieldDefs fields = table.FieldDefs();
    QStringList columns, fieldRows;
    for (int i = 0; i < fields.size(); ++i) {
        columns << QStringLiteral("c%1").arg(i);
        // Example: field 2 gives "(2, 'name', 'type name', size)", its size written as a bare
        // number.
        fieldRows << QStringLiteral("(%1, '%2', '%3', %4)")
                         .arg(i)
                         .arg(fields.at(i).Name, FieldTypeName(fields.at(i).Type))
                         .arg(fields.at(i).Size);
    }
    // The first failure stays: ok && skips every later statement, so ok tells whether all of them
    // ran.
    bool ok = true;
    {
        // The block ends db and q before removeDatabase below, as Qt needs no QSqlDatabase of a
        // connection alive when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first-format"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        const QStringList statements{
            QStringLiteral("PRAGMA application_id=%1").arg(ResultFile::ApplicationId), QStringLiteral("PRAGMA user_version=1"),
            QStringLiteral("CREATE TABLE orvik_fields(ord INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, "
                           "size INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE orvik_rows(%1)").arg(columns.join(QStringLiteral(", "))),
            QStringLiteral("INSERT INTO orvik_fields VALUES ") + fieldRows.join(QStringLiteral(", "))};
        for (const QString &statement : statements)
            ok = ok && q.exec(statement);
        // One prepared insert per row with one ? per field; the loop stops at the first row that
        // fails.
        for (int row = 0; ok && row < table.RecordCount(); ++row) {
            ok = q.prepare(QStringLiteral("INSERT INTO orvik_rows VALUES (%1)")
                               .arg(QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
            // Values are bound in field order, matching the columns c0, c1, ...
            for (int i = 0; i < fields.size(); ++i)
                q.addBindValue(table.Value(row, i));
            ok = ok && q.exec();
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first-format"));
    QFile f(file);
    if (!ok || !f.open(QIODevice::ReadOnly))
        Fuzz::Fail("the first-format seed file could not be made");
    return f.readAll();
}

TSaved &saved()
{
    static TSaved s;
    return s;
}

} // namespace

// The seed table has 40 rows; rows 0, 5, 10, ... (8 of them) carry error 11010 and a timed-out
// message, the others code 0 and "N/A".
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    TSaved &s = saved();
    s.file = s.dir.filePath(QStringLiteral("fuzz.prd"));
    TResultTable table(QStringLiteral("ping"), TPingDataModule::PingFields());
    for (int i = 0; i < 40; ++i)
        table.AppendRow({i, QStringLiteral("dest.orvik.test"), QStringLiteral("203.0.113.10"), 64, i % 7,
                         i % 5 ? 0 : 11010, i % 5 ? QStringLiteral("N/A") : QStringLiteral("Request Timed Out"),
                         QStringLiteral("01.02.2024"), QStringLiteral("12:00:00.000 ms")});
    const QString original = s.dir.filePath(QStringLiteral("original.prd"));
    QFile f(original);
    if (!ResultFile::Save(table, original) || !f.open(QIODevice::ReadOnly))
        Fuzz::Fail("the seed file could not be saved");
    s.bytes = f.readAll();
    s.firstFormat = firstFormatFile(s.dir.filePath(QStringLiteral("first.prd")), table);
    // Once before the first input, so that what Qt keeps for the program's
    // life (the SQLite driver) is not taken for a leak of an input.
    ResultFile::TTableData data;
    // The first read's result is unused; the second must load all 40 rows or fuzzing fails at
    // once.
    ResultFile::Read(original, &data);
    if (!ResultFile::Read(s.dir.filePath(QStringLiteral("first.prd")), &data) || data.Rows.size() != table.RecordCount())
        Fuzz::Fail("the first-format seed file does not load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TSaved &s = saved();
    Fuzz::TInput in(data, size);
    // The low bit of the first byte picks the seed: first format or the saved file.
    QByteArray bytes = in.Byte() & 1 ? s.firstFormat : s.bytes;
    // A cut, then patches of (offset, byte).
    const uint16_t cut = in.Word();
    if (cut % 4 == 1)
        bytes.truncate(cut % bytes.size());
    // The isEmpty test keeps the modulo from dividing by zero after a cut to 0 bytes. The offset
    // has 24 bits: word 0x0102 and byte 0x03 give 66051, then taken modulo the size.
    while (!in.Empty() && !bytes.isEmpty()) {
        const qsizetype at = (qsizetype(in.Word()) << 8 | in.Byte()) % bytes.size();
        bytes[at] = char(in.Byte());
    }
    // Truncate leaves nothing of the previous input in the file.
    QFile f(s.file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fuzz::Fail("cannot write the input file");
    f.close();

    ResultFile::TTableData table;
    const TFieldDefs expected = TPingDataModule::PingFields();
    if (ResultFile::Read(s.file, &table, nullptr, cut % 2 ? &expected : nullptr)) {
        const ResultFile::TLimits limits;
        // A file that loads must have at least one field and no more than the default TLimits
        // allow.
        FUZZ_CHECK(!table.Fields.isEmpty() && table.Fields.size() <= limits.MaxFields, QString());
        for (const TRecord &row : table.Rows) {
            FUZZ_CHECK(row.size() == table.Fields.size(), QString());
            for (int i = 0; i < row.size(); ++i) {
                QVariant normal;
                // Each non-null value must already be in normal form for its field: Normalize
                // succeeds and gives back the same value.
                FUZZ_CHECK(row[i].isNull() || (TResultTable::Normalize(table.Fields[i], row[i], &normal) && normal == row[i]),
                           table.Fields[i].Name + QStringLiteral(": ") + row[i].toString());
            }
        }
    }
    return 0;
}
