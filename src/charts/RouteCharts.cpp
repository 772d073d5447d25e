// The route monitor's charts: per-hop averages as bars with the loss as a
// line on a second axis, and the selected hop's times with loss marks.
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

// Shared by the hop bars and the selected hop's time line, so both read as the same measure.
const QColor AverageColor(230, 138, 0);
const QColor LossColor(220, 40, 40);

class TRouteChartsImpl : public TRouteCharts {
public:
    TRouteChartsImpl()
    {
        QChart *hops = DarkChart(QStringLiteral("Average Trip Time [ms] and Loss [%] per Hop"));
        auto *bars = new QBarSeries;
        m_averages = new QBarSet(QStringLiteral("Average [ms]"));
        m_averages->setColor(AverageColor);
        bars->append(m_averages);
        hops->addSeries(bars);
        m_hopAxis = new QBarCategoryAxis;
        m_hopAxis->setTitleText(QStringLiteral("Hop"));
        hops->addAxis(m_hopAxis, Qt::AlignBottom);
        bars->attachAxis(m_hopAxis);
        m_averageAxis = ValueAxis();
        FitBarAxis(m_averageAxis, 10);
        hops->addAxis(m_averageAxis, Qt::AlignLeft);
        bars->attachAxis(m_averageAxis);
        // The loss line shares the hop category axis, so its point at x = i sits over bar i. Its
        // own right-hand axis is fixed at 0–100 %.
        m_loss = new QLineSeries;
        m_loss->setName(QStringLiteral("Loss [%]"));
        m_loss->setColor(LossColor);
        m_loss->setPointsVisible(true);
        hops->addSeries(m_loss);
        m_loss->attachAxis(m_hopAxis);
        QValueAxis *lossAxis = ValueAxis();
        lossAxis->setRange(0, 100);
        lossAxis->setTitleText(QStringLiteral("Loss [%]"));
        hops->addAxis(lossAxis, Qt::AlignRight);
        m_loss->attachAxis(lossAxis);
        m_hopView = ChartView(hops, "RouteHopChart");
        m_hopView->setMinimumSize(300, 200);

        m_timeline = DarkChart(QStringLiteral("Trip Time [ms]"));
        m_times = new QLineSeries;
        m_times->setColor(AverageColor);
        m_timeline->addSeries(m_times);
        m_cycleAxis = ValueAxis();
        m_cycleAxis->setTitleText(QStringLiteral("Cycle"));
        m_cycleAxis->setRange(0, 60);
        m_timeline->addAxis(m_cycleAxis, Qt::AlignBottom);
        m_times->attachAxis(m_cycleAxis);
        m_timeAxis = ValueAxis();
        m_timeAxis->setRange(0, 10);
        m_timeline->addAxis(m_timeAxis, Qt::AlignLeft);
        m_times->attachAxis(m_timeAxis);
        // Loss marks and tooltips go on the time line. It must already be on its chart and axes
        // when this is built.
        m_marks = new TChartMarks(m_times);
        m_timelineView = ChartView(m_timeline, "RouteTimelineChart");
        m_timelineView->setRenderHint(QPainter::Antialiasing);
        m_timelineView->setMinimumSize(300, 200);
    }

    QWidget *HopView() override { return m_hopView; }
    QWidget *TimelineView() override { return m_timelineView; }

    void SetHops(const QList<double> &averages, const QList<double> &losses) override
    {
        QStringList names;
        QList<QPointF> loss;
        // Hop names run from 1, while loss points run from x = 0 to match category positions. A
        // hop with no entry in losses gets 0.
        for (int i = 0; i < averages.size(); ++i) {
            names << QString::number(i + 1);
            loss << QPointF(i, losses.value(i));
        }
        // The categories are rebuilt only when the hop count changes, so equal lists leave the
        // axis as it is.
        if (m_hopAxis->categories() != names) {
            m_hopAxis->clear();
            m_hopAxis->append(names);
        }
        // The whole bar set is emptied and refilled, so it always holds exactly the given
        // averages.
        m_averages->remove(0, m_averages->count());
        m_averages->append(averages);
        m_loss->replace(loss);
        // At least 10; with no hops the axis goes back to 0–10.
        FitBarAxis(m_averageAxis, std::max(10.0, averages.isEmpty() ? 0.0 : *std::max_element(averages.begin(), averages.end())));
    }

    void SetTimeline(int hop, const QList<QPointF> &points) override
    {
        m_timeline->setTitle(QStringLiteral("Trip Time [ms] of Hop %1").arg(hop));
        QList<QPointF> answered;
        m_marks->Clear();
        double highest = 10;
        for (const QPointF &p : points) {
            // A negative y stands for a cycle with no answer. It is kept off the line and instead
            // gets a mark at its x with the text "Query interval exceeded.".
            if (p.y() < 0) {
                m_marks->Add(p.x(), ChartMarkOf(QString::number(int(p.x())), QString(), QString(), QString(), 11010,
                                                 QStringLiteral("Query interval exceeded."), 0));
                continue;
            }
            answered << p;
            highest = std::max(highest, p.y());
        }
        m_times->replace(answered);
        // The X axis shows the last 60 cycles. A last x of 100 gives 40–100, and anything up to 60
        // gives 0–60.
        const double last = points.isEmpty() ? 0 : points.last().x();
        m_cycleAxis->setRange(std::max(0.0, last - 60), std::max(60.0, last));
        // highest starts at 10, so Y is at least 0–12. A highest answered time of 50 gives 0–60.
        m_timeAxis->setRange(0, highest * 1.2);
    }

    void Clear() override
    {
        // Empty lists clear the categories, bars and loss line, and refit the bar axis to 0–10.
        SetHops({}, {});
        m_times->clear();
        m_marks->Clear();
        m_cycleAxis->setRange(0, 60);
        m_timeAxis->setRange(0, 10);
    }

private:
    QChartView *m_hopView;
    QChartView *m_timelineView;
    QBarSet *m_averages;
    QBarCategoryAxis *m_hopAxis;
    QValueAxis *m_averageAxis;
    QLineSeries *m_loss;
    QChart *m_timeline;
    QLineSeries *m_times;
    QValueAxis *m_cycleAxis;
    QValueAxis *m_timeAxis;
    TChartMarks *m_marks;
};

} // namespace

TRouteCharts *MakeRouteCharts() { return new TRouteChartsImpl; }
