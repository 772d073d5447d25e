#pragma once
#include "StubProcess.h"
// Test side of orvik-stub-http: starts the server on 127.0.0.1 with a table of
// routes, tells its port, reads back the requests it received, and makes a
// throw-away certificate authority with openssl for its TLS mode.
// Tests that include this are built with ORVIK_STUB_HTTP set to the program.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

// A certificate authority and a server certificate for 127.0.0.1 and
// localhost signed by it, made in a temporary folder.
class TTestCa {
public:
    bool Make()
    {
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        QFile ext(path("server.ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write server.ext"));
        ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                  "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out",
                    path("ca.pem"), "-days", "2", "-subj", "/CN=Orvik Test CA", "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
            && run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"), "-out",
                    path("server.csr"), "-subj", "/CN=127.0.0.1"})
            && run({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                    "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile", path("server.ext")});
    }
    QString CaFile() const { return path("ca.pem"); }
    QString CertFile() const { return path("server.pem"); }
    QString KeyFile() const { return path("server.key"); }
    QString Error() const { return m_error; }

private:
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    bool run(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(QStringLiteral("openssl %1: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll())));
        return true;
    }
    QTemporaryDir m_dir;
    QString m_error;
};

class TStubServer {
public:
    TStubServer() = default;
    TStubServer(const TStubServer &) = delete;
    ~TStubServer() { Stop(); }

    // Starts the server with these routes (see stub_http_server.cpp); over TLS
    // with ca's server certificate when ca is given. False with Error() set
    // when it does not come up.
    bool Start(const QJsonArray &routes, const TTestCa *ca = nullptr)
    {
        Stop();
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        QFile f(m_dir.filePath(QStringLiteral("routes.json")));
        if (!f.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write the routes"));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("routes"), routes}}).toJson());
        f.close();
        QFile::remove(logFile());
        QStringList args{QStringLiteral("--routes"), f.fileName(), QStringLiteral("--log"), logFile(),
                         QStringLiteral("--lifetime"), QStringLiteral("600")};
        if (ca)
            args << QStringLiteral("--cert") << ca->CertFile() << QStringLiteral("--key") << ca->KeyFile();
        m_https = ca != nullptr;
        QByteArray line;
        if (!m_stub.Start(QStringLiteral(ORVIK_STUB_HTTP), args, &line))
            return fail(line.isEmpty() ? QStringLiteral("the stub server did not start")
                                       : QStringLiteral("the stub server did not listen: ") + QString::fromLatin1(line));
        return true;
    }

    void Stop() { m_stub.Stop(); }

    quint16 Port() const { return m_stub.Port(); }
    // "127.0.0.1:port", as a host setting takes it.
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    // "http://127.0.0.1:port" or "https://...".
    QString BaseUrl() const { return (m_https ? QStringLiteral("https://") : QStringLiteral("http://")) + Host(); }
    QString Error() const { return m_error; }

    // The requests received so far, oldest first: {method, target, headers}.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> out;
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        }
        return out;
    }
    QStringList Targets() const
    {
        QStringList out;
        for (const QJsonObject &o : Requests())
            out << o.value(QStringLiteral("target")).toString();
        return out;
    }
    void ClearRequests() { QFile::remove(logFile()); }

    // A route answering a path with a body.
    static QJsonObject Route(const QString &path, const QString &body, int status = 200)
    {
        return {{QStringLiteral("path"), path}, {QStringLiteral("body"), body}, {QStringLiteral("status"), status}};
    }

private:
    QString logFile() const { return m_dir.filePath(QStringLiteral("requests.log")); }
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    QTemporaryDir m_dir;
    TStubProcess m_stub;
    bool m_https = false;
    QString m_error;
};
