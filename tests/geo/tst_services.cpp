// Web-service plumbing: XML answers, the HTTP client, Services.ini and the
// keyed geolocation client of the ping data module.
#include "GeoTestSupport.h"
#include "MultiTest.h"
#include "data/PingDataUnit.h"
#include "settings/IniFile.h"
#include "settings/ServiceSettingsStore.h"
#include "support/HttpClient.h"
#include "support/XmlAnswer.h"

#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace GeoTest;

// Two stub servers serve the same routes. The TLS one also has a redirect to the plain server, and
// its certificate comes from m_ca.
class TestServices : public QObject {
    Q_OBJECT

    TStubServer m_http;  // plain HTTP: the keyed service and the client cases
    TStubServer m_https; // the same routes over TLS
    TTestCa m_ca;

    // Builds a result document with elements in this order. An empty region empties both
    // region_code and region_name. withZip false leaves the zip element out entirely. lat lets a
    // route put a non-number into latitude.
    static QString keyedAnswer(const QString &region, bool withZip, const QString &lat = QStringLiteral("52.2297"))
    {
        QList<QPair<QString, QString>> c{{"ip", "192.0.2.1"},       {"type", "ipv4"},
                                         {"country_code", "PL"},    {"country_name", "Poland"},
                                         {"region_code", region.isEmpty() ? QString() : "MZ"},
                                         {"region_name", region},   {"city", "Warsaw"}};
        if (withZip)
            c.append(qMakePair(QStringLiteral("zip"), QStringLiteral("00-001")));
        c.append(qMakePair(QStringLiteral("latitude"), lat));
        c.append(qMakePair(QStringLiteral("longitude"), QStringLiteral("21.0122")));
        return Xml(QStringLiteral("result"), c);
    }

private slots:
    // The CA must exist before the TLS stub starts, since that stub is given &m_ca.
    void initTestCase()
    {
        QVERIFY2(m_ca.Make(), qPrintable(m_ca.Error()));
        // The /192.0.2.N routes feed the keyedClient rows. 4 answers 500, 5 is cut off, and 6 is
        // delayed 4000 ms. 7 repeats a 1000-character body. 8 declares an entity, 9 has a latitude
        // that is not a number, and 10 puts an element inside region_code.
        const QJsonArray routes{
            Route("/192.0.2.1", keyedAnswer("Mazovia", true)),
            Route("/192.0.2.2", keyedAnswer(QString(), true)),
            Route("/192.0.2.3", keyedAnswer("Mazovia", false)),
            Route("/192.0.2.4", "<error>busy</error>", 500),
            Route("/192.0.2.5", "<result><country_code>PL</country_code><city>"),
            With(Route("/192.0.2.6", keyedAnswer("Mazovia", true)), "delay", 4000),
            With(Route("/192.0.2.7", "<result>" + QString(1000, QLatin1Char('x')) + "</result>"), "repeat", 200),
            Route("/192.0.2.8", "<!DOCTYPE result [<!ENTITY cc \"PL\">]><result><country_code>&cc;</country_code></result>"),
            Route("/192.0.2.9", keyedAnswer("Mazovia", true, "52.2;alert(1)")),
            Route("/192.0.2.10", "<result><country_code>DE</country_code><country_name>Germany</country_name>"
                                 "<region_code><b>BE</b></region_code><city>Berlin</city></result>"),
            Route("/plain", "plain body"),
            With(Route("/to-ftp", "", 302), "headers", QJsonObject{{"Location", "ftp://127.0.0.1/x"}}),
            With(Route("/loop", "", 302), "headers", QJsonObject{{"Location", "/loop"}}),
            With(Route("/to-plain", "", 302), "headers", QJsonObject{{"Location", "/plain"}}),
            With(Route("/set-cookie", "set"), "headers", QJsonObject{{"Set-Cookie", "session=abc; Path=/"}}),
        };
        GEO_START_STUB(m_http, routes, nullptr);
        // Over TLS, a redirect that leaves it for the plain server.
        QJsonArray secureRoutes = routes;
        secureRoutes.append(With(Route("/to-http", "", 302), "headers",
                                 QJsonObject{{"Location", m_http.BaseUrl() + "/plain"}}));
        GEO_START_STUB(m_https, secureRoutes, &m_ca);
        WriteServices([&](TServiceSettings &s) {
            s.KeyedHost = m_http.Host();
            s.TotalTimeout = 1500;
            s.MaxAnswerSize = 64 * 1024;
        });
    }

    // ReadXmlAnswer returns the text of the root's direct children, in the order asked. A missing
    // element gives an empty string, the first of two with a name wins, and names match
    // case-sensitively.
    void xmlAnswer_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("elements");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("kind");
        const QStringList ab{"a", "b"};
        QTest::newRow("texts in asked order") << QByteArray("<r><b>2</b><a>1</a></r>") << ab << QStringList{"1", "2"} << "";
        QTest::newRow("missing element is empty") << QByteArray("<r><a>1</a></r>") << ab << QStringList{"1", ""} << "";
        QTest::newRow("first of two with a name") << QByteArray("<r><a>1</a><a>9</a></r>") << QStringList{"a"} << QStringList{"1"} << "";
        QTest::newRow("names are exact") << QByteArray("<r><A>1</A></r>") << QStringList{"a"} << QStringList{""} << "";
        QTest::newRow("grandchildren are not children") << QByteArray("<r><x><a>1</a></x></r>") << QStringList{"a"} << QStringList{""} << "";
        QTest::newRow("cdata and character references")
            << QByteArray("<r><a><![CDATA[<x>]]>&amp;&#233;</a></r>") << QStringList{"a"} << QStringList{"<x>&\u00e9"} << "";
        QTest::newRow("encoding from the document")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>Z\xfcrich</a></r>") << QStringList{"a"}
            << QStringList{"Z\u00fcrich"} << "";
        // On an element that holds an element, values read before it are kept and reading stops,
        // so only "1" comes back.
        QTest::newRow("element holding an element stops there")
            << QByteArray("<r><a>1</a><b><i>2</i></b><c>3</c></r>") << QStringList{"a", "b", "c"} << QStringList{"1"}
            << "EXmlContent";
        // Any entity declaration in a DOCTYPE is refused, whether internal, nested or external,
        // and so is an undeclared entity. Each gives no values.
        QTest::newRow("internal entity refused")
            << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r><a>&e;</a></r>") << QStringList{"a"} << QStringList{} << "EXmlDocument";
        QTest::newRow("entity expansion bomb refused")
            << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r><a>&b;</a></r>")
            << QStringList{"a"} << QStringList{} << "EXmlDocument";
        QTest::newRow("external entity refused")
            << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><a>&e;</a></r>") << QStringList{"a"}
            << QStringList{} << "EXmlDocument";
        QTest::newRow("undeclared entity") << QByteArray("<r><a>&e;</a></r>") << QStringList{"a"} << QStringList{} << "EXmlDocument";
        QTest::newRow("truncated") << QByteArray("<r><a>1</a><b>") << ab << QStringList{} << "EXmlDocument";
        QTest::newRow("empty") << QByteArray() << ab << QStringList{} << "EXmlDocument";
        QTest::newRow("html instead of xml") << QByteArray("<html><body>oops<br></body></html>") << ab << QStringList{} << "EXmlDocument";
    }
    void xmlAnswer()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, elements);
        QFETCH(QStringList, values);
        QFETCH(QString, kind);
        const TXmlAnswer answer = ReadXmlAnswer(document, elements);
        QCOMPARE(answer.Values, values);
        QCOMPARE(answer.ErrorKind, kind);
        // Error text has the form "Error <kind> [ ... ]", which keyedClient also matches.
        if (!kind.isEmpty()) {
            QVERIFY(answer.ErrorText().startsWith("Error " + kind + " [ "));
            QVERIFY(answer.ErrorText().endsWith(" ]"));
        }
    }

    // The rows accept an optional minus, one to three integer digits, and an optional dot with one
    // to fifteen digits. They reject a plus sign, exponents, commas, spaces, a bare or leading
    // dot, four integer digits, sixteen decimals and trailing text.
    void plainDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        for (const char *yes : {"0", "52.2297", "-73.945", "180", "-0.5", "1.123456789012345"})
            QTest::newRow(yes) << QString::fromLatin1(yes) << true;
        for (const char *no : {"", "-", "1.", ".5", "+1", "1e5", "1,5", " 1", "1 ", "1234", "0x10", "NaN",
                               "1.1234567890123456", "52.2;alert(1)", "1}];alert(1);//"})
            QTest::newRow(no) << QString::fromLatin1(no) << false;
    }
    void plainDecimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainDecimal(text), plain);
    }

    void serviceSettingsFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("sub/Services.ini");
        // The sub directory does not exist, so the file is missing and every value is built in.
        QCOMPARE(LoadServiceSettings(file), TServiceSettings()); // missing file: built-in values
        QCOMPARE(TServiceSettings().AccessKey, QStringLiteral("7c05288ff50e0dea603552b0e1937b97"));

        QVERIFY(CreateServiceSettingsIfMissing(file));
        // The mask 0xF0FF drops QFileDevice's user bits (0x0F00), which describe whoever runs the
        // test. The owner, group and other bits stay compared.
        QCOMPARE(QFileInfo(file).permissions() & 0xF0FF,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Keys of the file win, absent or unusable ones give the built-in value,
        // and an existing file is not rewritten by the start-up step.
        TIniFile ini(file);
        QVERIFY(ini.Load());
        // A deleted key, a non-numeric timeout and a non-positive one each fall back to the
        // built-in value.
        ini.DeleteKey("GEOLOCATION", "Keyed Host");
        ini.WriteString("GEOLOCATION", "Access Key", "0123");
        ini.WriteString("NETWORK", "Total Timeout", "soon");
        ini.WriteString("NETWORK", "Connect Timeout", "-5");
        ini.WriteString("MAP", "Map Key", "k");
        ini.WriteString("MAP", "Tile URL", "http://127.0.0.1:8080/{z}/{x}/{y}.png");
        QVERIFY(ini.Save());
        // The second call still succeeds. The values loaded next are the edited ones, so the
        // existing file was kept.
        QVERIFY(CreateServiceSettingsIfMissing(file));
        const TServiceSettings s = LoadServiceSettings(file);
        QCOMPARE(s.AccessKey, QStringLiteral("0123"));
        QCOMPARE(s.MapKey, QStringLiteral("k"));
        QCOMPARE(s.TileUrl, QStringLiteral("http://127.0.0.1:8080/{z}/{x}/{y}.png"));
        QCOMPARE(s.TileAttribution, TServiceSettings().TileAttribution);
        QCOMPARE(s.KeyedHost, TServiceSettings().KeyedHost);
        QCOMPARE(s.TotalTimeout, TServiceSettings().TotalTimeout);
        QCOMPARE(s.ConnectTimeout, TServiceSettings().ConnectTimeout);
    }

    // The program reads its Services.ini once: an edit by hand while it runs
    // is not seen, a save is, with the values a read of the file gives.
    void serviceSettingsReadOnce()
    {
        // This uses the program's own file and store, not a temporary one. The settings read here
        // are restored at the end.
        const TServiceSettings before = LoadServiceSettings();
        TServiceSettings s;
        s.RipeWhois = QStringLiteral("whois.saved.test");
        s.ConnectTimeout = 0; // not a positive number: read back as the built-in value
        QVERIFY(SaveServiceSettings(s));
        QCOMPARE(ServiceSettingsStore().Value().RipeWhois, s.RipeWhois);
        // The store holds what a read of the saved file gives, not the struct passed in, so the
        // zero timeout comes back as the built-in value.
        QCOMPARE(ServiceSettingsStore().Value().ConnectTimeout, TServiceSettings().ConnectTimeout);

        TIniFile ini(ServiceSettingsFileName());
        QVERIFY(ini.Load());
        ini.WriteString("WHOIS", "RIPE NCC Server", "whois.by-hand.test");
        QVERIFY(ini.Save());
        QCOMPARE(LoadServiceSettings().RipeWhois, QStringLiteral("whois.by-hand.test"));
        QCOMPARE(ServiceSettingsStore().Value().RipeWhois, s.RipeWhois);

        // Saving the settings read at the start puts both the file and the store back as they were
        // for the later tests.
        QVERIFY(SaveServiceSettings(before));
        QCOMPARE(ServiceSettingsStore().Value(), before);
    }

    // An existing file that others may read is made owner-only at start-up,
    // once; the caller is told when that was needed.
    void serviceSettingsTightened()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Services.ini");
        QString error;
        // Returns true only when it had to change the permissions: a missing file or one already
        // owner-only gives false and leaves the error empty.
        QVERIFY(!TightenServiceSettingsPermissions(file, &error)); // missing: nothing to do
        QVERIFY(error.isEmpty());
        QVERIFY(SaveServiceSettings(TServiceSettings(), file));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(file, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(TightenServiceSettingsPermissions(file, &error));
        QCOMPARE(QFileInfo(file).permissions() & 0xF0FF, ownerOnly);
        QVERIFY(!TightenServiceSettingsPermissions(file, &error));
        QVERIFY(error.isEmpty());
        // Tightening changes only permissions; the contents still load as the built-in values.
        QCOMPARE(LoadServiceSettings(file), TServiceSettings());
    }

    // A host without a scheme gets http or https from the flag. A host with its own scheme keeps
    // it and loses its trailing slash before the path is added.
    void serviceAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain host") << "ip-api.com" << false << "http://ip-api.com/xml/1.2.3.4";
        QTest::newRow("host and port, https") << "127.0.0.1:8443" << true << "https://127.0.0.1:8443/xml/1.2.3.4";
        QTest::newRow("own scheme wins") << "https://geo.test/" << false << "https://geo.test/xml/1.2.3.4";
        // A scheme without a host keeps its slashes: the address stays an
        // https address, which the client then refuses for its empty host.
        QTest::newRow("scheme without host") << "HTTPS://" << true << "HTTPS:///xml/1.2.3.4";
    }
    void serviceAddress()
    {
        QFETCH(QString, host);
        QFETCH(bool, https);
        QFETCH(QString, url);
        QCOMPARE(ServiceAddress(host, https, "/xml/1.2.3.4"), url);
    }

    // Without the test CA, the TLS stub's certificate is not accepted. Redirects are followed to
    // http or within https. A redirect from https to http, to another scheme, or in a loop ends as
    // EHttpRedirect. A 404 is an error but keeps its body.
    void httpClient_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("http") << false << "/plain" << false << "" << QByteArray("plain body");
        QTest::newRow("https with the test CA") << true << "/plain" << true << "" << QByteArray("plain body");
        QTest::newRow("https with an unknown CA") << true << "/plain" << false << "EHttpTLS" << QByteArray();
        QTest::newRow("redirect to http") << false << "/to-plain" << false << "" << QByteArray("plain body");
        QTest::newRow("https redirect within https") << true << "/to-plain" << true << "" << QByteArray("plain body");
        QTest::newRow("https redirect to http refused") << true << "/to-http" << true << "EHttpRedirect" << QByteArray();
        QTest::newRow("redirect to ftp refused") << false << "/to-ftp" << false << "EHttpRedirect" << QByteArray();
        QTest::newRow("redirect loop ends") << false << "/loop" << false << "EHttpRedirect" << QByteArray();
        QTest::newRow("not found") << false << "/nothing" << false << "EHttpProtocol" << QByteArray("not found");
    }
    void httpClient()
    {
        QFETCH(bool, tls);
        QFETCH(QString, path);
        QFETCH(bool, trustCa);
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        THttpClient client;
        THttpOptions options;
        if (trustCa)
            options.CaFile = m_ca.CaFile();
        // ErrorKindName is empty on success, matching the empty kind in those rows.
        const THttpAnswer a = client.Get((tls ? m_https : m_http).BaseUrl() + path, options);
        QCOMPARE(a.ErrorKindName(), kind);
        if (!body.isEmpty())
            QCOMPARE(a.Body, body);
        if (!kind.isEmpty())
            QVERIFY(!a.ErrorMessage.isEmpty());
        if (path == QLatin1String("/to-http")) {
            QVERIFY2(a.ErrorMessage.startsWith("Refused a redirect from https to plain http: http://127.0.0.1:"),
                     qPrintable(a.ErrorMessage));
            QVERIFY(a.Body.isEmpty());
        }
    }

    // The stub server goes when the process that started it goes (a crashed
    // test must not leave it holding the test runner's pipes).
    void stubServerEndsWithItsParent()
    {
        QTemporaryDir dir;
        QFile routes(dir.filePath("routes.json"));
        QVERIFY(routes.open(QIODevice::WriteOnly));
        routes.write("{\"routes\": []}");
        routes.close();
        QProcess parent;
        // The shell starts the stub in the background, prints its pid from $!, and waits on it. $0
        // and $1 are the stub program and the routes file.
        parent.start("sh", {"-c", "\"$0\" --routes \"$1\" --lifetime 600 & echo \"started $!\"; wait",
                            ORVIK_STUB_HTTP, routes.fileName()});
        QByteArray out;
        // Reads until the stub reports that it is listening, or until 10 s pass without output.
        while (!out.contains("listening") && parent.waitForReadyRead(10000))
            out += parent.readAllStandardOutput();
        // The pid is the text after "started " up to the end of that line.
        const QByteArray pidText = out.mid(out.indexOf("started ") + 8).split('\n').value(0);
        const qint64 pid = pidText.toLongLong();
        QVERIFY2(pid > 0 && out.contains("listening"), out.constData());
        parent.kill(); // the shell alone, by its own handle
        QVERIFY(parent.waitForFinished(5000));
        // Gone, or ended and not yet reaped by whoever adopted it.
        const auto ended = [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
    }

    void httpClientRefusesOtherSchemes()
    {
        THttpClient client;
        // Other schemes, an address without a scheme, and an empty address are all refused before
        // any connection.
        for (const char *url : {"ftp://127.0.0.1/", "file:///etc/passwd", "127.0.0.1/x", ""})
            QCOMPARE(client.Get(QString::fromLatin1(url)).ErrorKind, THttpErrorKind::BadAddress);
    }

    void httpClientNobodyListening()
    {
        // Closing the probe frees the port, so the connection is refused. That gives a Connection
        // error with status 0.
        QTcpServer probe; // a port that was free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        const THttpAnswer a = THttpClient().Get(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QCOMPARE(a.ErrorKind, THttpErrorKind::Connection);
        QCOMPARE(a.Status, 0L);
    }

    // An answer whose status line the client cannot read is no answer, even
    // when the transfer itself went through.
    void httpClientNeedsAStatus_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("status 0") << QByteArray("HTTP/2-0 \xb5" "0< uBsy\r\n\r\nlater");
        QTest::newRow("status -1") << QByteArray("HTTP/2-1 \xb5" "0< uBsy\r\n\r\nlater");
    }
    void httpClientNeedsAStatus()
    {
        QFETCH(QByteArray, answer);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray request;
        // Collects the request until the blank line that ends the headers, then writes the raw
        // answer and closes the connection.
        connect(&server, &QTcpServer::newConnection, this, [&server, &request, answer] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &request, answer] {
                request += socket->readAll();
                if (request.contains("\r\n\r\n")) {
                    socket->write(answer);
                    socket->disconnectFromHost();
                }
            });
        });
        THttpAnswer a;
        std::atomic_bool done = false;
        // Get blocks, so it runs on its own thread while QTRY_VERIFY_WITH_TIMEOUT spins this
        // thread's event loop, which the QTcpServer needs to accept and answer. done is atomic
        // because the other thread writes it.
        std::thread get([&] {
            a = THttpClient().Get(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        get.join();
        // No status of 100 or more was read, yet the call must report a Connection error with a
        // message.
        QVERIFY2(a.Status < 100, qPrintable(QString::number(a.Status)));
        QCOMPARE(a.ErrorKind, THttpErrorKind::Connection);
        QVERIFY(!a.ErrorMessage.isEmpty());
    }

    void httpClientKeepsCookies()
    {
        THttpClient client;
        m_http.ClearRequests();
        QVERIFY(client.Get(m_http.BaseUrl() + "/set-cookie").Ok());
        client.Get(m_http.BaseUrl() + "/plain");
        THttpClient other; // another client has cookies of its own
        other.Get(m_http.BaseUrl() + "/plain");
        const QList<QJsonObject> requests = m_http.Requests();
        QCOMPARE(requests.size(), 3);
        // Requests are recorded in order: the same client's second request carries the cookie set
        // by the first, and the third, from another client, carries none.
        QCOMPARE(requests[1]["headers"].toObject()["Cookie"].toString(), QStringLiteral("session=abc"));
        QVERIFY(!requests[2]["headers"].toObject().contains("Cookie"));
    }

    void keyedClient_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("error");
        // Each line is a label, tabs and a value. On any error only the four country and
        // coordinate lines remain, all empty.
        const QStringList full{"Country code:\tPL", "Country name:\tPoland", "Region code:\tMZ", "Region name:\tMazovia",
                               "City:\t\tWarsaw", "Zip code:\t\t00-001", "Latitude:\t\t52.2297", "Longitude:\t21.0122"};
        const QStringList empty{"Country code:\t", "Country name:\t", "Latitude:\t\t", "Longitude:\t"};
        QStringList noRegion = full, noZip = full, badLat = full;
        // The higher index is removed first, so index 2 still names the region code line when it
        // is removed.
        noRegion.removeAt(3);
        noRegion.removeAt(2);
        noZip.removeAt(5);
        // The latitude "52.2;alert(1)" is not a plain decimal, so its line is empty while the
        // lookup reports no error.
        badLat[6] = "Latitude:\t\t";
        QTest::newRow("full answer") << "192.0.2.1" << full << "";
        QTest::newRow("no region") << "192.0.2.2" << noRegion << "";
        QTest::newRow("no zip element") << "192.0.2.3" << noZip << "";
        QTest::newRow("HTTP error") << "192.0.2.4" << empty << "Error EHttpProtocol [ HTTP/1.1 500";
        QTest::newRow("malformed") << "192.0.2.5" << empty << "Error EXmlDocument [ ";
        QTest::newRow("slow") << "192.0.2.6" << empty << "Error EHttpTimeout [ ";
        QTest::newRow("oversized") << "192.0.2.7" << empty << "Error EHttpAnswerTooLarge [ ";
        QTest::newRow("entity declaration") << "192.0.2.8" << empty << "Error EXmlDocument [ ";
        QTest::newRow("coordinate not a number") << "192.0.2.9" << badLat << "";
        QTest::newRow("address the service does not know") << "192.0.2.99" << empty << "Error EHttpProtocol [ HTTP/1.1 404";
    }
    void keyedClient()
    {
        QFETCH(QString, ip);
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        TPingDataModule module;
        // The stale error must not survive a successful lookup. GetStatus is expected true after
        // every lookup, failed ones included.
        module.GetError = "stale";
        module.ClearGeolocation();
        module.GetGeolocationInfo(ip);
        QCOMPARE(module.GeolocationLines(), lines);
        QVERIFY(module.GetStatus);
        if (error.isEmpty())
            QCOMPARE(module.GetError, QString());
        else
            QVERIFY2(module.GetError.startsWith(error) && module.GetError.endsWith(" ]"), qPrintable(module.GetError));
    }

    void keyedRequestForm()
    {
        m_http.ClearRequests();
        QVERIFY(TPingDataModule::RequestGeolocation("192.0.2.1").Ok());
        const QList<QJsonObject> requests = m_http.Requests();
        QCOMPARE(requests.size(), 1);
        // The address becomes the path, followed by the access key from the settings and
        // output=xml.
        QCOMPARE(requests[0]["target"].toString(),
                 QStringLiteral("/192.0.2.1?access_key=7c05288ff50e0dea603552b0e1937b97&output=xml"));
        const QJsonObject h = requests[0]["headers"].toObject();
        QCOMPARE(h["Accept"].toString(), QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(h["User-Agent"].toString(),
                 QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                "Chrome/37.0.2062.102 Safari/537.36"));
        QCOMPARE(h["Connection"].toString(), QStringLiteral("keep-alive"));

        // Whatever the address text holds stays inside the path.
        m_http.ClearRequests();
        // Characters that could end the path or start a query or fragment are percent-encoded, so
        // "/", "?", "=" and "#" stay inside the path segment.
        TPingDataModule::RequestGeolocation("1.2.3.4/../x?access_key=other#");
        QCOMPARE(m_http.Targets().value(0),
                 QStringLiteral("/1.2.3.4%2F..%2Fx%3Faccess_key%3Dother%23?access_key=7c05288ff50e0dea603552b0e1937b97&output=xml"));
    }

    // Country code and name come before region_code in the answer and are stored. region_code
    // holds an element, so reading stops there and the fields after it keep "old".
    void keyedFailureKeepsFieldsReadBefore()
    {
        TPingDataModule module;
        module.CountryCode = module.CountryName = module.RegionCode = module.City = module.Latitude = "old";
        module.GetGeolocationInfo("192.0.2.10");
        QCOMPARE(module.CountryCode, QStringLiteral("DE"));
        QCOMPARE(module.CountryName, QStringLiteral("Germany"));
        QCOMPARE(module.RegionCode, QStringLiteral("old"));
        QCOMPARE(module.City, QStringLiteral("old"));
        QCOMPARE(module.Latitude, QStringLiteral("old"));
        QCOMPARE(module.GetError, QStringLiteral("Error EXmlContent [ The element 'region_code' does not hold text ]"));
        QVERIFY(module.GetStatus);
    }

    // Six threads each make five lookups through the shared static request. All 30 must return
    // Poland as the second value.
    void keyedRequestsFromManyThreads()
    {
        std::atomic_int ok = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i)
            threads.emplace_back([&ok] {
                for (int j = 0; j < 5; ++j)
                    ok += TPingDataModule::RequestGeolocation("192.0.2.1").Values.value(1) == "Poland";
            });
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(ok.load(), 30);
    }
};

ORVIK_REGISTER_TEST(TestServices)
#include "tst_services.moc"
