// The report window's run controller without a window: what a run tells,
// and which table loads it passes on.
#include "MultiTest.h"
#include "ReportSamples.h"
#include "report/ReportController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportTest;

class TestReportController : public QObject {
    Q_OBJECT
private slots:
    // A run ends with one Finished; a prepared report is handed over, a
    // written export named, and each failure told once with its reason.
    void runOutcomes_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("exportKind");
        QTest::addColumn<QString>("file");    // in the temporary folder
        QTest::addColumn<QString>("failure"); // start of the failure told; empty: none
        QTest::addRow("preview") << true << 0 << "" << "";
        QTest::addRow("text written") << true << int(TReportController::ExportText) << "runs.txt" << "";
        QTest::addRow("html written") << true << int(TReportController::ExportHtml) << "runs.html" << "";
        QTest::addRow("folder missing") << true << int(TReportController::ExportText) << "none/runs.txt"
                                        << "The report could not be exported: ";
        QTest::addRow("table not bound") << false << int(TReportController::ExportText) << "runs.txt"
                                         << "The report could not be prepared: ";
    }
    void runOutcomes()
    {
        QFETCH(bool, bound);
        QFETCH(int, exportKind);
        QFETCH(QString, file);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        TReportController c;
        if (bound)
            c.SetDataSource(QStringLiteral("DOSDataset"), SampleTable("c", DosFields(), 3, &c));
        QSignalSpy prepared(&c, &TReportController::Prepared);
        QSignalSpy written(&c, &TReportController::Written);
        QSignalSpy failures(&c, &TReportController::Failure);
        QSignalSpy finished(&c, &TReportController::Finished);
        const QString path = file.isEmpty() ? QString() : dir.filePath(file);

        c.Run(5, exportKind, path, false, true);
        QVERIFY(c.Busy());
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!c.Busy());
        QCOMPARE(finished.at(0).at(0).toBool(), failure.isEmpty());
        QCOMPARE(failures.size(), failure.isEmpty() ? 0 : 1);
        if (!failure.isEmpty())
            QVERIFY2(failures.at(0).at(0).toString().startsWith(failure), qPrintable(failures.at(0).at(0).toString()));
        QCOMPARE(prepared.size(), bound ? 1 : 0);
        if (bound)
            QVERIFY(!c.TakeReport().Pages.isEmpty());
        const bool wrote = failure.isEmpty() && exportKind;
        QCOMPARE(written.size(), wrote ? 1 : 0);
        QCOMPARE(QFile::exists(path), wrote);
        if (wrote)
            QCOMPARE(written.at(0), (QList<QVariant>{exportKind, path}));
    }

    // A load into a bound table is passed on by its name; a table no longer
    // bound is not listened to.
    void boundTableLoadsAreTold()
    {
        TReportController c;
        TResultTable *first = SampleTable("a", DosFields(), 2, &c);
        TResultTable *second = SampleTable("b", DosFields(), 2, &c);
        QSignalSpy resets(&c, &TReportController::SourceReset);
        c.SetDataSource(QStringLiteral("DOSDataset"), first);
        first->EmptyDataSet();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(resets.at(0).at(0).toString(), QStringLiteral("DOSDataset"));
        c.SetDataSource(QStringLiteral("DOSDataset"), second);
        first->EmptyDataSet();
        second->EmptyDataSet();
        QCOMPARE(resets.size(), 2);
        QCOMPARE(c.DataSource(QStringLiteral("DOSDataset")), second);
    }
};

ORVIK_REGISTER_TEST(TestReportController)
#include "tst_reportcontroller.moc"
