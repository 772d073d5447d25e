// The trace window's charts: a hop's three pings as bars, and the hops'
// average times as a line with loss marks.
#include "charts/ChartParts.h"
#include "charts/Charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

namespace {

const QColor SeriesColor(230, 138, 0);

// Three fixed bars for one hop's pings, and a line of averages, one point per hop. A loss mark or
// tooltip can be attached to the line's latest point.
class TTraceChartsImpl : public TTraceCharts {
public:
    TTraceChartsImpl()
    {
        QChart *bars = DarkChart(QStringLiteral("Trip Time [ms]"));
        auto *barSeries = new QBarSeries;
        m_bars = new QBarSet(QStringLiteral("Trip Time [ms]"));
        m_bars->setColor(SeriesColor);
        m_bars->append({0, 0, 0});
        barSeries->append(m_bars);
        // Each bar shows its value, to up to six significant digits.
        barSeries->setLabelsVisible(true);
        barSeries->setLabelsFormat(QStringLiteral("@value"));
        barSeries->setLabelsPrecision(6);
        bars->addSeries(barSeries);
        auto *barsX = new QBarCategoryAxis;
        barsX->append({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        bars->addAxis(barsX, Qt::AlignBottom);
        barSeries->attachAxis(barsX);
        m_barAxisY = ValueAxis();
        FitBarAxis(m_barAxisY, 10);
        bars->addAxis(m_barAxisY, Qt::AlignLeft);
        barSeries->attachAxis(m_barAxisY);
        m_barView = ChartView(bars, "PingChart");
        m_barView->setMinimumSize(200, 200);

        QChart *trip = DarkChart(QStringLiteral("Averange Trip Time [ms]"));
        m_line = new QLineSeries;
        m_line->setColor(SeriesColor);
        m_line->setMarkerSize(9);
        // A 9-pixel diamond on each average point, in the line's colour.
        m_line->setLightMarker(DiamondMarker(9, SeriesColor));
        trip->addSeries(m_line);
        QValueAxis *tripX = ValueAxis();
        tripX->setTitleText(QStringLiteral("Averange Ping No"));
        tripX->setRange(0, 60);
        // Labelled every 10, a grid line at every step of 1.
        tripX->setTickCount(7);
        tripX->setMinorTickCount(9);
        trip->addAxis(tripX, Qt::AlignBottom);
        m_line->attachAxis(tripX);
        m_lineAxisY = ValueAxis();
        m_lineAxisY->setRange(0, 10);
        trip->addAxis(m_lineAxisY, Qt::AlignLeft);
        m_line->attachAxis(m_lineAxisY);
        m_marks = new TChartMarks(m_line);
        m_lineView = ChartView(trip, "ProcessGraph");
        m_lineView->setRenderHint(QPainter::Antialiasing);
        m_lineView->setMinimumSize(300, 200);
    }

    QWidget *BarView() override { return m_barView; }
    QWidget *LineView() override { return m_lineView; }

    // The bar axis is refitted to the highest of the three bars, so lowering a bar can also shrink
    // it.
    void SetBar(int index, double value) override
    {
        m_bars->replace(index, value);
        fitBars();
    }

    // Only the Y axis grows; the X axis stays at 0–60 and does not scroll.
    void AddAverage(double x, double y) override
    {
        m_line->append(x, y);
        FitAxisHeight(m_lineAxisY, y);
    }

    void MarkLast(const TChartMark &mark) override
    {
        // The mark is tied to the x of the latest point; with no points it is dropped.
        if (m_line->count() > 0)
            m_marks->Add(m_line->at(m_line->count() - 1).x(), mark);
    }

    void Clear() override
    {
        for (int i = 0; i < 3; ++i)
            m_bars->replace(i, 0);
        // With all bars at zero, the fit gives the 0–10 default.
        fitBars();
        m_line->clear();
        m_marks->Clear();
        // The X axis was never changed, so only Y needs resetting.
        m_lineAxisY->setRange(0, 10);
    }

private:
    // The bars' axis fits the highest bar, at least 0 to 10.
    void fitBars() { FitBarAxis(m_barAxisY, std::max({10.0, m_bars->at(0), m_bars->at(1), m_bars->at(2)})); }

    QChartView *m_barView;
    QChartView *m_lineView;
    QBarSet *m_bars;
    QValueAxis *m_barAxisY;
    QLineSeries *m_line;
    TChartMarks *m_marks;
    QValueAxis *m_lineAxisY;
};

} // namespace

TTraceCharts *MakeTraceCharts() { return new TTraceChartsImpl; }
