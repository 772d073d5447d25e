#pragma once
// A stub server program of the tests, started with its arguments: it prints
// "listening <port>" once it listens on 127.0.0.1, and is ended by its own
// process handle (never by name).
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <memory>

class TStubProcess {
public:
    TStubProcess() = default;
    TStubProcess(const TStubProcess &) = delete;
    ~TStubProcess() { Stop(); }

    // Starts program and waits for its "listening" line; *line (when given)
    // gets what it printed first. False when it did not come up listening.
    bool Start(const QString &program, const QStringList &args, QByteArray *line = nullptr)
    {
        Stop();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(program, args);
        if (!m_process->waitForStarted(10000))
            return false;
        QByteArray first;
        while (!first.endsWith('\n') && m_process->waitForReadyRead(10000))
            first += m_process->readAll();
        if (line)
            *line = first;
        m_port = first.startsWith("listening ") ? quint16(first.mid(10).trimmed().toUInt()) : 0;
        return m_port != 0;
    }

    bool Started() const { return m_process && m_process->state() != QProcess::NotRunning; }

    void Stop()
    {
        if (Started()) {
            m_process->kill(); // this process only, by its own handle
            m_process->waitForFinished(5000);
        }
        m_process.reset();
        m_port = 0;
    }

    quint16 Port() const { return m_port; }

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};
