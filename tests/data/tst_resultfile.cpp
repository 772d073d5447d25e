/*
 * Checks that result tables saved through ResultFile load back with every value intact, and that
 * damaged, foreign, oversized or cancelled files are refused without changing the table being
 * loaded or leaving stray files. The helpers in the anonymous namespace build tables of extreme
 * values (sample, fill) and compare them cell by cell (sameTable). Two more helpers tamper with a
 * saved file, either through SQL on the database itself (rawExec) or by writing raw bytes
 * (writeBytes). Each slot saves through ResultFile or a ping or trace data module, optionally
 * damages the file or tightens a limit, then loads it and checks both the result and the error
 * text. Slots that need root, such as the tmpfs and device-node cases, are guarded by
 * ORVIK_REQUIRE.
 */
#include "LabGuard.h"
#include "MultiTest.h"
#include "ScratchMount.h"
#include "data/PingDataUnit.h"
#include "data/ResultFile.h"
#include "data/TraceDataUnit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// One field for each of the eight types that sample handles. Text sizes are kept at 10 so that
// exact-size and over-long texts stay short.
TFieldDefs allTypesFields()
{
    using T = TFieldType;
    return {{"Int", T::Integer, 0},   {"Large", T::LargeInt, 0}, {"Text", T::String, 10},
            {"Wide", T::WideString, 10}, {"Data", T::Blob, 0},   {"When", T::DateTime, 0},
            {"Small", T::SmallInt, 0}, {"Word", T::LongWord, 0}};
}

// A value for a field in one of four row kinds: 0 the largest values (texts
// of exactly the field's size, non-ASCII included), 1 the smallest and empty
// ones, 2 nothing set, 3 texts longer than the field (cut on the way in).
QVariant sample(const TFieldDef &f, int kind, int row)
{
    // Kind 2 gives a null QVariant for every type, so unset cells must come back null rather than
    // as zero or empty.
    if (kind == 2)
        return QVariant();
    // Kinds 0 and 3 share the large numbers, the blob and the date. They differ only in texts,
    // where kind 3 overshoots the field size.
    const bool big = kind == 0 || kind == 3;
    switch (f.Type) {
    // Subtracting the row number keeps large Integer values distinct between rows; row 4 gives
    // 2147483643. The smallest value is written as -2147483647 - 1 because the literal 2147483648
    // does not fit in an int.
    case TFieldType::Integer: return big ? QVariant(2147483647 - row) : QVariant(int(-2147483647 - 1));
    case TFieldType::LargeInt: return big ? QVariant(qint64(9223372036854775807LL)) : QVariant(qint64(-9223372036854775807LL - 1));
    case TFieldType::SmallInt: return big ? QVariant(32767) : QVariant(-32768);
    case TFieldType::LongWord: return big ? QVariant(4294967295u) : QVariant(0u);
    case TFieldType::String:
    case TFieldType::WideString: {
        if (!big)
            return QVariant(QStringLiteral(""));
        // Texts start with one non-ASCII character followed by the row number. That character is
        // one QChar but two (é) or three (語) UTF-8 bytes, so sizes must be counted in characters.
        QString s = QString::fromUtf8(f.Type == TFieldType::String ? "é" : "語") + QString::number(row);
        // Pads with letters picked by the current length. For example, a String of size 10 in row
        // 3 (kind 3) starts as "é3", gains 'c' at length 2, 'd' at length 3 and so on, and stops
        // at 17 characters.
        while (s.size() < f.Size + (kind == 3 ? 7 : 0))
            s += QLatin1Char(char('a' + s.size() % 26));
        return QVariant(s);
    }
    case TFieldType::Blob: {
        if (!big)
            return QVariant(QByteArray(""));
        QByteArray b;
        // char(i) wraps, so the 1024 bytes run through all 256 byte values four times, zero bytes
        // included.
        for (int i = 0; i < 1024; ++i)
            b.append(char(i));
        return QVariant(b);
    }
    case TFieldType::DateTime:
        // The large value falls on a leap day at the last millisecond, so the date and sub-second
        // parts must both survive. The small value is the epoch in UTC.
        return big ? QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)))
                   : QVariant(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    }
    // Reached only for a type that the switch does not list.
    return QVariant();
}

// Row r gets kind r % 4, so every four rows cycle through all four kinds. With 8 rows, each kind
// appears twice. Each row is opened with Append and committed with Post.
void fill(TResultTable &t, int rows)
{
    for (int r = 0; r < rows; ++r) {
        t.Append();
        for (int i = 0; i < t.FieldCount(); ++i)
            t.SetField(i, sample(t.FieldDefs().at(i), r % 4, r));
        t.Post();
    }
}

bool sameTable(const TResultTable &a, const TResultTable &b)
{
    // Field definitions and row counts must match before any cell is compared.
    if (a.FieldDefs() != b.FieldDefs() || a.RecordCount() != b.RecordCount())
        return false;
    for (int r = 0; r < a.RecordCount(); ++r) {
        for (int i = 0; i < a.FieldCount(); ++i) {
            const QVariant x = a.Value(r, i), y = b.Value(r, i);
            // Nullness is checked on its own so that an unset cell never passes as equal to a set
            // one on value alone.
            if (x.isNull() != y.isNull() || x != y) {
                // Names the first differing cell, so a failing QVERIFY in the caller can be traced
                // to it.
                qWarning("row %d field %s: %s != %s", r, qPrintable(a.FieldDefs().at(i).Name),
                         qPrintable(x.toString()), qPrintable(y.toString()));
                return false;
            }
        }
    }
    return true;
}

// Runs statements on a database file directly (to build hostile files).
bool rawExec(const QString &file, const QStringList &statements)
{
    // A fresh UUID names the connection, so repeated calls never share an entry in QSqlDatabase's
    // named registry.
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        // The SQLite driver creates the file if it is missing. The ForeignSqlite case relies on
        // this after removing the saved file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString &s : statements) {
            // After the first failure, including a failed open, the remaining statements are
            // skipped and the function returns false.
            if (ok && !q.exec(s)) {
                qWarning("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        // Releases the statement before the connection is closed.
        q.finish();
        db.close();
    }
    // Runs after the inner scope ends, so that db and q are already destroyed. Qt warns when a
    // connection that is still referenced is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// With truncate set, WriteOnly empties the file first. Otherwise ReadWrite keeps the existing
// content and the bytes overwrite it in place, starting at offset at.
bool writeBytes(const QString &file, const QByteArray &bytes, qint64 at = 0, bool truncate = false)
{
    QFile f(file);
    if (!f.open(truncate ? QIODevice::WriteOnly : QIODevice::ReadWrite))
        return false;
    // A short write counts as a failure, just like a failed seek.
    return f.seek(at) && f.write(bytes) == bytes.size();
}

// A small tmpfs mounted over a folder (root only); unmounted when done.

} // namespace

// QTest runs each slot in declaration order. An _data slot supplies the rows for the slot of the
// same name. fDir is shared by the slots and lives as long as the object, so slots that use it
// pick distinct file names; only roundTrip reuses round.prd, overwriting it for each row.
class TestResultFile : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void companionName_data();
    void companionName();
    void pingResultsSideBySide();
    void missingCompanion();
    void neverWrittenFieldsReadBackEmpty();
    void otherKindOfTable();
    void hostileFiles_data();
    void hostileFiles();
    void failedSaveKeepsPrevious_data();
    void failedSaveKeepsPrevious();
    void onlyRegularFilesReplaced_data();
    void onlyRegularFilesReplaced();
    void rowsReadableByStandardTools();
    void firstFormatStillLoads();
    void oversizedFileRefusedBeforeRows_data();
    void oversizedFileRefusedBeforeRows();
    void dayOfMonitoringFits();
    void progressAndCancel();
    void offThreadPingResults();
    void newFilesFollowTheUmask_data();
    void newFilesFollowTheUmask();

private:
    QTemporaryDir fDir;
    QString fOversized; // made by the first test that needs it
};

void TestResultFile::roundTrip_data()
{
    QTest::addColumn<TFieldDefs>("fields");
    QTest::newRow("PingDataSet") << TPingDataModule::PingFields();
    QTest::newRow("AddressDataSet") << TPingDataModule::AddressFields();
    QTest::newRow("NetDataSet") << TPingDataModule::NetFields();
    QTest::newRow("InterfaceDataSet") << TPingDataModule::InterfaceFields();
    QTest::newRow("TraceData") << TTraceDataModule::TraceFields();
    QTest::newRow("every type") << allTypesFields();
    // These names are SQL keywords, contain quotes or brackets, or match a first-format column
    // name (c0) and SQLite's rowid. Columns therefore have to be quoted by name.
    QTest::newRow("names SQL would misread")
        << TFieldDefs{{"select", TFieldType::Integer, 0}, {"a\"b", TFieldType::String, 5},
                      {"[c]", TFieldType::String, 5}, {"c0", TFieldType::Integer, 0}, {"rowid", TFieldType::LargeInt, 0}};
    // Uses the same fields as the ping table but saves it with no rows, because roundTrip skips
    // fill for this tag.
    QTest::newRow("no rows") << TPingDataModule::PingFields();
}

void TestResultFile::roundTrip()
{
    QFETCH(TFieldDefs, fields);
    TResultTable saved(QStringLiteral("saved"), fields);
    // Every other row gets 8 rows, so each of the four sample kinds appears twice.
    if (QByteArray(QTest::currentDataTag()) != "no rows")
        fill(saved, 8);
    // Texts at their size, over-long texts cut to it.
    for (int i = 0; i < saved.FieldCount() && saved.RecordCount() > 3; ++i) {
        // Row 0 is kind 0 (text exactly at size) and row 3 is kind 3 (seven characters over). Both
        // must read back at Size, which shows the table itself cuts texts as they are set.
        if (IsTextType(fields.at(i).Type)) {
            QCOMPARE(saved.Value(0, i).toString().size(), fields.at(i).Size);
            QCOMPARE(saved.Value(3, i).toString().size(), fields.at(i).Size);
        }
    }

    const QString file = fDir.filePath(QStringLiteral("round.prd"));
    QString error;
    QVERIFY2(ResultFile::Save(saved, file, &error), qPrintable(error));

    // The target starts with one stray empty row. Load must replace it, otherwise sameTable would
    // see an extra row.
    TResultTable loaded(QStringLiteral("loaded"), fields);
    loaded.AppendRow({});
    QVERIFY2(ResultFile::Load(loaded, file, &error), qPrintable(error));
    QVERIFY(sameTable(saved, loaded));

    // A loaded table takes new rows like any other.
    loaded.AppendRow({});
    QCOMPARE(loaded.RecordCount(), saved.RecordCount() + 1);
}

void TestResultFile::companionName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("companion");
    // Only the last extension is replaced, so the earlier ".dat" stays part of the base name.
    QTest::newRow("plain") << "/data/x.prd" << ".pra" << "/data/x.pra";
    QTest::newRow("typed with other extension") << "/data/x.dat.prd" << ".pra" << "/data/x.dat.pra";
    // With no extension, the companion's extension is appended.
    QTest::newRow("no extension") << "/data/x" << ".idi" << "/data/x.idi";
    // A dot in a folder name is not taken for an extension.
    QTest::newRow("dot in folder") << "/da.ta/x" << ".idi" << "/da.ta/x.idi";
    // A relative name stays relative.
    QTest::newRow("relative") << "x.ita" << ".idi" << "x.idi";
}

void TestResultFile::companionName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, extension);
    QFETCH(QString, companion);
    QCOMPARE(ResultFile::CompanionFileName(chosen, extension), companion);
}

void TestResultFile::pingResultsSideBySide()
{
    QTemporaryDir dir;
    TPingDataModule saving;
    fill(*saving.PingDataSet, 5);
    fill(*saving.AddressDataSet, 3);
    fill(*saving.NetDataSet, 4);
    fill(*saving.InterfaceDataSet, 2);

    // Ping results go to the chosen .prd plus a .pra companion. Net results go to .ita plus a .idi
    // companion, with the companion names made by CompanionFileName.
    const QString prd = dir.filePath(QStringLiteral("x.dat.prd"));
    const QString ita = dir.filePath(QStringLiteral("x.ita"));
    QString error;
    QVERIFY2(saving.SavePingResults(prd, &error), qPrintable(error));
    QVERIFY2(saving.SaveNetResults(ita, &error), qPrintable(error));
    // Exactly four files, hidden ones included, which shows no temporary or journal file survived
    // either save.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"x.dat.pra", "x.dat.prd", "x.idi", "x.ita"}));

    TPingDataModule loading;
    QVERIFY2(loading.LoadPingResults(prd, &error), qPrintable(error));
    QVERIFY2(loading.LoadNetResults(ita, &error), qPrintable(error));
    QVERIFY(sameTable(*saving.PingDataSet, *loading.PingDataSet));
    QVERIFY(sameTable(*saving.AddressDataSet, *loading.AddressDataSet));
    QVERIFY(sameTable(*saving.NetDataSet, *loading.NetDataSet));
    QVERIFY(sameTable(*saving.InterfaceDataSet, *loading.InterfaceDataSet));

    // An empty name (a cancelled file window) touches neither tables nor files.
    QVERIFY(!loading.LoadPingResults(QString()));
    QVERIFY(!loading.SavePingResults(QString()));
    // Still the 5 rows from the successful load above.
    QCOMPARE(loading.PingDataSet->RecordCount(), 5);
}

void TestResultFile::missingCompanion()
{
    QTemporaryDir dir;
    TPingDataModule saving;
    fill(*saving.PingDataSet, 5);
    fill(*saving.AddressDataSet, 3);
    const QString prd = dir.filePath(QStringLiteral("x.prd"));
    QVERIFY(saving.SavePingResults(prd));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("x.pra"))));

    TPingDataModule loading;
    // The address table is pre-filled with 2 rows to show that a missing companion clears it
    // instead of keeping stale rows.
    fill(*loading.AddressDataSet, 2);
    QString error;
    // The load as a whole succeeds; error still carries a message that names the missing
    // companion.
    QVERIFY(loading.LoadPingResults(prd, &error));
    QVERIFY(error.contains(QStringLiteral("x.pra")));
    QCOMPARE(loading.PingDataSet->RecordCount(), 5);
    QVERIFY(loading.AddressDataSet->IsEmpty());
    QCOMPARE(loading.AddressDataSet->FieldDefs(), TPingDataModule::AddressFields());
    // Its fields survive, so a row with fewer values than fields is still accepted.
    QVERIFY(loading.AddressDataSet->AppendRow({1, QStringLiteral("dest.lab")}));
    QCOMPARE(loading.AddressDataSet->RecordCount(), 1);
}

// The address record as the ping workbench writes it: everything but
// AddressAsBin, TypeOfService and Note.
void TestResultFile::neverWrittenFieldsReadBackEmpty()
{
    TPingDataModule saving;
    TResultTable *t = saving.AddressDataSet;
    t->Append();
    // Sets every field except three: Integer fields get 7 and all others get "v".
    for (const TFieldDef &f : t->FieldDefs()) {
        if (f.Name == QLatin1String("AddressAsBin") || f.Name == QLatin1String("TypeOfService")
            || f.Name == QLatin1String("Note"))
            continue;
        t->SetField(f.Name, f.Type == TFieldType::Integer ? QVariant(7) : QVariant(QStringLiteral("v")));
    }
    t->Post();
    const QString prd = fDir.filePath(QStringLiteral("empty-fields.prd"));
    QVERIFY(saving.SavePingResults(prd));

    TPingDataModule loading;
    QVERIFY(loading.LoadPingResults(prd));
    TResultTable *l = loading.AddressDataSet;
    QCOMPARE(l->RecordCount(), 1);
    l->First();
    // The three skipped fields must read back null, and AsString must give a null QString for
    // each.
    for (const char *name : {"AddressAsBin", "TypeOfService", "Note"}) {
        QVERIFY2(l->FieldValue(QLatin1String(name)).isNull(), name);
        QCOMPARE(l->AsString(QLatin1String(name)), QString());
    }
    // A field that was set reads back, so the null checks above are not explained by an empty
    // load.
    QCOMPARE(l->AsString(QStringLiteral("URL")), QStringLiteral("v"));
}

// A file of ours holding another table (a trace file named ".prd") is
// refused: the tables keep their fields (later pings could not be recorded
// otherwise) and their rows.
void TestResultFile::otherKindOfTable()
{
    TTraceDataModule trace;
    fill(*trace.TraceData, 2);
    const QString prd = fDir.filePath(QStringLiteral("trace-as-ping.prd"));
    // A trace table saved under a ping file's extension.
    QVERIFY(trace.SaveTraceResults(prd));

    TPingDataModule ping;
    fill(*ping.PingDataSet, 2);
    QString error;
    QVERIFY(!ping.LoadPingResults(prd, &error));
    QVERIFY2(error.contains(QStringLiteral("another kind of table")), qPrintable(error));
    // Rows and fields left exactly as they were before the failed load.
    QCOMPARE(ping.PingDataSet->RecordCount(), 2);
    QCOMPARE(ping.PingDataSet->FieldDefs(), TPingDataModule::PingFields());

    // A foreign companion refuses the pair: neither table changes.
    TPingDataModule saving;
    fill(*saving.PingDataSet, 5);
    const QString pair = fDir.filePath(QStringLiteral("foreign-companion.prd"));
    QVERIFY(saving.SavePingResults(pair));
    QVERIFY(trace.SaveTraceResults(fDir.filePath(QStringLiteral("foreign-companion.pra"))));
    fill(*ping.AddressDataSet, 1);
    // The ping file itself is valid here. Only its .pra holds a trace table, yet the load is
    // refused for both files.
    QVERIFY(!ping.LoadPingResults(pair, &error));
    QVERIFY2(error.contains(QStringLiteral("foreign-companion.pra: the file holds another kind of table")),
             qPrintable(error));
    // Still the 2 rows filled earlier, not the 5 in the pair's ping file.
    QCOMPARE(ping.PingDataSet->RecordCount(), 2);
    QCOMPARE(ping.AddressDataSet->RecordCount(), 1);

    // A table is loaded against its own fields.
    TResultTable other(QStringLiteral("other"), TPingDataModule::PingFields());
    fill(other, 1);
    // Load compares the file's fields with the table's own PingFields and refuses the trace file.
    QVERIFY(!ResultFile::Load(other, prd, &error));
    QCOMPARE(other.RecordCount(), 1);

    // The plain read takes whatever table the file holds.
    ResultFile::TTableData any;
    // Read without expected fields takes whatever fields the file declares.
    QVERIFY(ResultFile::Read(prd, &any));
    QCOMPARE(any.Fields, TTraceDataModule::TraceFields());
}

// Each enumerator names one kind of damaged or foreign file. The data rows carry them as int, and
// hostileFiles switches on them.
enum Hostile {
    TextFile, EmptyFile, MissingFile, Truncated, TruncatedHeaderOnly, GarbagePage, ForeignSqlite,
    OurIdOtherSchema, WrongVersion, OldVersionNewLayout, RenamedColumn, WalMode, Trigger, View, Index, ExtraTable, OversizedText,
    OversizedAsciiText, OversizedBlob, WrongValueType, IntegerOutOfRange, SmallIntOutOfRange, NegativeLongWord,
    HugeRowCount, ValuesBeyondBound, TextsBeyondBound, BadFieldType, DuplicateField,
    TextSizeZero, FieldRowsMismatch, TooManyFields, ControlInName,
};

void TestResultFile::hostileFiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("text file renamed .prd") << int(TextFile);
    QTest::newRow("empty file") << int(EmptyFile);
    QTest::newRow("missing file") << int(MissingFile);
    QTest::newRow("truncated") << int(Truncated);
    QTest::newRow("only the header") << int(TruncatedHeaderOnly);
    QTest::newRow("garbage page") << int(GarbagePage);
    QTest::newRow("foreign SQLite file") << int(ForeignSqlite);
    QTest::newRow("our mark, other schema") << int(OurIdOtherSchema);
    QTest::newRow("other format version") << int(WrongVersion);
    QTest::newRow("first format's mark on today's layout") << int(OldVersionNewLayout);
    QTest::newRow("column named otherwise than its field") << int(RenamedColumn);
    QTest::newRow("write-ahead log mode") << int(WalMode);
    QTest::newRow("trigger") << int(Trigger);
    QTest::newRow("view") << int(View);
    QTest::newRow("index") << int(Index);
    QTest::newRow("extra table") << int(ExtraTable);
    QTest::newRow("text longer than its field") << int(OversizedText);
    QTest::newRow("ASCII text longer than its field") << int(OversizedAsciiText);
    QTest::newRow("oversized blob") << int(OversizedBlob);
    QTest::newRow("text in an integer field") << int(WrongValueType);
    QTest::newRow("integer beyond 32 bits") << int(IntegerOutOfRange);
    QTest::newRow("small integer beyond 16 bits") << int(SmallIntOutOfRange);
    QTest::newRow("negative long word") << int(NegativeLongWord);
    QTest::newRow("huge row count") << int(HugeRowCount);
    QTest::newRow("texts and blobs beyond the memory bound") << int(ValuesBeyondBound);
    QTest::newRow("texts alone beyond the memory bound") << int(TextsBeyondBound);
    QTest::newRow("unknown field type") << int(BadFieldType);
    QTest::newRow("duplicate field name") << int(DuplicateField);
    QTest::newRow("text size zero") << int(TextSizeZero);
    QTest::newRow("rows of another width") << int(FieldRowsMismatch);
    QTest::newRow("too many fields") << int(TooManyFields);
    QTest::newRow("control character in a name") << int(ControlInName);
}

// Every hostile file leaves the table empty with its own fields, and the
// table still takes new rows.
void TestResultFile::hostileFiles()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hostile.prd"));

    // Every case starts from a valid 600-row file of every type. Its size sets the truncation and
    // garbage offsets below.
    TResultTable good(QStringLiteral("good"), allTypesFields());
    fill(good, 600);
    QVERIFY(ResultFile::Save(good, file));
    const qint64 size = QFileInfo(file).size();

    // Default limits, unless a case tightens one to force a refusal.
    ResultFile::TLimits limits;
    // Marks a database as one of ours, for the schema and version cases.
    QString setId = QStringLiteral("PRAGMA application_id=%1").arg(ResultFile::ApplicationId);
    switch (Hostile(kind)) {
    case TextFile: QVERIFY(writeBytes(file, "No,URL\n1,dest.lab\n", 0, true)); break;
    case EmptyFile: QVERIFY(writeBytes(file, QByteArray(), 0, true)); break;
    case MissingFile: QVERIFY(QFile::remove(file)); break;
    // Cuts the file to half its size.
    case Truncated: QVERIFY(QFile::resize(file, size / 2)); break;
    // SQLite's header is the first 100 bytes, so nothing past it remains.
    case TruncatedHeaderOnly: QVERIFY(QFile::resize(file, 100)); break;
    // The offset is rounded down to a multiple of 4096. A size of 300,000 gives 150,000 / 4096 =
    // 36, so 4096 bytes of one repeated value overwrite the file from 147,456.
    case GarbagePage: QVERIFY(writeBytes(file, QByteArray(4096, '\xA5'), size / 2 / 4096 * 4096)); break;
    case ForeignSqlite:
        QVERIFY(QFile::remove(file));
        QVERIFY(rawExec(file, {"CREATE TABLE t(x)", "INSERT INTO t VALUES (1)"}));
        break;
    case OurIdOtherSchema:
        QVERIFY(QFile::remove(file));
        QVERIFY(rawExec(file, {setId, "PRAGMA user_version=1", "CREATE TABLE t(x)"}));
        break;
    // An unknown format version on an otherwise valid file.
    case WrongVersion: QVERIFY(rawExec(file, {"PRAGMA user_version=3"})); break;
    // Claims the first format while the tables have today's layout.
    case OldVersionNewLayout: QVERIFY(rawExec(file, {"PRAGMA user_version=1"})); break;
    case RenamedColumn: QVERIFY(rawExec(file, {"ALTER TABLE \"rows\" RENAME COLUMN \"Text\" TO \"Txt\""})); break;
    case WalMode: QVERIFY(rawExec(file, {"PRAGMA journal_mode=WAL"})); break;
    case Trigger:
        QVERIFY(rawExec(file, {"CREATE TRIGGER tr AFTER INSERT ON \"rows\" BEGIN DELETE FROM orvik_fields; END"}));
        break;
    case View: QVERIFY(rawExec(file, {"CREATE VIEW orvik_view AS SELECT * FROM \"rows\""})); break;
    case Index: QVERIFY(rawExec(file, {"CREATE INDEX ix ON \"rows\"(\"Int\")"})); break;
    case ExtraTable: QVERIFY(rawExec(file, {"CREATE TABLE more(x)"})); break;
    // Row 0 (rowid 1) holds a text already at its size of 10, so one more character makes 11.
    case OversizedText: QVERIFY(rawExec(file, {"UPDATE \"rows\" SET \"Text\" = \"Text\" || 'x' WHERE rowid = 1"})); break;
    case OversizedAsciiText:
        // Replacing the non-ASCII first character makes the 11-character text also 11 bytes, so
        // the excess is not hidden by a byte count.
        QVERIFY(rawExec(file, {"UPDATE \"rows\" SET \"Text\" = replace(\"Text\", 'é', 'e') || 'x' WHERE rowid = 1"}));
        break;
    case OversizedBlob:
        limits.MaxBlobBytes = 1000; // the rows hold 1024-byte blobs
        break;
    // Rowid 5 is row 4, a kind-0 row holding the largest values.
    case WrongValueType: QVERIFY(rawExec(file, {"UPDATE \"rows\" SET \"Int\" = 'seven' WHERE rowid = 5"})); break;
    // 4294967296 is 2^32.
    case IntegerOutOfRange: QVERIFY(rawExec(file, {"UPDATE \"rows\" SET \"Int\" = 4294967296 WHERE rowid = 5"})); break;
    case SmallIntOutOfRange: QVERIFY(rawExec(file, {"UPDATE \"rows\" SET \"Small\" = 32768 WHERE rowid = 5"})); break;
    case NegativeLongWord: QVERIFY(rawExec(file, {"UPDATE \"rows\" SET \"Word\" = -1 WHERE rowid = 5"})); break;
    case HugeRowCount:
        limits.MaxDecodedBytes = 100 * 1024; // 600 rows of 8 fields take 192 kB before any text
        break;
    case ValuesBeyondBound:
        limits.MaxDecodedBytes = 300 * 1024; // 300 of the rows hold a 1 kB blob
        break;
    case TextsBeyondBound: {
        // 300 of 600 rows hold a 400-byte text: 120 kB, beyond the bound
        TResultTable texts(QStringLiteral("texts"), {{"Text", TFieldType::String, 200}});
        fill(texts, 600);
        QVERIFY(ResultFile::Save(texts, file));
        limits.MaxDecodedBytes = 100 * 1024;
        break;
    }
    // orvik_fields has one row per field, keyed by ord. Ord 0 is the Integer field "Int".
    case BadFieldType: QVERIFY(rawExec(file, {"UPDATE orvik_fields SET type = 'float' WHERE ord = 0"})); break;
    // "INT" differs from the existing "Int" only in case, and the file is still refused.
    case DuplicateField: QVERIFY(rawExec(file, {"UPDATE orvik_fields SET name = 'INT' WHERE ord = 1"})); break;
    case TextSizeZero: QVERIFY(rawExec(file, {"UPDATE orvik_fields SET size = 0 WHERE ord = 2"})); break;
    // Removes the last of the 8 field definitions, which leaves the rows one column wider than the
    // fields.
    case FieldRowsMismatch: QVERIFY(rawExec(file, {"DELETE FROM orvik_fields WHERE ord = 7"})); break;
    // The file has 8 fields, twice this limit.
    case TooManyFields: limits.MaxFields = 4; break;
    case ControlInName: QVERIFY(rawExec(file, {"UPDATE orvik_fields SET name = 'a' || char(10) || 'b' WHERE ord = 0"})); break;
    }

    // The target has its own single field and 3 rows, so any change made by a refused load would
    // show.
    const TFieldDefs own{{"No", TFieldType::Integer, 0}};
    TResultTable t(QStringLiteral("t"), own);
    fill(t, 3);
    QString error;
    QVERIFY(!ResultFile::Load(t, file, &error, limits));
    QVERIFY(!error.isEmpty());
    QCOMPARE(t.RecordCount(), 3);
    QCOMPARE(t.FieldDefs(), own);
    // The refused load left the table usable: a new row is accepted.
    QVERIFY(t.AppendRow({1}));
    QCOMPARE(t.RecordCount(), 4);
    // Loading never writes beside the file (no journal left behind).
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
}

void TestResultFile::failedSaveKeepsPrevious_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("read-only folder") << false;
    QTest::newRow("full disk") << true;
}

void TestResultFile::failedSaveKeepsPrevious()
{
    QFETCH(bool, fullDisk);
    // Root ignores folder permissions, so as root the read-only case is produced by remounting
    // instead.
    const bool root = geteuid() == 0;
    // Only the full-disk row needs root. The read-only row also runs unprivileged.
    ORVIK_REQUIRE(root || !fullDisk, "filling a disk needs a tmpfs mounted as root");

    QTemporaryDir dir;
    std::unique_ptr<TScratchMount> mount;
    // As root, both rows work on a 256 kB tmpfs mounted over the temporary folder, so it can be
    // filled or remounted read-only.
    if (root) {
        mount = std::make_unique<TScratchMount>(dir.path(), QStringLiteral("size=256k,mode=0755"));
        ORVIK_REQUIRE(mount->mounted, "cannot mount a tmpfs");
    }

    const QString file = dir.filePath(QStringLiteral("x.prd"));
    TResultTable previous(QStringLiteral("previous"), TPingDataModule::PingFields());
    fill(previous, 4);
    QVERIFY(ResultFile::Save(previous, file));

    TResultTable next(QStringLiteral("next"), TPingDataModule::PingFields());
    fill(next, fullDisk ? 4000 : 1); // ~2 MB, far beyond the 256 kB disk
    // The read-only case first writes a one-row table, then makes the folder unwritable, by
    // remounting as root or by dropping the owner's write bit otherwise.
    if (!fullDisk) {
        if (root)
            QVERIFY(mount->remountReadOnly());
        else
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    QString error;
    QVERIFY(!ResultFile::Save(next, file, &error));
    QVERIFY(!error.isEmpty());

    TResultTable check(QStringLiteral("check"), previous.FieldDefs());
    QVERIFY(ResultFile::Load(check, file, &error));
    QVERIFY(sameTable(previous, check));
    // Only the previous file remains, so the failed save left no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.prd"});
    // Gives write permission back so that QTemporaryDir can remove the folder.
    if (!root)
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A save replaces a regular file or makes a new one, and nothing else: a
// device, a pipe or a folder of that name is refused before anything is
// written. A pair of files is written both or neither: a companion that
// cannot be written leaves the first file as it was.
void TestResultFile::onlyRegularFilesReplaced_data()
{
    QTest::addColumn<QString>("what"); // what stands at the ping file's or the companion's name
    QTest::addColumn<bool>("companion");
    QTest::newRow("pipe") << "pipe" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("device") << "device" << false;
    QTest::newRow("companion a folder") << "folder" << true;
    QTest::newRow("companion a pipe") << "pipe" << true;
}

void TestResultFile::onlyRegularFilesReplaced()
{
    QFETCH(QString, what);
    QFETCH(bool, companion);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.prd"));
    const QString pra = ResultFile::CompanionFileName(file, QStringLiteral(".pra"));
    // node is whichever path gets occupied by something that is not a regular file: the ping
    // file's or the companion's.
    QString node = companion ? pra : file;
    if (what == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
    else if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(node));
    else // a null device of our own
        ORVIK_REQUIRE(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0,
                      "making a device node needs root");

    TPingDataModule tables;
    fill(*tables.PingDataSet, 3);
    fill(*tables.AddressDataSet, 1);
    // Saved through ResultFile itself, so only the ping file exists and the companion's path still
    // holds the node.
    if (companion) {
        // A previous ping file stays as it was.
        TResultTable previous(QStringLiteral("previous"), TPingDataModule::PingFields());
        fill(previous, 1);
        QVERIFY(ResultFile::Save(previous, file));
    }
    QString error;
    // Each row must fail, with a message that depends on what occupies the path.
    QVERIFY(!tables.SavePingResults(file, &error));
    QVERIFY2(error.contains(what == QLatin1String("folder") ? QStringLiteral("a folder has that name")
                                                            : QStringLiteral("not a regular file")),
             qPrintable(error));

    struct stat st {};
    // The node must still exist as the same kind of file, so the save neither replaced nor removed
    // it.
    QCOMPARE(::stat(QFile::encodeName(node).constData(), &st), 0);
    QVERIFY(what == QLatin1String("pipe")     ? S_ISFIFO(st.st_mode)
            : what == QLatin1String("folder") ? S_ISDIR(st.st_mode)
                                              : S_ISCHR(st.st_mode));
    if (companion) {
        TResultTable check(QStringLiteral("check"), TPingDataModule::PingFields());
        QVERIFY(ResultFile::Load(check, file, &error));
        QCOMPARE(check.RecordCount(), 1);
    } else {
        QVERIFY(!QFile::exists(pra));
    }
    // No temporary file is left behind.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".x.")).isEmpty());
}

// The rows table's columns are the fields' names: sqlite3 reads the file as
// it is.
void TestResultFile::rowsReadableByStandardTools()
{
    TPingDataModule saving;
    // Values are given in field order, starting with No and URL.
    saving.PingDataSet->AppendRow({1, "dest.orvik.test", "203.0.113.10", 64, 12});
    saving.PingDataSet->AppendRow({2, "r1.orvik.test", "198.51.100.2", 64, 3});
    const QString prd = fDir.filePath(QStringLiteral("by-name.prd"));
    QVERIFY(saving.SavePingResults(prd));
    QProcess sqlite;
    // Runs the sqlite3 command-line tool with the file and one query. sqlite3's default list
    // output separates columns with '|', which the next comparison expects.
    sqlite.start(QStringLiteral("sqlite3"), {prd, "select URL, ReplayTime from rows"});
    // Waits up to 10 seconds for the tool to finish.
    QVERIFY2(sqlite.waitForFinished(10000), "sqlite3 (Debian package sqlite3) did not run");
    QCOMPARE(sqlite.readAllStandardOutput(), QByteArray("dest.orvik.test|12\nr1.orvik.test|3\n"));
    QCOMPARE(sqlite.exitCode(), 0);
}

// A file of the first format (rows in orvik_rows, columns c0, c1, ...).
void TestResultFile::firstFormatStillLoads()
{
    const QString file = fDir.filePath(QStringLiteral("first-format.trd"));
    // The first format carried the same application id with user_version 1, and its rows sat in
    // positional columns c0, c1, ... as declared by orvik_fields.
    QVERIFY(rawExec(file, {QStringLiteral("PRAGMA application_id=%1").arg(ResultFile::ApplicationId),
                           "PRAGMA user_version=1",
                           "CREATE TABLE orvik_fields(ord INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT "
                           "NULL, size INTEGER NOT NULL)",
                           "CREATE TABLE orvik_rows(c0, c1)",
                           "INSERT INTO orvik_fields VALUES (0, 'No', 'integer', 0), (1, 'URL', 'text', 200)",
                           "INSERT INTO orvik_rows VALUES (1, 'dest.orvik.test'), (2, NULL)"}));
    TResultTable t(QStringLiteral("t"), {{"No", TFieldType::Integer, 0}, {"URL", TFieldType::String, 200}});
    QString error;
    QVERIFY2(ResultFile::Load(t, file, &error), qPrintable(error));
    QCOMPARE(t.RecordCount(), 2);
    QCOMPARE(t.Value(0, 1).toString(), QStringLiteral("dest.orvik.test"));
    // A NULL in the first format reads back as a null value.
    QVERIFY(t.Value(1, 1).isNull());
}

// A small file that claims gigabytes: the address table's 35 fields over
// millions of records that hold only the first column (legal in SQLite: the
// other columns were added after the rows). It is refused from its counts,
// before a single row is read (no progress is ever reported).
void TestResultFile::oversizedFileRefusedBeforeRows_data()
{
    QTest::addColumn<TFieldDefs>("expected");
    QTest::addColumn<QString>("why");
    QTest::newRow("as the address table") << TPingDataModule::AddressFields() << "too many rows";
    QTest::newRow("as the ping table") << TPingDataModule::PingFields() << "another kind of table";
}

void TestResultFile::oversizedFileRefusedBeforeRows()
{
    QFETCH(TFieldDefs, expected);
    QFETCH(QString, why);
    // The file is built once. The second data row reuses it through fOversized, since filling
    // 2,857,000 rows is slow.
    if (fOversized.isEmpty()) {
        const QString file = fDir.filePath(QStringLiteral("oversized.pra"));
        const TFieldDefs fields = TPingDataModule::AddressFields();
        // Writes a valid empty address file, then replaces its rows table with the oversized one.
        QVERIFY(ResultFile::Write({fields, {}}, file));
        // The new rows table starts with one column, No, which the recursive CTE fills with
        // 2,857,000 rows numbered from 1.
        QStringList sql{"DROP TABLE \"rows\"", "CREATE TABLE \"rows\"(\"No\")",
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 2857000) "
                        "INSERT INTO \"rows\" SELECT i FROM n"};
        // The other 34 columns are added afterwards. Existing rows store nothing for them, which
        // keeps the file small while its counts claim 35 fields per row.
        for (int i = 1; i < fields.size(); ++i)
            sql << QStringLiteral("ALTER TABLE \"rows\" ADD COLUMN \"%1\"").arg(fields.at(i).Name);
        QVERIFY(rawExec(file, sql));
        fOversized = file;
    }
    ResultFile::TTableData data;
    QString error;
    int progressCalls = 0;
    // Passes the expected fields and counts progress calls, so refusing the file before any rows
    // are read shows up as zero calls.
    QVERIFY(!ResultFile::Read(fOversized, &data, &error, &expected, {},
                              [&](qint64, qint64) { ++progressCalls; }));
    QVERIFY2(error.contains(why), qPrintable(error));
    QCOMPARE(progressCalls, 0);
    QVERIFY(data.Rows.isEmpty());
}

// A day of monitoring, a ping every 300 ms (288,000 rows) with every text at
// its field's size, loads within the default bound. What rows take grows
// with their number, so 1,000 such rows are read within 1/288 of it.
void TestResultFile::dayOfMonitoringFits()
{
    TResultTable day(QStringLiteral("day"), TPingDataModule::PingFields());
    fill(day, 1000);
    // Overwrites every text with exactly Size copies of 'x', the largest a text field holds.
    for (int r = 0; r < day.RecordCount(); ++r) {
        for (int i = 0; i < day.FieldCount(); ++i) {
            if (IsTextType(day.FieldDefs().at(i).Type))
                QVERIFY(day.SetValue(r, i, QString(day.FieldDefs().at(i).Size, QLatin1Char('x'))));
        }
    }
    const QString file = fDir.filePath(QStringLiteral("day.prd"));
    QVERIFY(ResultFile::Save(day, file));
    ResultFile::TLimits share;
    // Scales the default bound by 1000 / 288000, multiplying before dividing so that small
    // defaults do not round to zero. A default of 288 MB would give 1 MB.
    share.MaxDecodedBytes = ResultFile::TLimits().MaxDecodedBytes * 1000 / 288000;
    ResultFile::TTableData data;
    QString error;
    QVERIFY2(ResultFile::Read(file, &data, &error, nullptr, share), qPrintable(error));
    QCOMPARE(data.Rows.size(), 1000);
}

// Progress runs from 0 to the row count; a cancelled read gives nothing and
// a cancelled write leaves the previous file (and nothing else) in place.
void TestResultFile::progressAndCancel()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.prd"));
    TResultTable table(QStringLiteral("t"), TPingDataModule::PingFields());
    // Progress is checked on 10,000 rows, enough for several reports between the first and last.
    fill(table, 10000);
    QList<QPair<qint64, qint64>> steps;
    const auto record = [&](qint64 done, qint64 total) { steps.append({done, total}); };
    QVERIFY(ResultFile::Write(ResultFile::TableData(table), file, nullptr, record));
    QCOMPARE(steps.first(), qMakePair(qint64(0), qint64(10000)));
    QCOMPARE(steps.last(), qMakePair(qint64(10000), qint64(10000)));
    steps.clear();
    ResultFile::TTableData data;
    QVERIFY(ResultFile::Read(file, &data, nullptr, nullptr, {}, record));
    QCOMPARE(steps.first(), qMakePair(qint64(0), qint64(10000)));
    QCOMPARE(steps.last(), qMakePair(qint64(10000), qint64(10000)));
    // Each report must advance: the done counts strictly increase.
    for (qsizetype i = 1; i < steps.size(); ++i)
        QVERIFY(steps[i].first > steps[i - 1].first);

    std::atomic_bool cancel{false};
    // The first report (done 0) leaves cancel false. The next report, with done above 0, sets it,
    // so the read stops part way.
    const auto cancelLater = [&](qint64 done, qint64) { cancel = done > 0; };
    QString error;
    QVERIFY(!ResultFile::Read(file, &data, &error, nullptr, {}, cancelLater, &cancel));
    QCOMPARE(error, QStringLiteral("cancelled"));
    // The cancelled read leaves no rows in data.
    QVERIFY(data.Rows.isEmpty());

    // Reset before the write, since the cancelled read left it true.
    cancel = false;
    TResultTable other(QStringLiteral("o"), TPingDataModule::PingFields());
    fill(other, 9000);
    // A write of 9,000 different rows over the existing file, cancelled after its first progress
    // report past zero.
    QVERIFY(!ResultFile::Write(ResultFile::TableData(other), file, &error, cancelLater, &cancel));
    QCOMPARE(error, QStringLiteral("cancelled"));
    TResultTable check(QStringLiteral("check"), table.FieldDefs());
    QVERIFY(ResultFile::Load(check, file));
    QVERIFY(sameTable(table, check));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.prd"});
}

// The ping results written and read on worker threads, applied on this one.
void TestResultFile::offThreadPingResults()
{
    QTemporaryDir dir;
    const QString prd = dir.filePath(QStringLiteral("worker.prd"));
    TPingDataModule saving;
    fill(*saving.PingDataSet, 50);
    fill(*saving.AddressDataSet, 3);
    // The snapshot is taken on this thread and handed to the worker, so the worker never touches
    // the module's tables.
    const TResultFiles snapshot = saving.PingResults();
    bool written = false;
    qint64 lastDone = 0, lastTotal = 0;
    std::thread writer([&] {
        // The progress callback is given the last done and total counts it received.
        written = TPingDataModule::WritePingResults(snapshot, prd, nullptr, [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
        });
    });
    writer.join();
    QVERIFY(written);
    // 53 is the 50 ping rows plus the 3 address rows, counted across both files of the pair.
    QCOMPARE(lastDone, qint64(53));
    QCOMPARE(lastTotal, qint64(53));

    TResultFiles read;
    // Reading happens on a worker too. The result is moved into ApplyPingResults back on this
    // thread.
    std::thread reader([&] { read = TPingDataModule::ReadPingResults(prd); });
    reader.join();
    QVERIFY2(read.FirstOk && read.SecondOk, qPrintable(read.Error));
    TPingDataModule loading;
    loading.ApplyPingResults(std::move(read));
    QVERIFY(sameTable(*saving.PingDataSet, *loading.PingDataSet));
    QVERIFY(sameTable(*saving.AddressDataSet, *loading.AddressDataSet));

    // A missing companion: the ping table loads, the address table is left
    // empty with its own fields, and the reason names the file.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("worker.pra"))));
    // Read on this thread this time, which shows the same split result without a worker.
    read = TPingDataModule::ReadPingResults(prd);
    QVERIFY(read.FirstOk && !read.SecondOk);
    QVERIFY(read.Error.contains(QStringLiteral("worker.pra")));
    loading.ApplyPingResults(std::move(read));
    QCOMPARE(loading.PingDataSet->RecordCount(), 50);
    QVERIFY(loading.AddressDataSet->IsEmpty());
    QCOMPARE(loading.AddressDataSet->FieldDefs(), TPingDataModule::AddressFields());
}

// A new result file is made as any new file (0666 less the umask); a file
// saved over keeps the permissions it had.
void TestResultFile::newFilesFollowTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("existing"); // -1: no file yet
    QTest::addColumn<int>("expected");
    // 0666 with the 022 bits cleared gives 0644. Likewise 077 gives 0600 and 002 gives 0664.
    QTest::newRow("umask 022") << 022 << -1 << 0644;
    QTest::newRow("umask 077") << 077 << -1 << 0600;
    QTest::newRow("umask 002") << 002 << -1 << 0664;
    // The file exists with mode 0640, and a save under umask 077 keeps 0640 rather than making it
    // 0600.
    QTest::newRow("saved over a file of 0640") << 077 << 0640 << 0640;
}

void TestResultFile::newFilesFollowTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, existing);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.prd"));
    TResultTable table(QStringLiteral("t"), TPingDataModule::PingFields());
    fill(table, 2);
    // Only the saved-over row creates the file first, then sets its mode with chmod.
    if (existing >= 0) {
        QVERIFY(ResultFile::Save(table, file));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(existing)), 0);
    }
    // The umask is process-wide, so it is set just around the save and restored before any check
    // can return early.
    const mode_t before = ::umask(mode_t(mask));
    const bool saved = ResultFile::Save(table, file);
    ::umask(before);
    QVERIFY(saved);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // 07777 keeps the permission bits, setuid, setgid and sticky included, and drops the file-type
    // bits.
    QCOMPARE(int(st.st_mode & 07777), expected);
}

ORVIK_REGISTER_TEST(TestResultFile)
#include "tst_resultfile.moc"
