#pragma once
// Test side of orvik-stub-whois: starts it on 127.0.0.1 in one of its modes,
// tells its port and reads back the query lines it received.
// Tests that include this are built with ORVIK_STUB_WHOIS set to the program.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

class TWhoisStub {
public:
    TWhoisStub() = default;
    TWhoisStub(const TWhoisStub &) = delete;
    ~TWhoisStub() { Stop(); }

    // mode: answer (with the file), silent, flood (with bytes), close.
    bool Start(const QString &mode, const QString &file = QString(), qint64 bytes = 0)
    {
        Stop();
        QStringList args{QStringLiteral("--mode"), mode, QStringLiteral("--log"), logFile(),
                         QStringLiteral("--lifetime"), QStringLiteral("300")};
        if (!file.isEmpty())
            args << QStringLiteral("--file") << file;
        if (bytes > 0)
            args << QStringLiteral("--bytes") << QString::number(bytes);
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral(ORVIK_STUB_WHOIS), args);
        if (!m_process->waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.endsWith('\n') && m_process->waitForReadyRead(10000))
            line += m_process->readAll();
        m_port = line.startsWith("listening ") ? quint16(line.mid(10).trimmed().toUInt()) : 0;
        return m_port != 0;
    }

    void Stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill(); // this process only, by its own handle
            m_process->waitForFinished(5000);
        }
        m_process.reset();
        m_port = 0;
    }

    // "127.0.0.1:port", as a whois server setting takes it.
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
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
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};
