#pragma once
#include "support/FirstUse.h"
#include "inet/IPv4Address.h"
#include "data/DataSource.h"
#include "data/ResultFile.h"
#include "data/ResultTable.h"
#include "support/XmlAnswer.h"
#include <QObject>
#include <QStringList>

// The answer of the keyed geolocation service: Values hold, in this order,
// country code, country name, region code, region name, city, zip code,
// latitude and longitude, as far as they were read (all eight on success);
// ErrorText() is what GetError becomes.
using TGeoAnswer = TXmlAnswer;

// A tool's two tables as read from or to be written to a result file
// (First) and its companion file (Second), apart from the tables themselves
// so that a worker thread can read or write them.
struct TResultFiles {
    ResultFile::TTableData First;
    ResultFile::TTableData Second;
    // After a read: which of the two files was read, whether the companion
    // is missing, and the reasons ("<file>: <why>" lines) of those that were
    // not read.
    bool FirstOk = false;
    bool SecondOk = false;
    bool SecondMissing = false;
    QString Error;
    // Whether the tables may take what was read: the file was read, and its
    // companion too or it is missing (its table is then emptied). A file
    // refused (another kind of table, damaged, not a result file) leaves
    // both tables as they were.
    bool Loadable() const { return FirstOk && (SecondOk || SecondMissing); }
};

// The bounds of a pair of result files: each file's own (rows, fields,
// sizes), and First's decoded bytes for both together.
struct TPairLimits {
    ResultFile::TLimits First;
    ResultFile::TLimits Second;
};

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
    // to its ".pra" companion. A save writes both or neither; true when it
    // wrote both. A load is true when the tables took the
    // files, which TResultFiles::Loadable decides (a missing companion still
    // loads). The reasons of what failed are in *error. An empty name does
    // nothing.
    bool SavePingResults(const QString &fileName, QString *error = nullptr);
    bool LoadPingResults(const QString &fileName, QString *error = nullptr);
    // Traffic results: the traffic table (".ita") and the interface table
    // (".idi" companion), the same way.
    bool SaveNetResults(const QString &fileName, QString *error = nullptr);
    bool LoadNetResults(const QString &fileName, QString *error = nullptr);
    // The traffic results read on a worker and applied on the UI thread, as
    // the ping results are. The traffic monitor holds at most its run of
    // measurements, so a file of more rows than that (with some slack) is
    // refused before its rows are read; the interface table keeps a row per
    // selection.
    static TResultFiles ReadNetResults(const QString &fileName, const ResultFile::TProgress &progress = {},
                                       const std::atomic_bool *cancel = nullptr);
    bool ApplyNetResults(TResultFiles files);
    static inline TPairLimits NetResultLimits = [] {
        TPairLimits l;
        l.First.MaxRows = 128;
        l.First.MaxDecodedBytes = qint64(16) << 20;
        l.Second.MaxRows = 4096;
        return l;
    }();

    // The ping results saved and loaded off the UI thread, in three steps:
    //   save: PingResults() on the UI thread, WritePingResults on a worker;
    //   load: ReadPingResults on a worker, ApplyPingResults on the UI thread.
    // The worker steps touch no table or window. Progress counts rows over
    // both files (for a read, the total grows by the companion's rows once it
    // is opened) and is called on the worker. Setting *cancel to true ends
    // the step early: a cancelled write leaves the file it was writing (and
    // the companion after it) as it was, and a cancelled read's result is to
    // be dropped, not applied.
    // Copies of the ping and address tables (cheap: shared until they change).
    TResultFiles PingResults() const;
    static bool WritePingResults(const TResultFiles &files, const QString &fileName, QString *error = nullptr,
                                 const ResultFile::TProgress &progress = {},
                                 const std::atomic_bool *cancel = nullptr);
    static TResultFiles ReadPingResults(const QString &fileName, const ResultFile::TProgress &progress = {},
                                        const std::atomic_bool *cancel = nullptr);
    // What ReadPingResults lets the two files take together (tests lower it).
    // A day of monitoring (288,000 rows) takes about 60 MiB by this count.
    static inline TPairLimits PingResultLimits = [] {
        TPairLimits l;
        l.First.MaxDecodedBytes = qint64(128) << 20;
        return l;
    }();
    // The ping and address tables take what was read when it is Loadable
    // (true); otherwise both stay as they were (false).
    bool ApplyPingResults(TResultFiles files);

    // Keyed geolocation. The result fields keep their values from one
    // request to the next; only a request's own values overwrite them.
    QString CountryCode;
    QString CountryName;
    QString RegionCode;
    QString RegionName;
    QString City;
    QString ZipCode;
    QString Latitude;
    QString Longitude;
    QString GetError;       // empty after a successful request
    bool GetStatus = false; // true once a request has ended, whatever its outcome
    QString TimezoneName;   // declared for the other clients; not set here
    QString GmtOffset;
    QString IsDst;

    // One request to the keyed service for the IPv4 text, with the host and
    // access key of Services.ini. Blocking; keeps no module state, so any
    // thread may call it. Coordinates that are not plain decimal numbers
    // come back empty.
    static TGeoAnswer RequestGeolocation(const QString &address);
    // Assigns the answer's values in their order (only those read before a
    // failure), sets GetError and GetStatus := true. UI thread.
    void ApplyGeolocation(const TGeoAnswer &answer);
    // RequestGeolocation + ApplyGeolocation, blocking the calling thread.
    void GetGeolocationInfo(const QString &address);
    // Empties the eight location fields (GetError and GetStatus stay).
    void ClearGeolocation();
    // The location lines the main window prints, in order: country code and
    // name always, region code, region name, city and zip code only when not
    // empty, latitude and longitude always.
    QStringList GeolocationLines() const;

    static TFieldDefs PingFields();
    static TFieldDefs AddressFields();
    static TFieldDefs NetFields();
    static TFieldDefs InterfaceFields();
    static QList<TGridColumn> PingGridColumns();
    static QList<TGridColumn> AddressGridColumns();
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TPingDataModule> PingDataModule;
