#pragma once
#include "support/FirstUse.h"
#include "data/DataSource.h"
#include "data/ResultFile.h"
#include "data/ResultTable.h"
#include <QObject>

// Data module of the trace route: the hop table and its data source. Lives
// for the whole run as one global instance.
class TTraceDataModule : public QObject {
    Q_OBJECT
public:
    explicit TTraceDataModule(QObject *parent = nullptr);

    TResultTable *TraceData;
    TDataSource *TraceDataSource;

    // Creates and opens the hop table empty with its field list.
    void CreateDataSets();

    // The hop table to / from a ".trd" file. A file that cannot be loaded
    // (another kind of table among others) leaves the table as it was.
    bool SaveTraceResults(const QString &fileName, QString *error = nullptr);
    bool LoadTraceResults(const QString &fileName, QString *error = nullptr);
    // What a hop table loaded by the trace window may hold: a few traces of
    // the most hops a trace takes (tests lower it).
    static inline ResultFile::TLimits LoadLimits = [] {
        ResultFile::TLimits l;
        l.MaxRows = 4096;
        l.MaxDecodedBytes = qint64(64) << 20;
        return l;
    }();

    static TFieldDefs TraceFields();
    // The columns of the trace window's hop grid.
    static QList<TGridColumn> TraceGridColumns();
};

// The address of a hop record: its IPv4 field, or for a hop of an IPv6
// trace (the IPv4 field empty) its IPv6 field.
QString TraceHopAddress(const TResultTable &hops, int row);

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TTraceDataModule> TraceDataModule;
