// Preparing reports without a window: empty tables, blocks per row, text
// that runs over pages, failures, plain-text export and search.
#include "MultiTest.h"
#include "ReportSamples.h"

#include "report/ReportPainter.h"
#include "report/ReportTextExport.h"

#include <QImage>
#include <QPainter>

#include <QRegularExpression>
#include <QTest>

using namespace ReportTest;

namespace {

// Collects pointers to the page's items of one band, in page order; they point into the report
// passed in, so they are read only while that report is alive and unchanged.
QList<const TPreparedItem *> items(const TPreparedReport &r, int page, TBandKind band)
{
    QList<const TPreparedItem *> out;
    for (const TPreparedItem &i : r.Pages.at(page).Items)
        if (i.Band == band)
            out << &i;
    return out;
}

// The footer's page text: report 1 writes it with a colon ("Page: 2 of 3"), every other key
// without ("Page 2 of 3").
QString footerPage(int key, int page, int pages)
{
    return (key == 1 ? QStringLiteral("Page: %1 of %2") : QStringLiteral("Page %1 of %2")).arg(page).arg(pages);
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    // One row per report key, 1 to 6.
    void emptyTableGivesTitleAndFooterOnly_data()
    {
        QTest::addColumn<int>("key");
        for (int k = 1; k <= 6; ++k)
            QTest::addRow("report %d", k) << k;
    }
    void emptyTableGivesTitleAndFooterOnly()
    {
        // With zero master rows each report must still give exactly one page holding its title,
        // "For official use", the footer "Page 1 of 1" and its standard line, but no data or
        // column-heading items.
        QFETCH(int, key);
        QObject owner;
        // Rows 0 makes every sample table empty while keeping its fields, so the template still
        // finds what it binds to.
        const TSample s = Sample(key, &owner, 0);
        const TPrepareResult p = PrepareReport(ReportTemplate(key), s.Sources());
        QVERIFY2(p.Ok, qPrintable(p.Error));
        QCOMPARE(p.Report.Pages.size(), 1);
        QVERIFY(items(p.Report, 0, TBandKind::MasterData).isEmpty());
        QVERIFY(items(p.Report, 0, TBandKind::PageHeader).isEmpty()); // no column headings without rows
        const QStringList texts = PageTexts(p.Report, 0);
        QVERIFY(texts.contains(s.Title));
        QVERIFY(texts.contains(QStringLiteral("For official use")));
        QVERIFY2(texts.contains(footerPage(key, 1, 1)), qPrintable(texts.join('|')));
        // Key 1 prints a different standard line from keys 2 to 6.
        QVERIFY(texts.contains(key == 1 ? QStringLiteral("ISO/IEC 17799:2005 (E)") : QStringLiteral("ISO 1799.2005 (E)")));
    }

    void calculatorBlocksStartWithRowNumber()
    {
        // Report 4 gives each row a page of its own: 3 rows, 3 pages, and the first master-data
        // item of each block is the row number in 24 px bold, so page 2 starts with "2" and its
        // footer reads "Page 2 of 3".
        QObject owner;
        const TSample s = Sample(4, &owner, 3);
        const TPrepareResult p = PrepareReport(ReportTemplate(4), s.Sources());
        QVERIFY2(p.Ok, qPrintable(p.Error));
        QCOMPARE(p.Report.Pages.size(), 3);
        int blocks = 0;
        for (int page = 0; page < 3; ++page) {
            const auto rows = items(p.Report, page, TBandKind::MasterData);
            // A page without master-data items is skipped; the count after the loop still demands
            // three blocks.
            if (rows.isEmpty())
                continue;
            ++blocks;
            QCOMPARE(rows.first()->Text(), QString::number(blocks));
            QCOMPARE(rows.first()->Font.SizePx, 24.0);
            QVERIFY(rows.first()->Font.Bold);
            QVERIFY(PageTexts(p.Report, page).contains(footerPage(4, page + 1, 3)));
        }
        QCOMPARE(blocks, 3);
    }

    // A text longer than a page goes on over the next pages, line for line,
    // never into the footer; page variables come from the template only.
    void stretchingTextRunsOverPages()
    {
        QObject owner;
        QStringList long_;
        for (int i = 1; i <= 150; ++i)
            long_ << QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0'));
        // The second row holds the page-variable names and a \x01 control character; the expected
        // result keeps the names as written and drops \x01, leaving two spaces between "#]" and
        // "as".
        const QString literal = QStringLiteral("keep [Page#] of [TotalPages#] \x01 as written");
        // Only Results is overridden; No, Command and CmdDate keep the defaults SampleTable gives.
        TResultTable *t = SampleTable("CmdDataSet", DosFields(), 2, &owner, [&](int row, const QString &f) {
            if (f != QLatin1String("Results"))
                return QVariant();
            return QVariant(row == 1 ? long_.join('\n').toUtf8() : literal.toUtf8());
        });
        const TPrepareResult p = PrepareReport(ReportTemplate(5), {{QStringLiteral("DOSDataset"), TReportSource::Of(*t)}});
        QVERIFY2(p.Ok, qPrintable(p.Error));
        const int pages = int(p.Report.Pages.size());
        // 150 lines cannot fit on two pages, so fewer than three pages means the text was cut.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QStringList printed;
        for (int page = 0; page < pages; ++page) {
            // Starts far below any page, so a page without footer items sets no limit on its data
            // items.
            double footerTop = 1e9;
            for (const TPreparedItem *f : items(p.Report, page, TBandKind::PageFooter))
                footerTop = qMin(footerTop, f->Rect.top());
            for (const TPreparedItem *i : items(p.Report, page, TBandKind::MasterData)) {
                printed << i->Lines;
                // The 0.01 lets a data item end exactly on the footer's top edge despite rounding.
                QVERIFY(i->Rect.bottom() <= footerTop + 0.01);
            }
            QVERIFY(PageTexts(p.Report, page).contains(footerPage(5, page + 1, pages)));
        }
        // Lines gathered from every page must join into the first row's 150 lines followed by the
        // second row's text, with nothing lost or repeated at the page breaks.
        QCOMPARE(printed, long_ + QStringList{QStringLiteral("keep [Page#] of [TotalPages#]  as written")});
    }

    // The route monitor's report: a chart with a bar per hop at its average
    // and a loss mark, then a line per hop; the chart is drawn in its
    // colours on the page.
    void routeMonitorChartAndHops()
    {
        QObject owner;
        TFieldDefs fields;
        // Every route-monitor field is a string of up to 1024 characters, so hop numbers, loss and
        // averages arrive as text and the chart must read them as numbers.
        for (const char *name : {"Hop", "Address", "Name", "Loss", "Sent", "Received", "Last", "Avg", "Best", "Worst",
                                 "StDev", "Jitter"})
            fields << TFieldDef{QLatin1String(name), TFieldType::String, 1024};
        const QStringList address{"198.51.100.2", "198.51.100.18", "203.0.113.80"};
        const QStringList loss{"0.0", "20.0", "25.0"}, avg{"1.500", "3.250", "4.000"};
        // Hop, Address, Loss and Avg get the values above; Name, Sent, Received and the rest keep
        // SampleTable's "<Field>-<row>" defaults.
        TResultTable *hops = SampleTable(QStringLiteral("RouteMonitorDB"), fields, 3, &owner, [&](int row, const QString &f) {
            if (f == QLatin1String("Hop"))
                return QVariant(QByteArray::number(row));
            if (f == QLatin1String("Address"))
                return QVariant(address.at(row - 1).toUtf8());
            if (f == QLatin1String("Loss"))
                return QVariant(loss.at(row - 1).toUtf8());
            if (f == QLatin1String("Avg"))
                return QVariant(avg.at(row - 1).toUtf8());
            return QVariant();
        });
        // Key 7 is the route monitor report, which reads its hops from RouteMonitorDB.
        const TPrepareResult p = PrepareReport(ReportTemplate(7), {{QStringLiteral("RouteMonitorDB"), TReportSource::Of(*hops)}});
        QVERIFY2(p.Ok, qPrintable(p.Error));
        QCOMPARE(p.Report.Pages.size(), 1);
        const TPreparedItem *chart = nullptr;
        for (const TPreparedItem &i : p.Report.Pages.at(0).Items)
            if (i.Kind == TReportObjectKind::Chart)
                chart = &i;
        QVERIFY(chart);
        QCOMPARE(chart->Bars.size(), 3);
        // Bar i takes its label from Hop, its value from Avg and its mark from Loss: the second
        // hop gives a bar "2" of height 3.25 with a mark at 20.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(chart->Bars.at(i).Label, QString::number(i + 1));
            QCOMPARE(chart->Bars.at(i).Value, avg.at(i).toDouble());
            QCOMPARE(chart->Bars.at(i).Mark, loss.at(i).toDouble());
        }
        const QStringList texts = PageTexts(p.Report, 0);
        QVERIFY(texts.contains(QStringLiteral("ROUTE MONITOR RESULTS")));
        QString missing;
        // The column headings "Loss %" and "Jitter" must come before the hop lines, and each hop's
        // values in field order.
        QVERIFY2(InOrder(texts.join(QLatin1Char('\n')), {"Loss %", "Jitter", "1", "198.51.100.2", "0.0", "1.500", "2",
                                                            "198.51.100.18", "20.0", "3.250", "203.0.113.80", "25.0"},
                         &missing),
                 qPrintable(missing));

        // An A4 landscape page, 297 by 210 report units, at four pixels per unit: 1188 by 840
        // pixels.
        QImage page(297 * 4, 210 * 4, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(4, 4);
        PaintReportPage(painter, p.Report, 0);
        painter.end();
        // Only pixels of exactly the bar colour or the mark colour count; blended edges do not, so
        // the thresholds bound the solid areas from below.
        int bar = 0, mark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb c = page.pixel(x, y);
                bar += c == qRgb(90, 130, 190);
                mark += c == qRgb(200, 40, 40);
            }
        QVERIFY2(bar > 1000 && mark > 50, qPrintable(QStringLiteral("%1 bar, %2 mark pixels").arg(bar).arg(mark)));
    }

    void preparingFailsWithTheReason_data()
    {
        // Each row gives the key, which sources to bind and a word the error text must contain.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("bind");   // data sources bound
        QTest::addColumn<QString>("reason"); // in the error
        // Report 3 reads InterfaceDB and NetDB; with only InterfaceDB bound the error must name
        // NetDB.
        QTest::addRow("source not bound") << 3 << "InterfaceDB" << "NetDB";
        // DOSDataset is bound with its first two fields only, No and Command, so the template's
        // Results field is absent.
        QTest::addRow("field missing") << 5 << "DOSDataset-without-Results" << "Results";
        // Key 9 has no template, so no source is needed for the failure.
        QTest::addRow("no such report") << 9 << "" << "no report";
        QTest::addRow("chart's source not bound") << 7 << "" << "RouteMonitorDB";
    }
    void preparingFailsWithTheReason()
    {
        QFETCH(int, key);
        QFETCH(QString, bind);
        QFETCH(QString, reason);
        QObject owner;
        TReportSources sources;
        // The other rows bind nothing at all.
        if (bind == QLatin1String("InterfaceDB"))
            sources.insert(bind, TReportSource::Of(*SampleTable("i", TPingDataModule::InterfaceFields(), 1, &owner)));
        if (bind.startsWith(QLatin1String("DOSDataset")))
            sources.insert(QStringLiteral("DOSDataset"),
                           TReportSource::Of(*SampleTable("c", DosFields().mid(0, 2), 1, &owner)));
        const TPrepareResult p = PrepareReport(ReportTemplate(key), sources);
        QVERIFY(!p.Ok);
        QVERIFY2(p.Error.contains(reason), qPrintable(p.Error));
    }

    // Plain text: every row's values in order, no frame characters, no
    // empty lines; "data only" leaves out title and footer.
    void plainText_data()
    {
        // One row per report key, 1 to 6.
        QTest::addColumn<int>("key");
        for (int k = 1; k <= 6; ++k)
            QTest::addRow("report %d", k) << k;
    }
    void plainText()
    {
        QFETCH(int, key);
        QObject owner;
        const TSample s = Sample(key, &owner, 3);
        const TPrepareResult p = PrepareReport(ReportTemplate(key), s.Sources());
        QVERIFY(p.Ok);
        // False asks for the full text: title, title block, rows and footer.
        const QString text = QString::fromUtf8(ReportToText(p.Report, false));
        QString missing;
        QVERIFY2(InOrder(text, QStringList{s.Title} + s.TitleBlock + s.Expected, &missing), qPrintable(missing + "\n" + text));
        // Rejects ASCII frame characters "|" and "+", the box-drawing range U+2500 to U+257F and
        // any double dash.
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[|+\\x{2500}-\\x{257F}]|--"))));
        QVERIFY(!text.contains(QStringLiteral("\n\n")));
        const QString data = QString::fromUtf8(ReportToText(p.Report, true));
        QVERIFY(!data.contains(s.Title));
        for (const QString &t : s.TitleBlock)
            QVERIFY(!data.contains(t));
        // With 3 rows the footer would end "of 3" for keys 1 and 4 and "of 1" for the rest;
        // data-only text must hold neither.
        QVERIFY(!data.contains(QStringLiteral("of %1").arg(s.Pages)));
        QVERIFY2(InOrder(data, s.Expected, &missing), qPrintable(missing));
    }

    void findGoesOnAndWrapsRound()
    {
        QObject owner;
        const TSample s = Sample(2, &owner, 3);
        const TPreparedReport r = PrepareReport(ReportTemplate(2), s.Sources()).Report;
        // The lower-case pattern must still find "ResultIPv4-1", so the search ignores case.
        TReportMatch m = FindInReport(r, QStringLiteral("resultipv4-"));
        QStringList found;
        // Four steps over three matches: the fourth must come back to the first; the loop stops
        // early once a search finds nothing.
        for (int i = 0; i < 4 && m.Valid(); ++i) {
            found << r.Pages[m.Page].Items[m.Item].Text();
            // Passing the last match makes the search go on after it rather than start again from
            // the top.
            m = FindInReport(r, QStringLiteral("resultipv4-"), m);
        }
        QCOMPARE(found, (QStringList{"ResultIPv4-1", "ResultIPv4-2", "ResultIPv4-3", "ResultIPv4-1"}));
        QVERIFY(!FindInReport(r, QStringLiteral("not in the report")).Valid());
    }
};

ORVIK_REGISTER_TEST(TestReportEngine)
#include "tst_reportengine.moc"
