// Exports a 100,000-row ping table to CSV and to JSON and saves the same
// table as a result file, each three times; prints the median times and, last,
// the ratio of the slower export to the save.
#include "BenchCommon.h"
#include "data/PingDataUnit.h"
#include "data/ResultFile.h"
#include "data/TableExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Rows = 100'000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Rows are filled through Append, SetField by field name and Post, one record at a time,
    // before any timing starts.
    TResultTable table(QStringLiteral("PingDataSet"), TPingDataModule::PingFields());
    for (int i = 0; i < Rows; ++i) {
        table.Append();
        table.SetField(QStringLiteral("No"), i + 1);
        table.SetField(QStringLiteral("URL"), QStringLiteral("dest.lab"));
        table.SetField(QStringLiteral("IPv4Address"), i % 2 ? QStringLiteral("203.0.113.10") : QStringLiteral("****.****.****.****"));
        table.SetField(QStringLiteral("TTL"), 64);
        table.SetField(QStringLiteral("ReplayTime"), i % 50);
        // Rows whose i is divisible by 10 carry the timeout code and message: 10,000 of the
        // 100,000 rows.
        table.SetField(QStringLiteral("ErrorCode"), i % 10 == 0 ? 11010 : 0);
        table.SetField(QStringLiteral("ErrorMsg"), i % 10 == 0 ? QStringLiteral("Request Timed Out") : QStringLiteral("N/A"));
        table.SetField(QStringLiteral("Date"), QStringLiteral("13.12.2026"));
        // Minutes, seconds and milliseconds come from i, zero-padded; i = 61234 gives
        // "14:01:01.234 ms".
        table.SetField(QStringLiteral("Time"), QStringLiteral("14:%1:%2.%3 ms")
                                                   .arg(i / 60000 % 60, 2, 10, QLatin1Char('0'))
                                                   .arg(i / 1000 % 60, 2, 10, QLatin1Char('0'))
                                                   .arg(i % 1000, 3, 10, QLatin1Char('0')));
        table.Post();
    }
    // The table is converted once here, so the three timed calls below measure only the writing of
    // the same data.
    const ResultFile::TTableData data = ResultFile::TableData(table);
    QString error;
    const double save = medianMs([&] { return ResultFile::Write(data, dir.filePath(QStringLiteral("p.prd")), &error); });
    const double csv = medianMs([&] {
        return ExportTable(data, dir.filePath(QStringLiteral("p.csv")), TExportFormat::Csv, &error);
    });
    const double json = medianMs([&] {
        return ExportTable(data, dir.filePath(QStringLiteral("p.json")), TExportFormat::Json, &error);
    });
    std::printf("rows: %d\nsave-ms: %.1f\ncsv-ms: %.1f\njson-ms: %.1f\n", Rows, save, csv, json);
    // The slower of CSV and JSON is divided by the save time: CSV 120 ms, JSON 150 ms and save 100
    // ms give 1.50.
    std::printf("export-ratio: %.2f (target <= 1)\n", std::max(csv, json) / save);
    return 0;
}
