#pragma once
#include "support/FirstUse.h"
#include "data/DataSource.h"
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

    static TFieldDefs TraceFields();
    // The columns of the trace window's hop grid.
    static QList<TGridColumn> TraceGridColumns();
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TTraceDataModule> TraceDataModule;
