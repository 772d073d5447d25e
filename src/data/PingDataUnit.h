#pragma once
#include "address/IPv4Address.h"
#include "data/DataSource.h"
#include "data/ResultTable.h"
#include <QObject>

// Data module of the ping workbench: the ping, address, traffic and interface
// tables with their data sources. Lives for the whole run as one global
// instance.
class TPingDataModule : public QObject {
    Q_OBJECT
public:
    explicit TPingDataModule(QObject *parent = nullptr);

    TResultTable *PingDataSet;
    TResultTable *AddressDataSet;
    TResultTable *NetDataSet;
    TResultTable *InterfaceDataSet;
    // The data sources' models are set up for the main window's grids:
    // PingDataSource for PingDBGrid, AddressDataSource for AddressDBGrid.
    TDataSource *PingDataSource;
    TDataSource *AddressDataSource;
    TDataSource *NetDataSource;
    TDataSource *InterfaceDataSource;

    // Address value used when this module classifies.
    TIPv4Address NetworkCalculator;

    // Creates and opens the four tables empty with their own field lists.
    void CreateDataSets();

    // The IPv4-mapped IPv6 text of an address text (0.0.0.0 when it is not a
    // dotted address); keeps no state, so the trace worker may call it.
    QString GetIPV6(const QString &IPv4) const;

    // Ping results: the ping table to fileName (".prd") and the address table
    // to its ".pra" companion. Each step runs even when the other fails; true
    // only when both succeeded, the reasons in *error. An empty name does
    // nothing. A file holding another kind of table loads as an empty table.
    bool SavePingResults(const QString &fileName, QString *error = nullptr);
    bool LoadPingResults(const QString &fileName, QString *error = nullptr);
    // Traffic results: the traffic table (".ita") and the interface table
    // (".idi" companion), the same way.
    bool SaveNetResults(const QString &fileName, QString *error = nullptr);
    bool LoadNetResults(const QString &fileName, QString *error = nullptr);

    static TFieldDefs PingFields();
    static TFieldDefs AddressFields();
    static TFieldDefs NetFields();
    static TFieldDefs InterfaceFields();
    static QList<TGridColumn> PingGridColumns();
    static QList<TGridColumn> AddressGridColumns();
};

extern TPingDataModule *PingDataModule;
