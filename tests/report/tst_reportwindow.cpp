// The report window, offscreen: zoom and page label, exports of every
// report read back with pdftotext, an XML parser and unrtf, cancelled and
// failed exports, page navigation, deleting a page and search.
#include "MultiTest.h"
#include "ReportSamples.h"

#include "report/ReportPreview.h"
#include "report/ReportUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAbstractButton>
#include <QSpinBox>
#include <QXmlStreamReader>

using namespace ReportTest;

namespace {

// Returns the program's standard output as UTF-8; after 30 s without finishing or on a nonzero
// exit it returns "<program failed: stderr>" instead, which then fails the caller's text checks
// and shows in their message.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test gets a fresh form and table owner from init; choosing a file returns `chosen`, and
// opening a file records the path in `opened` and succeeds only while `openFails` is empty.
class TestReportWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TReportForm> form;
    // Parent of every sample table; cleanup resets it after the form so no table goes away while
    // the form still has it bound.
    std::unique_ptr<QObject> tables;
    // One temporary folder for the whole test object; tests that rewrite a name in it remove the
    // old file first.
    QTemporaryDir dir;
    // The path the file window "chooses"; empty stands for a cancelled file window.
    QString chosen;
    // Every path handed to the desktop opener, in call order.
    QStringList opened;
    QString openFails; // why the desktop cannot open a file; empty: it can

    // These look children up by object name; `trigger` fires the action as a menu or button would.
    QLabel *label(const char *name) { return form->findChild<QLabel *>(QLatin1String(name)); }
    QString zoom() { return form->findChild<QLineEdit *>(QStringLiteral("ZoomPercent"))->text(); }
    void trigger(const char *name) { form->findChild<QAction *>(QLatin1String(name))->trigger(); }

    // Sample tables are owned by `tables` and bound under their source names; nothing is prepared
    // until the form is shown or refreshed.
    TSample bind(int key, int rows)
    {
        const TSample s = Sample(key, tables.get(), rows);
        for (auto it = s.Tables.begin(); it != s.Tables.end(); ++it)
            form->SetDataSource(it.key(), it.value());
        form->ReportKey = quint16(key);
        return s;
    }
    // Runs an export (or Refresh for kind 0) and waits for it to be applied.
    bool finish(int kind, const QString &file = {})
    {
        // The spy is set before the run starts, so a Finished sent during ExportData or
        // RefreshActionExecute is still caught.
        QSignalSpy done(form.get(), &TReportForm::Finished);
        chosen = file;
        if (kind)
            form->ExportData(kind);
        else
            form->RefreshActionExecute();
        // False on a 30 s timeout; otherwise the success flag carried by the first Finished.
        if (!done.wait(30000))
            return false;
        return done.first().at(0).toBool();
    }

private slots:
    void init()
    {
        // Tables first, so the form made next can be bound to them right away.
        tables = std::make_unique<QObject>();
        form = std::make_unique<TReportForm>();
        form->ChooseFile = [this](int) { return chosen; };
        form->OpenFile = [this](const QString &f, QString *why) {
            opened << f;
            *why = openFails;
            return openFails.isEmpty();
        };
        // Both lists are members, so they are cleared here to keep one test's calls out of the
        // next.
        opened.clear();
        openFails.clear();
    }
    void cleanup()
    {
        // The form goes first, while the tables it is bound to still exist.
        form.reset();
        tables.reset();
    }

    void zoomStepsLimitsAndRefresh()
    {
        // Report 4 with 3 rows makes three pages, one per row.
        bind(4, 3);
        form->show();
        QTRY_COMPARE(label("PageNoLabel")->text(), QStringLiteral("Page 1 of 3"));
        // Ten steps up from 100 give 200; fifteen more end at 300 and go no further.
        for (int i = 0; i < 10; ++i)
            trigger("ZoomUpAction");
        QCOMPARE(zoom(), QStringLiteral("200"));
        QCOMPARE(form->Preview()->Zoom(), form->ZoomValue);
        for (int i = 0; i < 15; ++i)
            trigger("ZoomUpAction");
        QCOMPARE(zoom(), QStringLiteral("300"));
        trigger("NextAction");
        QCOMPARE(label("PageNoLabel")->text(), QStringLiteral("Page 2 of 3"));
        // A refresh brings zoom back to 100 and the preview back to page 1.
        QVERIFY(finish(0));
        QCOMPARE(zoom(), QStringLiteral("100"));
        QCOMPARE(label("PageNoLabel")->text(), QStringLiteral("Page 1 of 3"));
        // Twelve steps down from 100 end at 10 percent, held in ZoomValue as the fraction 0.1.
        for (int i = 0; i < 12; ++i)
            trigger("ZoomDownAction");
        QCOMPARE(zoom(), QStringLiteral("10"));
        QCOMPARE(form->ZoomValue, 0.1);
    }

    // Page setup and printing come from the print module: cancelling its
    // dialogs prints nothing; printing to a file prints the pages chosen.
    void printDialogsCancelled()
    {
        bind(4, 3);
        QVERIFY(finish(0));
        QStringList shown;
        // The zero timer runs inside the modal dialog's own event loop; it records the dialog's
        // class and rejects it.
        const auto cancelNextDialog = [&shown] {
            QTimer::singleShot(0, [&shown] {
                if (QWidget *dialog = QApplication::activeModalWidget()) {
                    shown << QString::fromLatin1(dialog->metaObject()->className());
                    QMetaObject::invokeMethod(dialog, "reject");
                }
            });
        };
        cancelNextDialog();
        // A cancelled page setup reports false; Print is expected to return true after its dialog
        // is rejected.
        QVERIFY(!form->Preview()->PageSetup());
        cancelNextDialog();
        QVERIFY(form->Preview()->Print());
        // Both dialogs must have been shown, page setup first.
        QCOMPARE(shown, (QStringList{QStringLiteral("QPageSetupDialog"), QStringLiteral("QPrintDialog")}));
    }
    void printChosenPages_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("rows");
        // Page 2 is current when printing, so "current page" prints row 2 only, and the range 2 to
        // 3 prints rows 2 and 3.
        QTest::addRow("current page") << "printCurrentPage" << QStringList{QStringLiteral("IPv4-2")};
        QTest::addRow("pages 2 to 3") << "printRange" << QStringList{QStringLiteral("IPv4-2"), QStringLiteral("IPv4-3")};
    }
    void printChosenPages()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, rows);
        bind(4, 3);
        QVERIFY(finish(0));
        form->Preview()->SetPageNo(2);
        const QString file = dir.filePath(choice + QStringLiteral(".pdf"));
        // Runs once the print dialog is modal: it sets the output file, clicks the button named by
        // `choice`, sets the first two spin boxes to 2 and 3 for a range, then accepts.
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            dialog->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(file);
            dialog->findChild<QAbstractButton *>(choice)->click();
            const QList<QSpinBox *> range = dialog->findChildren<QSpinBox *>();
            if (choice == QLatin1String("printRange") && range.size() >= 2) {
                range.at(0)->setValue(2);
                range.at(1)->setValue(3);
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QVERIFY(form->Preview()->Print());
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // pdftotext ends every page with a form feed, so their count is the number of pages
        // printed.
        QCOMPARE(text.count(QLatin1Char('\f')), rows.size());
        QString missing;
        QVERIFY2(InOrder(text, rows, &missing), qPrintable(missing + "\n" + text));
        // Row 1 sits on page 1, which neither choice prints.
        QVERIFY2(!text.contains(QStringLiteral("IPv4-1")), qPrintable(text));
    }

    void pagesSearchAndDelete()
    {
        bind(4, 3);
        QVERIFY(finish(0));
        // The search asks for lower-case "ipv4-3" and still lands on page 3, where "IPv4-3" is.
        form->AskSearchText = [] { return QStringLiteral("ipv4-3"); };
        trigger("FindAction");
        QCOMPARE(label("PageNoLabel")->text(), QStringLiteral("Page 3 of 3"));
        trigger("PriorAction");
        // Deletes page 2; the old page 3 becomes the last of two and still holds "IPv4-3".
        trigger("DeletePageAction");
        QCOMPARE(label("PageNoLabel")->text(), QStringLiteral("Page 2 of 2"));
        QVERIFY(PageTexts(form->Preview()->Report(), 1).contains(QStringLiteral("IPv4-3")));
        form->AskSearchText = [] { return QStringLiteral("nowhere to be found"); };
        trigger("FindAction");
        QVERIFY(label("StatusLabel")->text().contains(QStringLiteral("not found")));
    }

    // Each report exported to PDF and read back: title, every row's values
    // in order, the page count and the last page's footer.
    void pdfExport_data()
    {
        QTest::addColumn<int>("key");
        for (int k = 1; k <= 6; ++k)
            QTest::addRow("report %d", k) << k;
    }
    void pdfExport()
    {
        QFETCH(int, key);
        const TSample s = bind(key, 3);
        const QString file = dir.filePath(QStringLiteral("report%1.pdf").arg(key));
        // Kind 5 writes PDF; a PDF, once written, is handed to the opener exactly once.
        QVERIFY(finish(5, file));
        QCOMPARE(opened, QStringList{file});
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QString missing;
        QVERIFY2(InOrder(text, QStringList{s.Title} + s.TitleBlock + s.Expected, &missing),
                 qPrintable(missing + "\n" + text));
        // One form feed per page: 3 for reports 1 and 4, which take a page per row, 1 for the
        // others.
        QCOMPARE(text.count(QLatin1Char('\f')), s.Pages);
        // Both %1 take the same value, so with 3 pages this reads "Page 3 of 3", the last page's
        // footer.
        const QString footer = key == 1 ? QStringLiteral("Page: %1 of %1") : QStringLiteral("Page %1 of %1");
        QVERIFY2(text.contains(footer.arg(s.Pages)), qPrintable(text));
        // The PDF's metadata must carry the report title, and report 2 is landscape (841.92 by
        // 595.2 points) while the others are portrait; the second check accepts pdfinfo's rounded
        // sizes.
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.contains(QStringLiteral("Title:") ) && info.contains(s.Title), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("Page size:      %1").arg(key == 2 ? "841.92 x 595.2" : "595.2 x 841.92"))
                || info.contains(key == 2 ? QStringLiteral("842 x 595") : QStringLiteral("595 x 842")));
    }

    void htmlExportParses()
    {
        const TSample s = bind(2, 3);
        const QString file = dir.filePath(QStringLiteral("report.html"));
        // Kind 6 writes HTML, read here as XML, so the file must also be well-formed.
        QVERIFY(finish(6, file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QString text;
        int pages = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isCharacters())
                text += xml.text().toString() + QLatin1Char('\n');
            if (xml.isStartElement() && xml.attributes().value(QStringLiteral("class")) == QLatin1String("page")) {
                ++pages;
                // Report 2 is landscape: 297 mm at 96 pixels per inch is 1122.5 px wide.
                QVERIFY(xml.attributes().value(QStringLiteral("style")).contains(QStringLiteral("width: 1122.5px")));
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(pages, 1);
        QString missing;
        QVERIFY2(InOrder(text, QStringList{s.Title} + s.Expected + QStringList{"Page 1 of 1"}, &missing),
                 qPrintable(missing));
        QCOMPARE(opened, QStringList{file});
    }

    void rtfExportReadsBack()
    {
        const TSample s = bind(3, 3);
        const QString file = dir.filePath(QStringLiteral("report.rtf"));
        // Kind 7 writes RTF; unrtf gives its plain text, leaving pictures out.
        QVERIFY(finish(7, file));
        const QString text = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), QStringLiteral("--nopict"), file});
        QString missing;
        QVERIFY2(InOrder(text, QStringList{s.Title} + s.TitleBlock + s.Expected + QStringList{"ISO 1799.2005 (E)", "Page 1 of 1"},
                         &missing),
                 qPrintable(missing + "\n" + text));
    }

    // "Data only" leaves title and footer out; without "Show progress" no
    // progress shows; text files are not opened.
    void textExportDataOnly()
    {
        // Report 6 with two rows; the form is shown and left to finish its first preparation
        // before anything is exported.
        const TSample s = bind(6, 2);
        form->findChild<QCheckBox *>(QStringLiteral("DataOnlyCheckBox"))->setChecked(true);
        form->findChild<QCheckBox *>(QStringLiteral("ShowProgressCheckBox"))->setChecked(false);
        form->show();
        QTRY_VERIFY(!form->Busy());
        const QString file = dir.filePath(QStringLiteral("report.txt"));
        // Zero value changes on the progress bar means no progress was shown during the export.
        QSignalSpy shown(form->findChild<QProgressBar *>(QStringLiteral("ProgressBar")), &QProgressBar::valueChanged);
        QVERIFY(finish(8, file));
        QCOMPARE(shown.count(), 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Data only: just the Results values, one per line, each ending in a newline:
        // "Results-1\nResults-2\n".
        QCOMPARE(QString::fromUtf8(f.readAll()), s.Expected.join('\n') + '\n');
        QVERIFY(opened.isEmpty());
    }

    // A finished export says in the status line where it wrote the file;
    // when the desktop cannot open it afterwards, where it is and why.
    void exportsTellWhereTheyWrote_data()
    {
        // Rows give the button to click, the file name, the reason the opener fails (empty: it
        // succeeds) and whether the opener is called.
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("openFailure");
        QTest::addColumn<bool>("opened");
        QTest::addRow("PDF") << QByteArray("PDFButton") << "told.pdf" << "" << true;
        QTest::addRow("PDF, no opener") << QByteArray("PDFButton") << "told.pdf" << "no opener here" << true;
        QTest::addRow("HTML, no opener") << QByteArray("HTMLButton") << "told.html" << "no opener here" << true;
        QTest::addRow("RTF") << QByteArray("RTFButton") << "told.rtf" << "" << true;
        // Kind 8, text, is never handed to the opener, whatever the opener would say.
        QTest::addRow("TXT, never opened") << QByteArray("TXTButton") << "told.txt" << "no opener here" << false;
    }
    void exportsTellWhereTheyWrote()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, name);
        QFETCH(QString, openFailure);
        QFETCH(bool, opened);
        bind(4, 2);
        form->show();
        QTRY_VERIFY(!form->Busy());
        chosen = dir.filePath(name);
        // Removes a file left by an earlier row, so the exists check below proves this click wrote
        // it.
        QFile::remove(chosen);
        openFails = openFailure;
        QSignalSpy done(form.get(), &TReportForm::Finished);
        auto *b = form->findChild<QAbstractButton *>(QLatin1String(button));
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(done.wait(30000));
        QVERIFY(done.first().at(0).toBool());
        QVERIFY(QFile::exists(chosen));
        // `this->opened` is the member list; the bare `opened` is the row's flag.
        QCOMPARE(this->opened, opened ? QStringList{chosen} : QStringList{});
        const QString status = label("StatusLabel")->text();
        if (opened && !openFailure.isEmpty())
            QCOMPARE(status, QStringLiteral("The report was written to %1 but could not be opened: no opener here").arg(chosen));
        else
            QCOMPARE(status, QStringLiteral("The report was written to %1").arg(chosen));
    }

    // No name from the file window, or the window closed while the export
    // runs: no file.
    void cancelledExportWritesNothing()
    {
        // 20000 rows keep the PDF export running long enough for the window to close mid-run.
        bind(2, 20000);
        QSignalSpy done(form.get(), &TReportForm::Finished);
        chosen.clear();
        // With `chosen` empty the file window counts as cancelled: nothing starts and the form is
        // not busy.
        form->ExportData(5);
        QVERIFY(!form->Busy());
        // A folder of its own, so any file this export leaves, hidden ones included, shows up in
        // it.
        QTemporaryDir own;
        const QString file = own.filePath(QStringLiteral("closed.pdf"));
        chosen = file;
        form->show();
        form->ExportData(5);
        QVERIFY(form->Busy());
        QVERIFY(form->findChild<QProgressBar *>(QStringLiteral("ProgressBar"))->isVisible()); // "Show progress"
        form->close();
        // Three seconds for any late write to land; neither a Finished nor a file may appear.
        QTest::qWait(3000);
        QCOMPARE(done.count(), 0);
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A failed export or preparation is shown; the window and what the
    // preview showed stay.
    void failuresAreShown()
    {
        bind(2, 3);
        form->show();
        // Report 2 fits one page, so a successful preview shows exactly one page before the
        // failing export.
        QTRY_COMPARE(form->Preview()->PageCount(), 1);
        QVERIFY(!finish(5, dir.filePath(QStringLiteral("missing-folder/report.pdf"))));
        QVERIFY2(label("StatusLabel")->text().contains(QStringLiteral("missing-folder")), qPrintable(label("StatusLabel")->text()));
        QVERIFY(form->isVisible());
        QCOMPARE(form->Preview()->PageCount(), 1);
        QVERIFY(opened.isEmpty());

        // Switching to key 3 without binding InterfaceDB and NetDB makes the refresh fail; the
        // status names the first unbound source and the preview keeps its one page.
        form->ReportKey = 3; // its tables are not bound
        QVERIFY(!finish(0));
        QVERIFY2(label("StatusLabel")->text().contains(QStringLiteral("\"InterfaceDB\" is not bound")), qPrintable(label("StatusLabel")->text()));
        QCOMPARE(form->Preview()->PageCount(), 1);
    }

    // The caller's load may finish after its action returned (a worker
    // reads the file): the report follows the table once it is replaced.
    void loadRunsTheCallersLoadThenRefreshes()
    {
        TSample s = bind(2, 1);
        TResultTable *t = s.Tables.value(QStringLiteral("TracertDB"));
        int saved = 0;
        // The load action replaces the table's rows only 200 ms after returning, so the report
        // must follow the table's replacement, not the action's return.
        form->SetCallerActions(
            2,
            [t] {
                // The timer is tied to `t`, so it does not fire once the table is gone.
                QTimer::singleShot(200, t, [t] {
                    // A row with only ResultAddress set, so no value from the sample's row 1 can
                    // remain.
                    TRecord row(t->FieldCount());
                    row[t->FieldIndex(QStringLiteral("ResultAddress"))] = QStringLiteral("loaded-hop");
                    t->Replace(t->FieldDefs(), {row});
                });
            },
            [&saved] { ++saved; });
        form->show();
        QTRY_COMPARE(form->Preview()->PageCount(), 1);
        trigger("LoadAction");
        QTRY_VERIFY(PageTexts(form->Preview()->Report(), 0).contains(QStringLiteral("loaded-hop")));
        // Replacing the rows drops the old ones, so the first sample row's value must be gone from
        // the page.
        QVERIFY(!PageTexts(form->Preview()->Report(), 0).contains(QStringLiteral("ResultAddress-1")));
        trigger("SaveAction");
        // The save action runs once per trigger.
        QCOMPARE(saved, 1);
    }
};

ORVIK_REGISTER_TEST(TestReportWindow)
#include "tst_reportwindow.moc"
