// The four-service chain of the geolocation module against stub services,
// and the trace geolocation over a trace table.
#include "GeoTestSupport.h"
#include "MultiTest.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "geo/GeolocationDataUnit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace GeoTest;
using Fields = QList<QPair<QString, QString>>;

namespace {

QString ipApi(const QString &country, const QString &lat, const QString &lon)
{
    return Xml("query", {{"status", "success"}, {"country", country}, {"countryCode", country.left(2).toUpper()},
                         {"region", "R1"}, {"regionName", "Region One"}, {"city", "City One"}, {"zip", "11-111"},
                         {"lat", lat}, {"lon", lon}, {"timezone", "Europe/Warsaw"}, {"isp", "ISP One"},
                         {"org", "Org One"}, {"as", "AS1 One"}});
}

QJsonObject match(const QString &regex, const QString &body, int status = 200)
{
    return {{"match", regex}, {"body", body}, {"status", status}};
}

} // namespace

// Runs the geolocation chain against two stub servers: one plain-http server stands in for the
// three http services, and one https server for the fourth.
class TestChain : public QObject {
    Q_OBJECT

    TStubServer m_http;  // ip-api, ip lookup and geoplugin stand-ins
    // Serves with a certificate made by m_ca; the CA file is handed to the services so the https
    // requests can verify it.
    TStubServer m_https; // the https service
    TTestCa m_ca;

    // Which service a logged request went to.
    QStringList asked() const
    {
        // Names each logged request by its path: "/xml/" is IpApi, "/?query=" is IpLookup, and any
        // other http path is Geoplugin. Every https request counts as Freegeoip. The http names
        // come first, which matches the chain order only because Freegeoip is asked last.
        QStringList out;
        for (const QString &t : m_http.Targets())
            out << (t.startsWith("/xml/") ? "IpApi" : t.startsWith("/?query=") ? "IpLookup" : "Geoplugin");
        for (int i = 0; i < m_https.Targets().size(); ++i)
            out << "Freegeoip";
        return out;
    }

private slots:
    void initTestCase()
    {
        // The CA must exist before the https stub starts, since that stub is started with it.
        QVERIFY2(m_ca.Make(), qPrintable(m_ca.Error()));
        const QJsonArray http{
            Route("/xml/198.51.100.1", ipApi("Poland", "52.2297", "21.0122")),
            Route("/xml/198.51.100.2", "busy", 500),
            match("^/\\?query=198\\.51\\.100\\.2$",
                  Xml("result", {{"countryname", "France"}, {"countrycode", "FR"}, {"city", "Paris"},
                                 {"isp", "ISP Two"}, {"latitude", "48.8566"}, {"longitude", "2.3522"}})),
            Route("/xml/198.51.100.3", "busy", 500),
            match("^/\\?query=198\\.51\\.100\\.3$", "<result><countryname>"),
            Route("/xml/198.51.100.4", "<query><country>Spain</country><countryCode><b>ES</b></countryCode></query>"),
            match("^/\\?query=198\\.51\\.100\\.4$", "gone", 410),
            match("^/xml\\.gp\\?ip=198\\.51\\.100\\.4$",
                  Xml("geoPlugin", {{"geoplugin_countryName", "Italy"}, {"geoplugin_countryCode", "IT"},
                                    {"geoplugin_regionCode", "RM"}, {"geoplugin_region", "Lazio"},
                                    {"geoplugin_city", "Rome"}, {"geoplugin_timezone", "Europe/Rome"},
                                    {"latitude", "41.9028"}, {"longitude", "12.4964"}})),
            Route("/xml/198.51.100.5", "busy", 500),
            match("^/\\?query=198\\.51\\.100\\.5$", "busy", 500),
            // hops of a trace
            Route("/xml/203.0.113.1", ipApi("Poland", "52.1", "21.1")),
            Route("/xml/203.0.113.2", ipApi("Germany", "52.5", "13.4")),
            Route("/xml/203.0.113.3", ipApi("Netherlands", "52.4", "4.9")),
            Route("/xml/203.0.113.4", ipApi("United Kingdom", "51.5", "-0.1")),
            Route("/xml/203.0.113.5", ipApi("United States", "40.7", "-74")),
            Route("/xml/2001%3Adb8%3A2%3A%3A2", ipApi("Sweden", "59.3", "18.1")),
            With(Route("/xml/203.0.113.9", ipApi("Slow", "1", "1")), "delay", 30000),
        };
        // Routes for the https stub, so they are reached only when the chain gets as far as
        // Freegeoip.
        const QJsonArray https{
            Route("/xml/198.51.100.3", "down", 503),
            Route("/xml/198.51.100.5", Xml("Response", {{"IP", "198.51.100.5"}, {"CountryCode", "JP"},
                                                        {"CountryName", "Japan"}, {"RegionCode", "13"},
                                                        {"RegionName", "Tokyo"}, {"City", "Tokyo"},
                                                        {"ZipCode", "100-0001"}, {"TimeZone", "Asia/Tokyo"},
                                                        {"Latitude", "35.6895"}, {"Longitude", "139.6917"},
                                                        {"MetroCode", "0"}})),
        };
        GEO_START_STUB(m_http, http, nullptr);
        GEO_START_STUB(m_https, https, &m_ca);
        // All three http services share one host, so asked() tells them apart by path alone.
        WriteServices([&](TServiceSettings &s) {
            s.IpApiHost = s.IpLookupHost = s.GeopluginHost = m_http.Host();
            s.FreegeoipHost = m_https.Host();
            s.CaFile = m_ca.CaFile();
            // 5000 ms is the budget that stoppedTraceGeolocationLeavesTheTable checks its stop
            // against.
            s.TotalTimeout = 5000;
        });
    }

    // Clears the request logs so that asked() and Targets() see only the requests of the coming
    // test.
    void init()
    {
        m_http.ClearRequests();
        m_https.ClearRequests();
    }

    // "old" marks a value set before the run. A row listing "old" checks that the answering
    // service left that field alone.
    void chain_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("error");
        // The country code "PO" comes from ipApi(), which upper-cases the first two letters of
        // "Poland".
        QTest::newRow("first answers, no other asked")
            << "198.51.100.1" << QStringList{"IpApi"}
            << Fields{{"CountryName", "Poland"}, {"CountryCode", "PO"}, {"RegionCode", "R1"}, {"RegionName", "Region One"},
                      {"City", "City One"}, {"ZipCode", "11-111"}, {"Timezone", "Europe/Warsaw"}, {"SenderISP", "ISP One"},
                      {"SenderOrg", "Org One"}, {"SenderAs", "AS1 One"}, {"Latitude", "52.2297"}, {"Longitude", "21.0122"}}
            << "";
        QTest::newRow("second answers, fields it lacks keep their values")
            << "198.51.100.2" << QStringList{"IpApi", "IpLookup"}
            << Fields{{"CountryName", "France"}, {"CountryCode", "FR"}, {"City", "Paris"}, {"SenderISP", "ISP Two"},
                      {"Latitude", "48.8566"}, {"Longitude", "2.3522"}, {"Timezone", "old"}, {"RegionCode", "old"},
                      {"RegionName", "old"}, {"ZipCode", "old"}, {"SenderOrg", "old"}, {"SenderAs", "old"}}
            << "";
        // Spain from IpApi is overwritten by Geoplugin's Italy. ZipCode and SenderISP, which
        // Geoplugin does not give, stay "old".
        QTest::newRow("a failure keeps what was read before it")
            << "198.51.100.4" << QStringList{"IpApi", "IpLookup", "Geoplugin"}
            << Fields{{"CountryName", "Italy"}, {"CountryCode", "IT"}, {"RegionName", "Lazio"}, {"City", "Rome"},
                      {"Timezone", "Europe/Rome"}, {"Latitude", "41.9028"}, {"ZipCode", "old"}, {"SenderISP", "old"}}
            << "";
        QTest::newRow("fourth answers over https")
            << "198.51.100.5" << QStringList{"IpApi", "IpLookup", "Geoplugin", "Freegeoip"}
            << Fields{{"CountryName", "Japan"}, {"ZipCode", "100-0001"}, {"Timezone", "Asia/Tokyo"},
                      {"Longitude", "139.6917"}, {"SenderISP", "old"}}
            << "";
        // Nothing is overwritten, and the error is the one from Freegeoip's 503, the last service
        // asked.
        QTest::newRow("all fail: the last one's error")
            << "198.51.100.3" << QStringList{"IpApi", "IpLookup", "Geoplugin", "Freegeoip"}
            << Fields{{"CountryName", "old"}, {"Latitude", "old"}} << "Error EHttpProtocol [ HTTP/1.1 503 Server Error ]";
    }
    void chain()
    {
        QFETCH(QString, ip);
        QFETCH(QStringList, services);
        QFETCH(Fields, fields);
        QFETCH(QString, error);
        TGeolocationData module;
        // Presets every field that IpApi and Freegeoip fill. The three Sender fields are then set
        // apart, so any field a row checks starts as "old".
        for (TGeoService s : {TGeoService::IpApi, TGeoService::Freegeoip})
            for (QString *f : module.ServiceFields(s))
                *f = "old";
        module.SenderISP = module.SenderOrg = module.SenderAs = "old";
        // "stale" shows whether a run resets GetError. Successful rows expect an empty error.
        module.GetError = "stale";
        module.AddressIP = ip;
        module.GetGeolocationInfo();
        QCOMPARE(asked(), services);
        // Maps the row names to module members, so a row can check any subset of fields.
        const QHash<QString, QString *> byName{
            {"CountryName", &module.CountryName}, {"CountryCode", &module.CountryCode}, {"RegionCode", &module.RegionCode},
            {"RegionName", &module.RegionName},   {"City", &module.City},               {"ZipCode", &module.ZipCode},
            {"Timezone", &module.Timezone},       {"SenderISP", &module.SenderISP},     {"SenderOrg", &module.SenderOrg},
            {"SenderAs", &module.SenderAs},       {"Latitude", &module.Latitude},       {"Longitude", &module.Longitude}};
        for (const auto &[name, value] : fields)
            QVERIFY2(*byName[name] == value, qPrintable(name + ": " + *byName[name]));
        QCOMPARE(module.GetError, error);
    }

    // The slashes in the address are percent-encoded, so the whole address stays one path segment
    // under /xml/. Only IpApi is called, so exactly one target is logged.
    void requestsCarryTheAddressOnly()
    {
        TGeolocationData module;
        module.AddressIP = "198.51.100.1/../../x";
        module.IpAPIInfo();
        QCOMPARE(m_http.Targets(), QStringList{"/xml/198.51.100.1%2F..%2F..%2Fx"});
    }

    // Each row lists the hop addresses in table order, with the latitude and country each row
    // should end up with.
    void traceGeolocation_data()
    {
        QTest::addColumn<QStringList>("ips");
        QTest::addColumn<QStringList>("latitudes");
        QTest::addColumn<QStringList>("countries");
        QTest::newRow("five hops, all located")
            << QStringList{"203.0.113.1", "203.0.113.2", "203.0.113.3", "203.0.113.4", "203.0.113.5"}
            << QStringList{"52.1", "52.5", "52.4", "51.5", "40.7"}
            << QStringList{"Poland", "Germany", "Netherlands", "United Kingdom", "United States"};
        // A hop no service knows takes what the hop before left.
        QTest::newRow("unknown hop takes the previous values")
            << QStringList{"203.0.113.2", "198.51.100.3", "203.0.113.1"} << QStringList{"52.5", "52.5", "52.1"}
            << QStringList{"Germany", "Germany", "Poland"};
        // Hops of an IPv6 trace have their address in the IPv6 field only.
        QTest::newRow("IPv6 hops by their IPv6 address")
            << QStringList{"2001:db8:2::2", "203.0.113.1"} << QStringList{"59.3", "52.1"} << QStringList{"Sweden", "Poland"};
    }
    void traceGeolocation()
    {
        QFETCH(QStringList, ips);
        QFETCH(QStringList, latitudes);
        QFETCH(QStringList, countries);
        TResultTable trace(QStringLiteral("TraceData"), TTraceDataModule::TraceFields());
        for (const QString &ip : ips) {
            const bool ipv6 = ip.contains(QLatin1Char(':'));
            // The ninth value is the IPv4 column and the tenth is the IPv6 column. An IPv6 hop
            // leaves the IPv4 column empty.
            QVERIFY(trace.AppendRow({trace.RecordCount() + 1, ip, trace.RecordCount() + 1, 1, 2, 3, QString(), QString(),
                                     ipv6 ? QString() : ip, ipv6 ? ip : QString()}));
        }
        TGeolocationData module;
        int mapsShown = 0;
        QList<int> locatedWhenShown;
        // ShowTraceMap is static. The hook records, per call, whether the current record's
        // Latitude is still empty, where 0 means located.
        TGeolocationData::ShowTraceMap = [&] {
            ++mapsShown;
            locatedWhenShown << int(trace.AsString("Latitude").isEmpty());
        };
        // Each TraceRecordLocated carries the row it located as its first argument.
        QSignalSpy located(&module, &TGeolocationData::TraceRecordLocated);

        // The run is asynchronous: it starts, reports itself running, and refuses a second start
        // until it ends.
        QVERIFY(module.GetTraceGeolocationInfo(&trace));
        QVERIFY(module.TraceGeolocationRunning());
        QVERIFY(!module.GetTraceGeolocationInfo(&trace)); // one at a time
        QTRY_COMPARE_WITH_TIMEOUT(mapsShown, 1, 20000);
        // Resets the static hook because the lambda refers to locals of this test, which are about
        // to go out of scope.
        TGeolocationData::ShowTraceMap = nullptr;
        QVERIFY(!module.TraceGeolocationRunning());

        // One signal per record, whether or not a service knew the hop.
        QCOMPARE(located.size(), ips.size());
        for (int row = 0; row < ips.size(); ++row) {
            QCOMPARE(located[row][0].toInt(), row); // in table order
            QCOMPARE(trace.Value(row, trace.FieldIndex("Latitude")).toString(), latitudes[row]);
            QCOMPARE(trace.Value(row, trace.FieldIndex("CountryName")).toString(), countries[row]);
        }
        // Poland gives "PO" through ipApi().
        QCOMPARE(trace.Value(0, trace.FieldIndex("CountryCode")).toString(), countries[0].left(2).toUpper());
        QCOMPARE(locatedWhenShown, QList<int>{0}); // the map opens on the first record, located
    }

    void stoppedTraceGeolocationLeavesTheTable()
    {
        TResultTable trace(QStringLiteral("TraceData"), TTraceDataModule::TraceFields());
        // This row has nine values and no IPv6 column. Its hop is the one whose reply is delayed
        // 30 s.
        QVERIFY(trace.AppendRow({1, "203.0.113.9", 1, 1, 2, 3, QString(), QString(), "203.0.113.9"}));
        TGeolocationData module;
        bool shown = false;
        TGeolocationData::ShowTraceMap = [&] { shown = true; };
        QVERIFY(module.GetTraceGeolocationInfo(&trace));
        // Gives the request time to be in flight before it is stopped.
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        module.StopTraceGeolocation();
        // The request is ended at once, not left to run into the 5 s time-out.
        QVERIFY2(clock.elapsed() < 4000, "the stop waited for the request's time-out");
        // Lets any late events arrive before checking that the map was not shown and the row got
        // no latitude.
        QTest::qWait(200);
        TGeolocationData::ShowTraceMap = nullptr;
        QVERIFY(!shown);
        QCOMPARE(trace.Value(0, trace.FieldIndex("Latitude")).toString(), QString());
        QVERIFY(module.GetTraceGeolocationInfo(&trace)); // a new run may start
        // Stops the new run so it does not outlive the test.
        module.StopTraceGeolocation();
    }
};

// Registers the class with the shared test runner.
ORVIK_REGISTER_TEST(TestChain)
#include "tst_chain.moc"
