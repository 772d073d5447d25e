/*
 * Asks geolocation services about an IP address, either one service or a fallback chain, and
 * copies their answers into the module's public fields; it also locates every hop of a trace table
 * in the background. RequestService and RequestChain do the network work without touching any
 * member, so a worker thread can run them, while ApplyService and ApplyChain write the answers
 * into the module. GetTraceGeolocationInfo snapshots the hop addresses and hands them to the
 * worker. Each record's answers come back through applyTraceRecord, and the run ends in
 * traceFinished, which calls ShowTraceMap.
 */
#include "geo/GeolocationDataUnit.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "geo/MapPages.h"
#include "support/BackgroundWorker.h"
#include "settings/ServiceSettingsStore.h"

#include <QUrl>

TFirstUse<TGeolocationData> GeolocationData;
// Empty until the window layer assigns it; traceFinished skips the call while it is empty.
std::function<void()> TGeolocationData::ShowTraceMap;

namespace {

// Cookies of the chain's services live as long as the program.
const THttpClient &chainClient()
{
    // A function-local static, made on the first request and shared by every later request from
    // any thread.
    static THttpClient client;
    return client;
}

QString urlPart(const QString &text)
{
    // Percent-encodes everything except letters, digits and -._~, so an IPv6 text such as ::1
    // becomes %3A%3A1 in the path or query.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Same order as the enum; RequestChain walks it front to back.
constexpr TGeoService chainOrder[] = {TGeoService::IpApi, TGeoService::IpLookup, TGeoService::Geoplugin,
                                      TGeoService::Freegeoip};

} // namespace

TGeolocationData::TGeolocationData(QObject *parent)
    : QObject(parent), m_worker(new TBackgroundWorker(this))
{
    setObjectName(QStringLiteral("GeolocationData"));
    // Built once from the settings read here; settings changed later do not reach GoogleMap.
    GoogleMap = MapPages::MapTemplate(true, ServiceSettingsStore().Value());
}

QStringList TGeolocationData::ServiceElements(TGeoService service)
{
    // Each list pairs index by index with ServiceFields for the same service (12, 6, 8 and 9
    // entries), and each ends with latitude then longitude. RequestService relies on that last
    // pair, so the two functions must change together.
    switch (service) {
    case TGeoService::IpApi:
        return {"country", "countryCode", "region", "regionName", "city", "zip",
                "timezone", "isp", "org", "as", "lat", "lon"};
    case TGeoService::IpLookup:
        return {"countryname", "countrycode", "city", "isp", "latitude", "longitude"};
    case TGeoService::Geoplugin:
        return {"geoplugin_countryName", "geoplugin_countryCode", "geoplugin_regionCode", "geoplugin_region",
                "geoplugin_city", "geoplugin_timezone", "latitude", "longitude"};
    case TGeoService::Freegeoip:
        return {"CountryName", "CountryCode", "RegionCode", "RegionName", "City",
                "ZipCode", "TimeZone", "Latitude", "Longitude"};
    }
    return {};
}

QList<QString *> TGeolocationData::ServiceFields(TGeoService service)
{
    switch (service) {
    case TGeoService::IpApi:
        // ip-api's "region" element goes to RegionCode and its "regionName" to RegionName.
        return {&CountryName, &CountryCode, &RegionCode, &RegionName, &City, &ZipCode,
                &Timezone, &SenderISP, &SenderOrg, &SenderAs, &Latitude, &Longitude};
    case TGeoService::IpLookup:
        return {&CountryName, &CountryCode, &City, &SenderISP, &Latitude, &Longitude};
    case TGeoService::Geoplugin:
        return {&CountryName, &CountryCode, &RegionCode, &RegionName, &City, &Timezone, &Latitude, &Longitude};
    case TGeoService::Freegeoip:
        return {&CountryName, &CountryCode, &RegionCode, &RegionName, &City,
                &ZipCode, &Timezone, &Latitude, &Longitude};
    }
    return {};
}

TXmlAnswer TGeolocationData::RequestService(TGeoService service, const QString &address,
                                            const TServiceSettings &settings, const std::atomic_bool *cancel)
{
    const QString ip = urlPart(address);
    QString url;
    switch (service) {
    case TGeoService::IpApi:
        url = ServiceAddress(settings.IpApiHost, false, QStringLiteral("/xml/") + ip);
        break;
    case TGeoService::IpLookup:
        url = ServiceAddress(settings.IpLookupHost, false, QStringLiteral("/?query=") + ip);
        break;
    case TGeoService::Geoplugin:
        url = ServiceAddress(settings.GeopluginHost, false, QStringLiteral("/xml.gp?ip=") + ip);
        break;
    case TGeoService::Freegeoip:
        url = ServiceAddress(settings.FreegeoipHost, true, QStringLiteral("/xml/") + ip);
        break;
    }
    // Per-request options from the settings, with the caller's cancel flag added.
    THttpOptions options = settings.HttpOptions();
    options.Cancel = cancel;
    const QStringList elements = ServiceElements(service);
    TXmlAnswer answer = GetXmlAnswer(chainClient(), url, elements, options);
    // Latitude and longitude are the last two elements of every service;
    // only plain decimal numbers are kept.
    for (qsizetype i = elements.size() - 2; i < answer.Values.size(); ++i) {
        // The loop starts at index size minus 2, for example 10 and 11 for ip-api's 12 elements;
        // an answer cut short by a failure checks only the values it has. A coordinate that is not
        // a plain decimal is emptied.
        if (!IsPlainDecimal(answer.Values[i]))
            answer.Values[i].clear();
    }
    return answer;
}

TGeoChainAnswer TGeolocationData::RequestChain(const QString &address, const TServiceSettings &settings,
                                               const std::atomic_bool *cancel)
{
    TGeoChainAnswer answers;
    // Stops at the first answer that is Ok, or after any answer once cancel is set, so the last
    // entry is always the one that ended the chain.
    for (TGeoService service : chainOrder) {
        answers.append({service, RequestService(service, address, settings, cancel)});
        if (answers.last().Answer.Ok() || (cancel && cancel->load()))
            break;
    }
    return answers;
}

void TGeolocationData::ApplyService(TGeoService service, const TXmlAnswer &answer)
{
    const QList<QString *> fields = ServiceFields(service);
    // Fields beyond what the answer holds are not touched: an ip-api answer that failed after 3
    // values sets only CountryName, CountryCode and RegionCode, and the other fields keep what
    // they held.
    const qsizetype n = qMin(fields.size(), answer.Values.size());
    for (qsizetype i = 0; i < n; ++i)
        *fields[i] = answer.Values[i];
    GetError = answer.ErrorText();
}

void TGeolocationData::ApplyChain(const TGeoChainAnswer &answers)
{
    for (const TGeoServiceAnswer &a : answers) {
        // Fields are not cleared between answers, so a failed service's values stay unless a later
        // one overwrites them, while GetError ends as the last answer's error.
        GetError.clear();
        ApplyService(a.Service, a.Answer);
    }
}

void TGeolocationData::IpAPIInfo()
{
    // The settings are read anew on each of these single-service calls.
    ApplyService(TGeoService::IpApi, RequestService(TGeoService::IpApi, AddressIP, ServiceSettingsStore().Value()));
}

void TGeolocationData::GetIPLookupInfo()
{
    ApplyService(TGeoService::IpLookup, RequestService(TGeoService::IpLookup, AddressIP, ServiceSettingsStore().Value()));
}

void TGeolocationData::GeopluginInfo()
{
    ApplyService(TGeoService::Geoplugin, RequestService(TGeoService::Geoplugin, AddressIP, ServiceSettingsStore().Value()));
}

void TGeolocationData::FreegeoipInfo()
{
    ApplyService(TGeoService::Freegeoip, RequestService(TGeoService::Freegeoip, AddressIP, ServiceSettingsStore().Value()));
}

void TGeolocationData::GetGeolocationInfo()
{
    ApplyChain(RequestChain(AddressIP, ServiceSettingsStore().Value()));
}

bool TGeolocationData::GetTraceGeolocationInfo(TResultTable *table)
{
    // Only one run at a time: m_traceRunning is set below before the worker starts and is cleared
    // by traceFinished or StopTraceGeolocation.
    if (m_traceRunning)
        return false;
    // The global module is used only when no table was given; a given table leaves module null and
    // is used as it is.
    if (TTraceDataModule *module = table ? nullptr : TraceDataModule.get())
        table = module->TraceData;
    if (!table)
        return false;
    // A QPointer, so a table destroyed during the run reads as null in applyTraceRecord and
    // traceFinished.
    m_traceTable = table;

    // The addresses are read here, on the UI thread; only they go to the worker.
    QStringList addresses;
    for (int row = 0; row < table->RecordCount(); ++row)
        addresses << TraceHopAddress(*table, row);

    m_traceRunning = true;
    // Copied once, so every record of the run uses the same settings.
    const TServiceSettings settings = ServiceSettingsStore().Value();
    // Each record's answers are a step of the job; a stopped run's steps and
    // end are dropped by the worker's Cancel.
    m_worker->Run<bool>(
        [this, addresses, settings](const TWorkerJob &job) {
            for (int row = 0; row < addresses.size() && !job.Cancelled(); ++row) {
                const TGeoChainAnswer answers = RequestChain(addresses[row], settings, job.CancelFlag());
                // Checked again after the chain, so answers cut short by cancel are never posted.
                if (job.Cancelled())
                    return false;
                // The row and its address travel with the answers so that applyTraceRecord can
                // confirm the record still holds that address.
                job.Post([this, row, ip = addresses[row], answers] { applyTraceRecord(row, ip, answers); });
            }
            return true;
        },
        [this](bool) { traceFinished(); });
    return true;
}

void TGeolocationData::applyTraceRecord(int row, const QString &address, const TGeoChainAnswer &answers)
{
    // The module's fields end up holding the last located hop's values; the four copied into the
    // record below are read from them after ApplyChain.
    AddressIP = address;
    ApplyChain(answers);
    TResultTable *table = m_traceTable;
    // The table may have been emptied or refilled meanwhile: only the record
    // that was asked about takes the values.
    if (!table || row >= table->RecordCount() || TraceHopAddress(*table, row) != address)
        return;
    table->MoveTo(row);
    // A table that cannot enter edit mode leaves the record unchanged and emits no
    // TraceRecordLocated.
    if (!table->Edit())
        return;
    table->SetField(QStringLiteral("Latitude"), Latitude);
    table->SetField(QStringLiteral("Longitude"), Longitude);
    table->SetField(QStringLiteral("CountryName"), CountryName);
    table->SetField(QStringLiteral("CountryCode"), CountryCode);
    table->Post();
    emit TraceRecordLocated(row);
}

void TGeolocationData::traceFinished()
{
    m_traceRunning = false;
    // Puts the table's cursor back on the first record, since the MoveTo calls left it on the last
    // located row.
    if (m_traceTable)
        m_traceTable->First();
    emit TraceGeolocationFinished();
    if (ShowTraceMap)
        ShowTraceMap();
}

void TGeolocationData::StopTraceGeolocation()
{
    // Clearing the flag at once lets a new run start before the cancelled job has wound down.
    m_worker->Cancel();
    m_traceRunning = false;
}
