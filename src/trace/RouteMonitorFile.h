#pragma once
// The route monitor's result file: the per-hop rows in the chosen file and
// the per-cycle samples in its companion (".rms"), written both or neither.
// A hop row holds the columns the hop table shows, times in microseconds; a
// sample row holds one cycle: every hop's time as a little-endian 32-bit
// value in microseconds, -1 for a probe that was lost and -2 for a hop not
// probed in that cycle. A day at one cycle a second is 86,400 sample rows.
#include "data/ResultFile.h"
#include "trace/RouteMonitor.h"

#include <QPointF>

namespace RouteMonitorFile {

// A run as the window shows it.
struct TRun {
    QList<THopStats> Hops;
    QStringList Names;                   // per hop, as the Name column shows it
    std::vector<QList<QPointF>> Timelines; // per hop: x the cycle, y the ms, -1 lost
};

const TFieldDefs &HopFields();
const TFieldDefs &SampleFields();
QString SamplesFileName(const QString &fileName);

// The run's two tables, as they are written and exported.
ResultFile::TTableData HopTable(const TRun &run);
ResultFile::TTableData SampleTable(const TRun &run);
// The samples one per row (Cycle, Hop, RttUs; no time for a lost probe):
// what an export holds, for readers that know nothing of the packed times.
ResultFile::TTableData SampleList(const TRun &run);

// What a load holds at most: a week at one cycle a second.
ResultFile::TLimits Limits();

bool Write(const TRun &run, const QString &fileName, QString *error = nullptr);
// Reads both files; any fault in either leaves *run empty and says why.
// progress follows the samples, which are nearly all of a run's bytes.
bool Read(const QString &fileName, TRun *run, QString *error = nullptr,
          const ResultFile::TLimits &limits = Limits(), const std::atomic_bool *cancel = nullptr,
          const ResultFile::TProgress &progress = {});

} // namespace RouteMonitorFile
