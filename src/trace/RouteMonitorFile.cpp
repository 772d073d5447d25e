/*
 * Converts a route monitor run to and from two result tables. HopTable holds one row per hop, with
 * its figures as integer microseconds. SampleTable packs each cycle's times for every hop into one
 * blob per row. SampleList unpacks that blob into one row per probe for export. Write stores the
 * hop table and the sample table together through ResultFile::WriteAll. Read loads both files,
 * checks every row against the other, and rebuilds the statistics' running sums and each hop's
 * timeline.
 */
#include "trace/RouteMonitorFile.h"

#include <QtEndian>

#include <cmath>

namespace RouteMonitorFile {

namespace {

// Markers in the sample blob. A real time is never negative, because the pane's lost probes (y <
// 0) are written as Lost.
constexpr qint32 Lost = -1, NotProbed = -2;
// Bounds the hop rows accepted on read and the blob size, 255 × 4 = 1020 bytes.
constexpr int MaxHops = 255;

// Indexes into HopFields, in the same order.
enum HopColumn { CHop, CAddress, CName, CSent, CReceived, CLast, CAvg, CBest, CWorst, CStDev, CJitter };

qint64 micro(double ms)
{
    // Rounds to the nearest microsecond: 12.3456 ms becomes 12346.
    return std::llround(ms * 1000.0);
}

double milli(const QVariant &us)
{
    // A null cell reads as 0 ms.
    return us.toLongLong() / 1000.0;
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

const TFieldDefs &HopFields()
{
    static const TFieldDefs fields = {
        {QStringLiteral("Hop"), TFieldType::SmallInt, 0},
        {QStringLiteral("Address"), TFieldType::String, 1024},
        {QStringLiteral("Name"), TFieldType::String, 1024},
        {QStringLiteral("Sent"), TFieldType::Integer, 0},
        {QStringLiteral("Received"), TFieldType::Integer, 0},
        {QStringLiteral("LastUs"), TFieldType::Integer, 0},
        {QStringLiteral("AvgUs"), TFieldType::Integer, 0},
        {QStringLiteral("BestUs"), TFieldType::Integer, 0},
        {QStringLiteral("WorstUs"), TFieldType::Integer, 0},
        {QStringLiteral("StDevUs"), TFieldType::Integer, 0},
        {QStringLiteral("JitterUs"), TFieldType::Integer, 0},
    };
    return fields;
}

const TFieldDefs &SampleFields()
{
    static const TFieldDefs fields = {
        {QStringLiteral("Cycle"), TFieldType::Integer, 0},
        {QStringLiteral("TimesUs"), TFieldType::Blob, 0},
    };
    return fields;
}

QString SamplesFileName(const QString &fileName)
{
    return ResultFile::CompanionFileName(fileName, QStringLiteral(".rms"));
}

ResultFile::TLimits Limits()
{
    ResultFile::TLimits limits;
    // 604,800 rows: a week of cycles at one a second.
    limits.MaxRows = 7 * 86400;
    limits.MaxBlobBytes = MaxHops * 4;
    // 256 MiB decoded at most.
    limits.MaxDecodedBytes = qint64(256) << 20;
    return limits;
}

ResultFile::TTableData HopTable(const TRun &run)
{
    ResultFile::TTableData data{HopFields(), TRowStore(HopFields())};
    for (qsizetype i = 0; i < run.Hops.size(); ++i) {
        const THopStats &h = run.Hops.at(i);
        TRecord r(HopFields().size());
        r[CHop] = h.Hop;
        r[CAddress] = h.Addresses.join(QStringLiteral(", ")).left(1024);
        r[CName] = run.Names.value(i).left(1024);
        r[CSent] = h.Sent;
        r[CReceived] = h.Received;
        // The time columns stay null for a hop that never answered. Read only reads them back when
        // Received is above 0.
        if (h.Received) {
            r[CLast] = micro(h.Last);
            r[CAvg] = micro(h.Avg());
            r[CBest] = micro(h.Best);
            r[CWorst] = micro(h.Worst);
            r[CStDev] = micro(h.StDev());
            r[CJitter] = micro(h.Jitter());
        }
        data.Rows.append(r);
    }
    return data;
}

ResultFile::TTableData SampleTable(const TRun &run)
{
    // One row per cycle that any hop has a time of.
    QMap<int, QByteArray> cycles;
    const int hops = int(run.Timelines.size());
    for (int hop = 0; hop < hops; ++hop) {
        for (const QPointF &p : run.Timelines[size_t(hop)]) {
            // Rows are keyed by the point's cycle. QMap keeps them in rising cycle order, which
            // Read requires.
            QByteArray &times = cycles[int(p.x())];
            if (times.isEmpty()) {
                // A new cycle starts with every hop marked NotProbed, so a hop without a point in
                // that cycle reads back as absent. With 3 hops where only hop 2 answered in cycle
                // 7, the blob holds -2, t, -2 in 12 bytes.
                times.resize(hops * 4);
                for (int i = 0; i < hops; ++i)
                    qToLittleEndian<qint32>(NotProbed, times.data() + 4 * i);
            }
            // A lost probe is written as -1. A time is capped at INT32_MAX microseconds, about
            // 2147 seconds, so it fits 32 bits.
            qToLittleEndian<qint32>(p.y() < 0 ? Lost : qint32(qMin<qint64>(micro(p.y()), INT32_MAX)),
                                    times.data() + 4 * hop);
        }
    }
    ResultFile::TTableData data{SampleFields(), TRowStore(SampleFields())};
    for (auto it = cycles.cbegin(); it != cycles.cend(); ++it)
        data.Rows.append(TRecord{it.key(), it.value()});
    return data;
}

ResultFile::TTableData SampleList(const TRun &run)
{
    static const TFieldDefs fields = {{QStringLiteral("Cycle"), TFieldType::Integer, 0},
                                      {QStringLiteral("Hop"), TFieldType::SmallInt, 0},
                                      {QStringLiteral("RttUs"), TFieldType::Integer, 0}};
    ResultFile::TTableData data{fields, TRowStore(fields)};
    // Reuses the packed form and unpacks it. Hops are numbered from 1, a lost probe gets a null
    // RttUs, and a hop not probed in that cycle gets no row.
    const ResultFile::TTableData packed = SampleTable(run);
    for (int row = 0; row < packed.Rows.size(); ++row) {
        const QVariant cycle = packed.Rows.value(row, 0);
        const QByteArray times = packed.Rows.value(row, 1).toByteArray();
        for (int hop = 0; hop < times.size() / 4; ++hop) {
            const qint32 us = qFromLittleEndian<qint32>(times.constData() + 4 * hop);
            if (us != NotProbed)
                data.Rows.append(TRecord{cycle, hop + 1, us == Lost ? QVariant() : QVariant(us)});
        }
    }
    return data;
}

bool Write(const TRun &run, const QString &fileName, QString *error)
{
    // Both tables are built before anything is written, and WriteAll gets the chosen file name
    // together with the companion's.
    const ResultFile::TTableData hops = HopTable(run), samples = SampleTable(run);
    return ResultFile::WriteAll({{&hops, fileName}, {&samples, SamplesFileName(fileName)}}, error);
}

bool Read(const QString &fileName, TRun *run, QString *error, const ResultFile::TLimits &limits,
          const std::atomic_bool *cancel, const ResultFile::TProgress &progress)
{
    *run = TRun();
    ResultFile::TTableData hops, samples;
    QString why;
    const QString samplesName = SamplesFileName(fileName);
    // Only the samples file reports progress. The hop file is small, and both reads honour cancel.
    if (!ResultFile::Read(fileName, &hops, &why, &HopFields(), limits, {}, cancel))
        return fail(error, fileName + QStringLiteral(": ") + why);
    if (!ResultFile::Read(samplesName, &samples, &why, &SampleFields(), limits, progress, cancel))
        return fail(error, samplesName + QStringLiteral(": ") + why);

    TRun loaded;
    const qint64 hopCount = hops.Rows.size();
    // More than 255 hops are refused before any row is read.
    if (hopCount > MaxHops)
        return fail(error, fileName + QStringLiteral(": more than %1 hops").arg(MaxHops));
    for (int i = 0; i < hopCount; ++i) {
        const auto v = [&](int column) { return hops.Rows.value(i, column); };
        THopStats h;
        h.Hop = v(CHop).toInt();
        h.Sent = v(CSent).toInt();
        h.Received = v(CReceived).toInt();
        // Hops must be numbered 1, 2, 3… in row order, with Received between 0 and Sent. Otherwise
        // the whole read fails.
        if (h.Hop != i + 1 || h.Sent < 0 || h.Received < 0 || h.Received > h.Sent)
            return fail(error, fileName + QStringLiteral(": hop row %1 does not fit").arg(i + 1));
        const QString addresses = v(CAddress).toString();
        if (!addresses.isEmpty())
            h.Addresses = addresses.split(QStringLiteral(", "));
        if (h.Received) {
            // The sums the statistics are kept as, rebuilt from what is shown.
            h.Last = milli(v(CLast));
            h.Best = milli(v(CBest));
            h.Worst = milli(v(CWorst));
            const double avg = milli(v(CAvg)), stdev = milli(v(CStDev));
            // These formulas invert the ones the statistics use: an average over n and a deviation
            // over n - 1. For n = 4, avg 10 and stdev 2: Sum = 40 and SumSquares = 4·3 + 4·100 =
            // 412. The jitter sum uses n - 1 gaps.
            h.Sum = avg * h.Received;
            h.SumSquares = stdev * stdev * (h.Received - 1) + h.Received * avg * avg;
            h.JitterCount = h.Received - 1;
            h.JitterSum = milli(v(CJitter)) * h.JitterCount;
        }
        loaded.Hops << h;
        loaded.Names << v(CName).toString();
    }
    // One timeline per hop row, even for a hop with no samples.
    loaded.Timelines.resize(size_t(hopCount));
    int previous = 0;
    for (int row = 0; row < samples.Rows.size(); ++row) {
        const int cycle = samples.Rows.value(row, 0).toInt();
        const QByteArray times = samples.Rows.value(row, 1).toByteArray();
        // Cycles must rise strictly and be at least 1, because previous starts at 0. Each blob
        // must be whole 32-bit values, and no longer than the hop count.
        if (cycle <= previous || times.size() % 4 != 0 || times.size() / 4 > hopCount)
            return fail(error, samplesName + QStringLiteral(": cycle row %1 does not fit").arg(row + 1));
        previous = cycle;
        for (int hop = 0; hop < times.size() / 4; ++hop) {
            const qint32 us = qFromLittleEndian<qint32>(times.constData() + 4 * hop);
            if (us == NotProbed)
                continue;
            // NotProbed was skipped above, so any value below -1 here is refused.
            if (us < Lost)
                return fail(error, samplesName + QStringLiteral(": cycle row %1 does not fit").arg(row + 1));
            // Microseconds back to milliseconds, with -1 kept for a lost probe, the same form take
            // builds.
            loaded.Timelines[size_t(hop)].append(QPointF(cycle, us == Lost ? -1.0 : us / 1000.0));
        }
    }
    *run = std::move(loaded);
    return true;
}

} // namespace RouteMonitorFile
