#pragma once
#include "support/FirstUse.h"
#include "settings/ServiceSettings.h"
#include "support/XmlAnswer.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>

class TBackgroundWorker;
class TResultTable;

// The four geolocation services of the fallback chain, in the order asked.
enum class TGeoService { IpApi, IpLookup, Geoplugin, Freegeoip };

// One service's answer within a chain, as a worker thread brings it back.
struct TGeoServiceAnswer {
    TGeoService Service = TGeoService::IpApi;
    TXmlAnswer Answer;
};
// The answers of one run of the chain: every service asked, in order; the
// last one is the first that answered without error, or the fourth.
using TGeoChainAnswer = QList<TGeoServiceAnswer>;

// Data module of the geolocation chain: lives for the whole run as one global
// instance. Requests block, so the synchronous operations are for worker
// threads and tests; window code uses the Request*/Apply* split or the
// asynchronous trace geolocation.
class TGeolocationData : public QObject {
    Q_OBJECT
public:
    explicit TGeolocationData(QObject *parent = nullptr);

    QString AddressIP; // the IPv4 or IPv6 text to locate; set by the caller
    QString CountryCode, CountryName;
    QString RegionCode, RegionName;
    QString City, ZipCode;
    QString Timezone;
    QString SenderISP, SenderOrg, SenderAs;
    QString Latitude, Longitude;
    QString GetError; // empty after a successful request
    // Declared for the other clients; not used by the chain.
    QString TimezoneName, GmtOffset, IsDst, ContinentCode, ContinentName, MailServer, AddressType;
    bool GetStatus = false;
    QStringList WhoIsServerList;
    QStringList GeolocationMemo;

    // The trace map template (see MapPages.h), with the map host and key of
    // Services.ini at creation.
    QString GoogleMap;

    // One request each to one service for AddressIP; blocking.
    void IpAPIInfo();
    void GetIPLookupInfo();
    void GeopluginInfo();
    void FreegeoipInfo();
    // The fallback chain for AddressIP; blocking.
    void GetGeolocationInfo();

    // The request of one service and the chain, without touching the module:
    // any thread may call them. cancel, when given and set, ends them early.
    static TXmlAnswer RequestService(TGeoService service, const QString &address, const TServiceSettings &settings,
                                     const std::atomic_bool *cancel = nullptr);
    static TGeoChainAnswer RequestChain(const QString &address, const TServiceSettings &settings,
                                        const std::atomic_bool *cancel = nullptr);
    // Assigns one answer's values to the service's fields in their order
    // (only those read before a failure) and sets GetError.
    void ApplyService(TGeoService service, const TXmlAnswer &answer);
    // Applies the answers of a chain in order: the same fields result as
    // running the chain here.
    void ApplyChain(const TGeoChainAnswer &answers);

    // Locates every record of the trace table (TraceDataModule->TraceData
    // when table is null) off the UI thread: for each record, in table order,
    // AddressIP := its address (TraceHopAddress), the chain's answers are applied here and
    // "Latitude", "Longitude", "CountryName" and "CountryCode" of the record
    // are set from the module's fields. Then ShowTraceMap runs (the window
    // layer sets it to open the map window). Returns at once; a call while
    // one runs is ignored (false).
    bool GetTraceGeolocationInfo(TResultTable *table = nullptr);
    bool TraceGeolocationRunning() const { return m_traceRunning; }
    // Ends a running trace geolocation; records not yet located are left as
    // they are and ShowTraceMap does not run.
    void StopTraceGeolocation();

    // Run after a trace geolocation has located every record.
    static std::function<void()> ShowTraceMap;

    // Element names of a service's answer and the fields they fill, in order.
    static QStringList ServiceElements(TGeoService service);
    QList<QString *> ServiceFields(TGeoService service);

signals:
    void TraceRecordLocated(int row);
    void TraceGeolocationFinished();

private:
    void applyTraceRecord(int row, const QString &address, const TGeoChainAnswer &answers);
    void traceFinished();

    QPointer<TResultTable> m_traceTable;
    TBackgroundWorker *m_worker;
    bool m_traceRunning = false;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TGeolocationData> GeolocationData;
