// The metrics exporter ("OrvikPing --serve") with HOSTS targets at a 1 s
// interval for SECONDS: loopback addresses 127.0.x.y, all answered by the
// namespace's own lo. Scrapes /metrics every 5 s. Prints the exporter's
// share of one core over the run, its resident memory at the end, the
// median scrape time, and last the CPU share against its target. Run
// inside the test rig:
//   bash scripts/testnet.sh build/bench/bench_exporter [HOSTS] [SECONDS]
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

// utime + stime of a process, in clock ticks.
long long cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// ms one scrape takes; -1 when it failed.
double scrape(quint16 port, qint64 *bytes)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return -1;
    s.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray all;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        all += s.readAll();
    all += s.readAll();
    *bytes = all.size();
    return all.startsWith("HTTP/1.1 200") ? clock.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int hosts = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/OrvikPing");
    QTemporaryDir dir;
    QFile targets(dir.filePath(QStringLiteral("targets")));
    if (!targets.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < hosts; ++i)
        targets.write(QStringLiteral("127.0.%1.%2\n").arg(1 + i / 250).arg(1 + i % 250).toUtf8());
    targets.close();

    QProcess exporter;
    exporter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    exporter.start(program, {"--serve", "127.0.0.1:0", "--targets", targets.fileName(), "-W", "1"});
    QByteArray out;
    while (!out.contains('\n') && exporter.waitForReadyRead(30000))
        out += exporter.readAllStandardOutput();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)/metrics")).match(QString::fromUtf8(out));
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the exporter did not start: %s\n", out.constData());
        return 1;
    }
    const quint16 port = quint16(m.captured(1).toUInt());
    const qint64 pid = exporter.processId();

    QThread::sleep(2); // start-up and the first round of probes
    const long long ticks0 = cpuTicks(pid);
    QElapsedTimer clock;
    clock.start();
    QList<double> scrapes;
    qint64 bytes = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        QThread::msleep(5000);
        const double ms = scrape(port, &bytes);
        if (ms < 0) {
            std::fprintf(stderr, "a scrape failed\n");
            return 1;
        }
        scrapes << ms;
    }
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = 100.0 * (cpuTicks(pid) - ticks0) / double(sysconf(_SC_CLK_TCK)) / wall;
    const long rss = residentKiB(pid);
    exporter.terminate();
    exporter.waitForFinished(10000);
    std::sort(scrapes.begin(), scrapes.end());
    std::printf("targets: %d, seconds: %.0f, exposition: %lld bytes\n", hosts, wall, bytes);
    std::printf("rss-kib: %ld\n", rss);
    std::printf("scrape-ms median: %.1f, worst: %.1f\n", scrapes.at(scrapes.size() / 2), scrapes.last());
    std::printf("exporter-cpu-percent: %.1f (target <= 10)\n", cpu);
    return 0;
}
