// The main window's charts: round-trip line and ping bars.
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

// The main window's trip-time line scrolls with the ping number. Its Y axis grows in round steps
// and is reset by Clear. Points that scroll off are trimmed in batches so the series stays small.
class TRoundTripChartImpl : public TRoundTripChart {
public:
    TRoundTripChartImpl()
    {
        QChart *trip = DarkChart(QStringLiteral("Result Trip Time [ms]"));
        m_series = new QLineSeries;
        m_series->setObjectName(QStringLiteral("ProcessSeries"));
        trip->addSeries(m_series);
        m_axisX = new QValueAxis;
        m_axisX->setObjectName(QStringLiteral("ProcessAxisX"));
        m_axisX->setTitleText(QStringLiteral("Ping No"));
        // The axes show integers only. The range starts at 0–100 on Y and is refitted by Add,
        // Replace and Clear.
        m_axisX->setRange(0, 60);
        m_axisX->setLabelFormat(QStringLiteral("%d"));
        m_axisY = new QValueAxis;
        m_axisY->setLabelFormat(QStringLiteral("%d"));
        m_axisY->setRange(0, 100);
        trip->addAxis(m_axisX, Qt::AlignBottom);
        trip->addAxis(m_axisY, Qt::AlignLeft);
        m_series->attachAxis(m_axisX);
        m_series->attachAxis(m_axisY);
        // Created after the series is on the chart and its axes, which the TChartMarks constructor
        // needs.
        m_marks = new TChartMarks(m_series);
        m_view = ChartView(trip, "ProcessGraph");
        m_view->setRenderHint(QPainter::Antialiasing);
        m_view->setMinimumHeight(180);
    }

    QWidget *View() override { return m_view; }

    void Add(QPointF point, double axisMin, double axisMax, const TChartMark &mark) override
    {
        m_series->append(point);
        m_marks->Add(point.x(), mark);
        m_axisX->setRange(axisMin, axisMax);
        // Grows the Y axis only: a quiet period after a spike keeps the spike's height until
        // Clear.
        FitAxisHeight(m_axisY, point.y());
        // Points that scrolled out of sight are dropped (a batch at a time:
        // each drop redraws the series): the chart lays out and draws every
        // point it holds on every ping, so it holds little more than it shows.
        constexpr double Batch = 64;
        // The test uses the oldest point, which is the smallest x as long as points arrive in
        // rising x.
        if (m_series->count() > 0 && m_series->at(0).x() < axisMin - Batch) {
            int gone = 0;
            // Drops only points left of axisMin − 1. For example, with axisMin = 200 and the
            // oldest point at 100, everything below 199 goes, and a point at 199 stays just off
            // the left edge.
            while (gone < m_series->count() && m_series->at(gone).x() < axisMin - 1)
                ++gone;
            if (gone > 0) {
                m_series->removePoints(0, gone);
                // Tips and loss dots are cut at the same bound as the points, so none point at
                // removed data.
                m_marks->DropBefore(axisMin - 1);
            }
        }
    }

    void Replace(const QList<QPointF> &points, double axisMin, double axisMax, const QList<double> &losses,
                 const TChartTip &tipAt) override
    {
        // Clear resets Y to 0–100 first. FitAxisHeight then only raises it, so an empty or low
        // list leaves 100, while a top of 430 gives 500.
        Clear(axisMin, axisMax);
        double top = 0;
        for (const QPointF &p : points)
            top = qMax(top, p.y());
        m_series->replace(points);
        // The marks come from the caller's loss list and tip function rather than from one Add per
        // point.
        m_marks->Replace(losses, tipAt);
        FitAxisHeight(m_axisY, top);
    }

    void Clear(double axisMin, double axisMax) override
    {
        m_series->clear();
        m_marks->Clear();
        m_axisX->setRange(axisMin, axisMax);
        m_axisY->setRange(0, 100);
    }

private:
    QChartView *m_view;
    QLineSeries *m_series;
    TChartMarks *m_marks;
    QValueAxis *m_axisX;
    QValueAxis *m_axisY;
};

class TPingBarChartImpl : public TPingBarChart {
public:
    TPingBarChartImpl()
    {
        QChart *bars = DarkChart(QStringLiteral("Result Trip Time [ms] "));
        m_series = new QBarSeries;
        m_series->setObjectName(QStringLiteral("PingChartSeries"));
        bars->addSeries(m_series);
        // One bar set; each bar is labelled with its ping's number.
        auto *barsX = new QBarCategoryAxis;
        barsX->setTitleText(QStringLiteral("Pings"));
        bars->addAxis(barsX, Qt::AlignBottom);
        m_series->attachAxis(barsX);
        m_axisY = new QValueAxis;
        m_axisY->setObjectName(QStringLiteral("PingChartAxisY"));
        m_axisY->setLabelFormat(QStringLiteral("%d"));
        // Ticks start at 0 every 2. FitBarAxis later replaces the interval as the bars grow.
        m_axisY->setTickType(QValueAxis::TicksDynamic);
        m_axisY->setTickAnchor(0);
        m_axisY->setTickInterval(2);
        m_axisY->setRange(0, 10);
        bars->addAxis(m_axisY, Qt::AlignLeft);
        m_series->attachAxis(m_axisY);
        m_view = ChartView(bars, "PingChart");
        m_view->setMinimumHeight(180);
    }

    QWidget *View() override { return m_view; }

    void Clear() override
    {
        m_series->clear();
        QChart *chart = m_view->chart();
        // A new category axis: the old one keeps showing its labels once its
        // categories are gone.
        if (QAbstractAxis *old = chart->axes(Qt::Horizontal).value(0)) {
            chart->removeAxis(old);
            delete old;
        }
        auto *categories = new QBarCategoryAxis;
        categories->setTitleText(QStringLiteral("Pings"));
        chart->addAxis(categories, Qt::AlignBottom);
        m_series->attachAxis(categories);
        // At a highest of 10, FitBarAxis picks step 2, so the axis reads 0 to 10 again.
        FitBarAxis(m_axisY, 10);
    }

    void AddBar(int value, const QString &label, const QColor &color) override
    {
        // The series is emptied by Clear, so the single bar set is made again with the first bar
        // after each clear.
        if (m_series->count() == 0)
            m_series->append(new QBarSet(QStringLiteral("Pings")));
        QBarSet *bars = m_series->barSets().constFirst();
        // The colour applies to the whole set, so every bar takes the colour of the latest call.
        bars->setColor(color);
        bars->append(value);
        // The label goes to the category axis that Clear installed. If the horizontal axis is not
        // a category axis, the bar is added without a label.
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(m_view->chart()->axes(Qt::Horizontal).value(0)))
            categories->append(label);
        double highest = 0;
        for (int i = 0; i < bars->count(); ++i)
            highest = std::max(highest, bars->at(i));
        // The axis fits every bar, not just the new one, with 10 % headroom and at least 10. A
        // highest of 37 gives 40.7, so steps of 10 and a top of 50.
        FitBarAxis(m_axisY, std::max(10.0, highest * 1.1));
    }

private:
    QChartView *m_view;
    QBarSeries *m_series;
    QValueAxis *m_axisY;
};

} // namespace

TRoundTripChart *MakeRoundTripChart() { return new TRoundTripChartImpl; }
TPingBarChart *MakePingBarChart() { return new TPingBarChartImpl; }
