/*
 * Holds the trace route's hop table and the data source over it, gives their field list and grid
 * columns, and moves the table to and from result files through ResultFile. The constructor makes
 * the table from TraceFields and the source on that table, both parented to the module.
 * CreateDataSets creates and opens the table empty with that same field list.
 */
#include "data/TraceDataUnit.h"
#include "data/ResultFile.h"

TFirstUse<TTraceDataModule> TraceDataModule;

TTraceDataModule::TTraceDataModule(QObject *parent)
    : QObject(parent),
      TraceData(new TResultTable(QStringLiteral("TraceData"), TraceFields(), this)),
      TraceDataSource(new TDataSource(QStringLiteral("TraceDataSource"), TraceData, this))
{
    setObjectName(QStringLiteral("TraceDataModule"));
    // The grid's columns come from TraceGridColumns, which leaves out HopNo, Error, RegionCode,
    // RegionName, City and ZipCode, so those fields are held but not listed there.
    TraceDataSource->Model()->SetColumns(TraceGridColumns());
}

TFieldDefs TTraceDataModule::TraceFields()
{
    const TFieldType I = TFieldType::Integer, S = TFieldType::String;
    // Latitude and Longitude are string fields, so the coordinates written by the geolocation are
    // stored as the texts the services returned.
    return {
        {"No", I, 0},           {"TraceIPv4", S, 20},  {"HopNo", I, 0},         {"Ping01", I, 0},
        {"Ping02", I, 0},       {"Ping03", I, 0},      {"Error", S, 50},        {"ResultAddress", S, 200},
        {"ResultIPv4", S, 20},  {"ResultIPv6", S, 50}, {"Latitude", S, 20},     {"Longitude", S, 20},
        {"CountryCode", S, 20}, {"CountryName", S, 50}, {"RegionCode", S, 20},  {"RegionName", S, 20},
        {"City", S, 50},        {"ZipCode", S, 20},    {"ResultDate", S, 20},   {"ResultTime", S, 20},
        {"Note", S, 200},
    };
}

QList<TGridColumn> TTraceDataModule::TraceGridColumns()
{
    return {
        {"No", "No"},
        {"ResultAddress", "Address"},
        {"ResultIPv4", "IPv4"},
        {"ResultIPv6", "IPv6"},
        {"Ping01", "Ping 1"},
        {"Ping02", "Ping 2"},
        {"Ping03", "Ping 3"},
        {"Latitude", "Latitude"},
        {"Longitude", "Longitude"},
        {"CountryCode", "Country Code"},
        {"CountryName", "Country"},
        {"ResultDate", "Date"},
        {"ResultTime", "Time"},
        {"Note", "Note", false, false},
        {"TraceIPv4", "TraceIPv4", true},
    };
}

void TTraceDataModule::CreateDataSets()
{
    TraceData->CreateDataSet(TraceFields());
}

bool TTraceDataModule::SaveTraceResults(const QString &fileName, QString *error)
{
    return ResultFile::Save(*TraceData, fileName, error);
}

bool TTraceDataModule::LoadTraceResults(const QString &fileName, QString *error)
{
    // LoadLimits is read at each call, so a test that lowers it affects the next load; the
    // defaults are 4096 rows and 64 MiB (64 << 20 bytes) of decoded data.
    return ResultFile::Load(*TraceData, fileName, error, LoadLimits);
}

QString TraceHopAddress(const TResultTable &hops, int row)
{
    // A non-empty IPv4 text wins; only an empty one falls back to ResultIPv6, which may itself be
    // empty and then gives an empty address.
    const QString ipv4 = hops.Value(row, hops.FieldIndex(QStringLiteral("ResultIPv4"))).toString();
    return ipv4.isEmpty() ? hops.Value(row, hops.FieldIndex(QStringLiteral("ResultIPv6"))).toString() : ipv4;
}
