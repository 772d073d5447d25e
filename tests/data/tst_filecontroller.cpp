// The file window's controller without a window: the search's results are
// handed over in bounded slices, in order, and a stop ends the hand-over.
#include "MultiTest.h"
#include "data/FileManagerController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace FileManager;

class TestFileController : public QObject {
    Q_OBJECT
private slots:
    void searchHandsOverInSlices()
    {
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 600; ++i) {
            files << dir.filePath(QStringLiteral("f%1.trd").arg(i, 3, 10, QLatin1Char('0')));
            QFile f(files.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TFileController c;
        c.SetDirectory(dir.path());
        QStringList handed;
        QList<int> shown;
        connect(&c, &TFileController::SearchSlice, this, [&](const QStringList &paths, int upTo, int count) {
            QVERIFY(paths.size() <= TFileController::SearchSliceSize);
            QCOMPARE(count, 600);
            handed << paths;
            shown << upTo;
        });
        QSignalSpy done(&c, &TFileController::SearchDone);
        QVERIFY(c.StartSearch(QStringLiteral("*.trd"), false));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(handed, files);
        QCOMPARE(shown, (QList<int>{250, 500, 600}));
        QCOMPARE(done.at(0), (QList<QVariant>{600, false}));
        QVERIFY(!c.SearchRunning());
        QCOMPARE(c.SearchPattern(), QStringLiteral("*.trd"));

        // Stopped after the first slice: nothing more is handed over.
        handed.clear();
        connect(&c, &TFileController::SearchSlice, &c, &TFileController::StopSearch);
        QVERIFY(c.StartSearch(QStringLiteral("*.trd"), false));
        QTRY_VERIFY_WITH_TIMEOUT(!handed.isEmpty(), 10000);
        QVERIFY(!c.SearchRunning());
        QTest::qWait(50);
        QCOMPARE(handed.size(), TFileController::SearchSliceSize);
        QCOMPARE(done.size(), 1);

        QVERIFY(!c.StartSearch(QStringLiteral(" "), false));
    }
};

ORVIK_REGISTER_TEST(TestFileController)
#include "tst_filecontroller.moc"
