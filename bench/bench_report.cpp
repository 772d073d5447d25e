// The trace report of 10,000 rows prepared and exported to PDF through the
// report window, with the event loop watched meanwhile.
//   bench_report              -> last line: report-pages-per-s: N, max-stall-ms: M (target <= 50)
//   bench_report --sample DIR -> DIR/report1.pdf, DIR/report2.pdf from a few lab-like rows and
//                                DIR/window.png, the window showing the second
#include "BenchCommon.h"

#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "report/ReportPreview.h"
#include "report/ReportUnit.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void fillTrace(TResultTable &t, int rows)
{
    for (int r = 1; r <= rows; ++r) {
        const int hop = (r - 1) % 30 + 1;
        t.Append();
        t.SetField("No", r);
        t.SetField("TraceIPv4", "203.0.113.10");
        t.SetField("HopNo", hop);
        t.SetField("Ping01", hop * 3 + 1);
        t.SetField("Ping02", hop * 3 + 2);
        t.SetField("Ping03", hop * 3);
        t.SetField("ResultAddress", hop == 30 ? QStringLiteral("dest.lab.test") : QStringLiteral("r%1.lab.test").arg(hop));
        t.SetField("ResultIPv4", QStringLiteral("198.51.100.%1").arg(hop));
        t.SetField("ResultIPv6", QStringLiteral("::ffff:198.51.100.%1").arg(hop));
        t.Post();
    }
}

void fillAddresses(TResultTable &t)
{
    const QStringList hosts = {"dest.lab.test", "r1.lab.test"};
    const QStringList ips = {"203.0.113.10", "192.0.2.1"};
    for (int r = 0; r < 2; ++r) {
        t.Append();
        const QVariantMap v = {
            {"No", r + 1}, {"URL", hosts[r]}, {"IPv4Address", ips[r]}, {"IPv6Address", "::ffff:" + ips[r]},
            {"NetworkClass", "C"}, {"SizeOfNetwork", "256"}, {"SizeOfRest", "254"},
            {"StartAddress", ips[r].section('.', 0, 2) + ".0"}, {"EndAddress", ips[r].section('.', 0, 2) + ".255"},
            {"SubnetMask", "255.255.255.0"}, {"CIDRNotation", "/24"}, {"DNS", hosts[r]}, {"CountryCode", "ZZ"},
            {"CountryName", "Lab"}, {"City", "Testville"}, {"ZipCode", "00000"}, {"AddressLatitude", "0.0000"},
            {"AddressLongitude", "0.0000"}, {"PacketSize", 32}, {"SendPackets", 4}, {"ReceivedPackets", 4},
            {"TimeOut", 1000}, {"TTL", 64}, {"MinimumTime", 1}, {"MaximumTime", 3}, {"Averange", 2},
            {"TotalErrors", 0}, {"TotalTimeout", 0}, {"PingDate", "2026-12-13"}, {"PingTime", "20:30:00"},
            {"PingStartTime", "20:30:00"}, {"PingEndTime", "20:30:04"},
            {"Note", "Reached through the routed lab; all four echo requests answered."}};
        for (auto it = v.begin(); it != v.end(); ++it)
            t.SetField(it.key(), it.value());
        t.Post();
    }
}

bool exportPdf(TReportForm &form, int key, const QString &file)
{
    form.ReportKey = quint16(key);
    form.ChooseFile = [file](int) { return file; };
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&form, &TReportForm::Finished, &loop, [&](bool done, const QString &error) {
        ok = done;
        if (!done)
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
        loop.quit();
    });
    form.ExportData(5);
    loop.exec();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TReportForm form;
    form.OpenFile = [](const QString &, QString *) { return true; };
    TResultTable trace(QStringLiteral("TraceData"), TTraceDataModule::TraceFields());
    form.SetDataSource(QStringLiteral("TracertDB"), &trace);

    if (argc == 3 && QByteArray(argv[1]) == "--sample") {
        const QDir dir(QString::fromLocal8Bit(argv[2]));
        TResultTable addresses(QStringLiteral("AddressDataSet"), TPingDataModule::AddressFields());
        fillAddresses(addresses);
        fillTrace(trace, 30);
        form.SetDataSource(QStringLiteral("AddressesDB"), &addresses);
        if (!exportPdf(form, 1, dir.filePath("report1.pdf")) || !exportPdf(form, 2, dir.filePath("report2.pdf")))
            return 1;
        form.show();
        form.resize(1100, 800);
        QApplication::processEvents();
        return form.grab().save(dir.filePath("window.png")) ? 0 : 1;
    }

    fillTrace(trace, 10000);
    QTemporaryDir dir;
    form.show();
    QApplication::processEvents();
    TLoopProbe probe;
    probe.Start();
    if (!exportPdf(form, 2, dir.filePath(QStringLiteral("trace.pdf"))))
        return 1;
    probe.Stop();
    const int pages = form.Preview()->PageCount();
    const double seconds = probe.Elapsed() / 1000.0;
    std::printf("pages: %d, seconds: %.2f, pdf-bytes: %lld\n", pages, seconds,
                QFileInfo(dir.filePath(QStringLiteral("trace.pdf"))).size());
    std::printf("report-pages-per-s: %.0f, max-stall-ms: %lld (target <= 50)\n", pages / seconds, probe.Worst());
    return 0;
}
