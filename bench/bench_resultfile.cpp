// Saves and loads a 100,000-row ping table as a result file, and compares the
// time with the sqlite3 command-line tool inserting and selecting the same
// rows; then loads a day of monitoring (a ping every 300 ms, 288,000 rows)
// and tells the memory it takes against the loader's bound. The last line is
// the ratio of the times.
#include "BenchCommon.h"
#include "data/PingDataUnit.h"
#include "data/ResultFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

constexpr int Rows = 100'000;
constexpr int DayRows = 288'000;

// Wraps s as an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'. The
// copy is needed because replace changes the string in place and s is const.
QString sqlText(const QString &s)
{
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Runs sqlite3 on db, with inputFile as its standard input and sql as an extra argument when each
// is given. It counts as success only when it ends within 120 s, exits normally and returns code
// 0.
bool runSqlite(const QString &db, const QString &inputFile, const QString &sql)
{
    QProcess p;
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    // The rows a SELECT prints go to the null device, so the timing covers sqlite3 producing them,
    // not this process reading them.
    p.setStandardOutputFile(QProcess::nullDevice());
    QStringList args{db};
    if (!sql.isEmpty())
        args << sql;
    p.start(QStringLiteral("sqlite3"), args);
    return p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        std::fprintf(stderr, "the sqlite3 command-line tool is missing (Debian package sqlite3)\n");
        return 1;
    }
    QTemporaryDir dir;

    TResultTable table(QStringLiteral("PingDataSet"), TPingDataModule::PingFields());
    // Each row needs Append, then its fields, then Post. Every tenth row (i % 10 == 0) is a
    // timeout with code 11010 and its message; the rest get 0 and "N/A". ReplayTime cycles through
    // 0 to 49.
    const auto addPings = [&table](int count) {
        for (int i = 0; i < count; ++i) {
            table.Append();
            table.SetField(QStringLiteral("No"), i + 1);
            table.SetField(QStringLiteral("URL"), QStringLiteral("dest.lab"));
            table.SetField(QStringLiteral("IPv4Address"), QStringLiteral("203.0.113.10"));
            table.SetField(QStringLiteral("TTL"), 64);
            table.SetField(QStringLiteral("ReplayTime"), i % 50);
            table.SetField(QStringLiteral("ErrorCode"), i % 10 == 0 ? 11010 : 0);
            table.SetField(QStringLiteral("ErrorMsg"), i % 10 == 0 ? QStringLiteral("Request Timed Out") : QStringLiteral("N/A"));
            table.SetField(QStringLiteral("Date"), QStringLiteral("13.12.2026"));
            // Minutes, seconds and milliseconds come from i. For i = 61234: 61234 / 60000 % 60 =
            // 1, 61234 / 1000 % 60 = 1 and 61234 % 1000 = 234, giving "14:01:01.234 ms".
            table.SetField(QStringLiteral("Time"), QStringLiteral("14:%1:%2.%3 ms")
                                                       .arg(i / 60000 % 60, 2, 10, QLatin1Char('0'))
                                                       .arg(i / 1000 % 60, 2, 10, QLatin1Char('0'))
                                                       .arg(i % 1000, 3, 10, QLatin1Char('0')));
            table.Post();
        }
    };
    addPings(DayRows);
    const QString day = dir.filePath(QStringLiteral("day.prd"));
    QString error;
    if (!ResultFile::Save(table, day, &error)) {
        std::fprintf(stderr, "day save failed: %s\n", qPrintable(error));
        return 1;
    }
    // Frees the day's rows before measuring, so the heap difference below counts only what
    // dayTable holds after loading.
    table.EmptyDataSet();
    // Heap in use, not resident memory: the rows just freed stay resident.
    const auto heapBytes = [] {
        // glibc's uordblks counts bytes in allocated chunks and hblkhd counts bytes in mmapped
        // blocks. Their sum includes large allocations that bypass the arena.
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd);
    };
    double dayBytes = 0;
    {
        const double before = heapBytes();
        TResultTable dayTable(QStringLiteral("PingDataSet"), TPingDataModule::PingFields());
        if (!ResultFile::Load(dayTable, day, &error) || dayTable.RecordCount() != DayRows) {
            std::fprintf(stderr, "day load failed: %s\n", qPrintable(error));
            return 1;
        }
        // The difference is taken while dayTable is still alive. The enclosing block then destroys
        // it before the benchmark rows are built.
        dayBytes = heapBytes() - before;
    }
    // Refills the emptied table with exactly Rows pings, which both our file and the sqlite3
    // script are made from.
    addPings(Rows);

    // Ours.
    const QString ours = dir.filePath(QStringLiteral("bench.prd"));
    const double save = medianMs([&] { return ResultFile::Save(table, ours, &error); });
    TResultTable loaded(QStringLiteral("PingDataSet"), TPingDataModule::PingFields());
    // Load runs repeatedly into the same table, so the check below passes only if it leaves
    // exactly Rows rows each time.
    const double load = medianMs([&] { return ResultFile::Load(loaded, ours, &error); });
    if (loaded.RecordCount() != Rows) {
        std::fprintf(stderr, "load gave %d rows: %s\n", loaded.RecordCount(), qPrintable(error));
        return 1;
    }

    // The command-line tool: one transaction of plain INSERTs, then a SELECT.
    const QString script = dir.filePath(QStringLiteral("insert.sql"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&f);
        // With the journal off and every INSERT in one transaction, sqlite3 neither journals nor
        // commits per row. The columns are untyped.
        out << "PRAGMA journal_mode=OFF;\nBEGIN;\n"
               "CREATE TABLE pings(No, URL, IPv4Address, TTL, ReplayTime, ErrorCode, ErrorMsg, Date, Time);\n";
        for (const TRecord &r : table.Rows()) {
            // Fields are read by position, so they must follow the order of the columns created
            // above.
            out << "INSERT INTO pings VALUES(" << r[0].toInt() << ',' << sqlText(r[1].toString()) << ','
                << sqlText(r[2].toString()) << ',' << r[3].toInt() << ',' << r[4].toInt() << ','
                << r[5].toInt() << ',' << sqlText(r[6].toString()) << ',' << sqlText(r[7].toString()) << ','
                << sqlText(r[8].toString()) << ");\n";
        }
        out << "COMMIT;\n";
    }
    const QString cliDb = dir.filePath(QStringLiteral("cli.db"));
    const double cliInsert = medianMs([&] {
        // Deleting the database before each timed run gives every run an empty file. Otherwise a
        // repeated CREATE TABLE would fail and runSqlite would return false.
        QFile::remove(cliDb);
        return runSqlite(cliDb, script, QString());
    });
    // Selects from the database left by the last insert run.
    const double cliSelect = medianMs([&] { return runSqlite(cliDb, QString(), QStringLiteral("SELECT * FROM pings")); });

    const double oursTotal = save + load, cliTotal = cliInsert + cliSelect;
    std::printf("rows: %d, file: %lld bytes\n", Rows, QFile(ours).size());
    std::printf("result file save: %.1f ms, load: %.1f ms, total %.1f ms\n", save, load, oursTotal);
    std::printf("sqlite3 insert: %.1f ms, select: %.1f ms, total %.1f ms\n", cliInsert, cliSelect, cliTotal);
    std::printf("a day of monitoring (%d rows): %.1f MiB in memory once loaded, load bound %lld MiB\n", DayRows,
                dayBytes / 1048576.0, ResultFile::TLimits().MaxDecodedBytes >> 20);
    // A ratio below 1 means our save plus load took less time than sqlite3's insert plus select.
    std::printf("resultfile-ratio: %.2f (target <= 1)\n", oursTotal / cliTotal);
    return 0;
}
