#pragma once
// Test side of orvik-stub-whois: starts it on 127.0.0.1 in one of its modes,
// tells its port and reads back the query lines it received.
// Tests that include this are built with ORVIK_STUB_WHOIS set to the program.
#include "StubProcess.h"

#include <QFile>
#include <QTemporaryDir>

class TWhoisStub {
public:
    TWhoisStub() = default;
    TWhoisStub(const TWhoisStub &) = delete;

    // mode: answer (with the file), silent, flood (with bytes), close.
    bool Start(const QString &mode, const QString &file = QString(), qint64 bytes = 0)
    {
        QStringList args{QStringLiteral("--mode"), mode, QStringLiteral("--log"), logFile(),
                         QStringLiteral("--lifetime"), QStringLiteral("300")};
        if (!file.isEmpty())
            args << QStringLiteral("--file") << file;
        if (bytes > 0)
            args << QStringLiteral("--bytes") << QString::number(bytes);
        return m_stub.Start(QStringLiteral(ORVIK_STUB_WHOIS), args);
    }

    void Stop() { m_stub.Stop(); }

    // "127.0.0.1:port", as a whois server setting takes it.
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_stub.Port()); }
    // The query lines received so far, oldest first.
    QList<QByteArray> Queries() const
    {
        QList<QByteArray> out;
        QFile f(logFile());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &hex : f.readAll().split('\n'))
                if (!hex.isEmpty())
                    out << QByteArray::fromHex(hex);
        return out;
    }

private:
    QString logFile() const { return m_dir.filePath(QStringLiteral("queries.log")); }
    QTemporaryDir m_dir;
    TStubProcess m_stub;
};
