// The window never freezes while measuring: the traffic monitor window
// measures the test namespace's loopback through a whole run (100
// measurements, 30 s) while datagrams flow over it, and a 10 ms timer
// measures how late the event loop runs it. Prints the measurements made,
// the work of one measurement and one repaint of the window (timed after
// the run, so a busy machine shows apart from the window's own cost) and,
// last, the largest lateness. With a file name, a picture of the window
// after 45 measurements is saved there. Run inside the test rig:
//   QT_QPA_PLATFORM=offscreen bash scripts/testnet.sh build/bench/bench_netmon [PICTURE.png]
#include "BenchCommon.h"
#include "data/PingDataUnit.h"
#include "data/ResultTable.h"
#include "netmon/NetController.h"
#include "netmon/NetUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ORVIK_TESTNET")) {
        std::fprintf(stderr, "run inside the test rig: bash scripts/testnet.sh %s\n", argv[0]);
        return 2;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    PingDataModule.SetFactory([] {
        auto *m = new TPingDataModule;
        m->CreateDataSets();
        return m;
    });
    NetForm.SetFactory([] { return new TNetForm; });
    NetForm->show();
    TNetController *c = NetForm->Controller();
    const int lo = int(c->InterfaceNames().indexOf(QStringLiteral("lo")));
    if (lo < 0) {
        std::fprintf(stderr, "no loopback interface listed\n");
        return 1;
    }

    // Traffic on the namespace's own loopback: a datagram every 5 ms to the
    // discard port, its size rising and falling between 100 and 1400 bytes,
    // for the run's length only.
    QUdpSocket udp;
    QTimer traffic;
    int sent = 0;
    QObject::connect(&traffic, &QTimer::timeout, [&] {
        const int size = 100 + (sent++ * 7) % 1300;
        udp.writeDatagram(QByteArray(size, 'x'), QHostAddress::LocalHost, 9);
    });
    const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Taken while measuring, written to the file after the run.
    QPixmap shot;
    QObject::connect(c, &TNetController::PointAdded, [&](double x) {
        if (!picture.isEmpty() && x == 44)
            shot = NetForm->grab();
    });

    TLoopProbe probe;
    QTimer::singleShot(200, [&] {
        auto *list = NetForm->findChild<QComboBox *>(QStringLiteral("NetInterface"));
        list->setCurrentIndex(lo);
        emit list->activated(lo);
        probe.Start();
        traffic.start(5);
        NetForm->findChild<QAction *>(QStringLiteral("StartMonitoringAction"))->trigger();
    });
    QObject::connect(c, &TNetController::MonitoringChanged, [&](bool running) {
        if (running)
            return;
        traffic.stop();
        QTimer::singleShot(100, [&] {
            probe.Stop();
            if (!shot.isNull())
                shot.save(picture);
            const quint32 made = c->MeasurementNo;
            QElapsedTimer clock;
            qint64 measure = 0, repaint = 0;
            for (int i = 0; i < 30; ++i) {
                clock.start();
                c->Measure();
                measure = std::max(measure, clock.elapsed());
                clock.start();
                NetForm->grab();
                repaint = std::max(repaint, clock.elapsed());
            }
            std::printf("measured lo for %lld ms: %u measurements\n", static_cast<long long>(probe.Elapsed()),
                        made);
            std::printf("one measurement: at most %lld ms; one repaint: at most %lld ms\n",
                        static_cast<long long>(measure), static_cast<long long>(repaint));
            std::printf("largest lateness ended %lld ms after the start\n", static_cast<long long>(probe.WorstAt()));
            std::printf("netmon-lateness-ms: %lld (target <= 50)\n", static_cast<long long>(probe.Worst()));
            app.quit();
        });
    });
    const int rc = app.exec();
    delete NetForm.Created();
    NetForm.Reset();
    delete PingDataModule.Created();
    PingDataModule.Reset();
    return rc;
}
