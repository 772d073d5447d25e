// The network calculator's charts: a line per address and the three pings
// of the address being checked.
#include "charts/ChartParts.h"
#include "charts/Charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPalette>
#include <QScatterSeries>
#include <QValueAxis>

namespace {

// With this value, the first point of a coloured line and every tenth after it (indexes 0, 10, 20,
// …) get their value written on the chart.
constexpr int LabelEvery = 10;

// Two charts with their own light look, themed by ApplyPalette rather than by DarkChart. One is a
// multi-line graph of trip times per ping run; the other is three bars for the pings of the
// address being checked.
class TCalculatorChartsImpl : public TCalculatorCharts {
public:
    TCalculatorChartsImpl()
    {
        auto *graph = new QChart;
        graph->setTitle(QStringLiteral("Result Trip Time [ms]"));
        graph->legend()->hide();
        m_graphAxisX = ValueAxis();
        m_graphAxisX->setTitleText(QStringLiteral("Ping No"));
        m_graphAxisX->setRange(0, 60);
        m_graphAxisY = ValueAxis();
        m_graphAxisY->setRange(0, 10);
        graph->addAxis(m_graphAxisX, Qt::AlignBottom);
        graph->addAxis(m_graphAxisY, Qt::AlignLeft);
        m_graphView = ChartView(graph, "ProcessGraph");
        // The first line is always present, so AddPoint's clamped index always has a line to use.
        // It must come after m_graphView is set, since addLine adds the series to that view's
        // chart.
        addLine(nullptr);

        auto *bars = new QChart;
        bars->setTitle(QStringLiteral(" Result Trip Time [ms]"));
        bars->legend()->hide();
        auto *series = new QBarSeries;
        m_bars = new QBarSet(QStringLiteral("RTT"));
        *m_bars << 0 << 0 << 0;
        series->append(m_bars);
        bars->addSeries(series);
        auto *categories = new QBarCategoryAxis;
        categories->append({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        m_barAxisY = ValueAxis();
        m_barAxisY->setRange(0, 10);
        bars->addAxis(categories, Qt::AlignBottom);
        bars->addAxis(m_barAxisY, Qt::AlignLeft);
        series->attachAxis(categories);
        series->attachAxis(m_barAxisY);
        m_barView = ChartView(bars, "PingChart");
    }

    QWidget *GraphView() override { return m_graphView; }
    QWidget *BarView() override { return m_barView; }

    void ApplyPalette(const QPalette &palette) override
    {
        // Both charts take Base for their background and Text for titles and axis labels.
        for (QChartView *view : {m_graphView, m_barView}) {
            QChart *c = view->chart();
            c->setBackgroundBrush(palette.color(QPalette::Base));
            c->setTitleBrush(palette.color(QPalette::Text));
            for (QAbstractAxis *a : c->axes()) {
                a->setLabelsBrush(palette.color(QPalette::Text));
                a->setTitleBrush(palette.color(QPalette::Text));
            }
        }
    }

    void AddLine(const QColor &color) override { addLine(&color); }

    // The new point drives the X range, which the caller passes in so the view can scroll.
    void AddPoint(int line, QPointF point, double axisMin, double axisMax, const TChartMark &mark) override
    {
        const int i = qBound(0, line, int(m_lines.size()) - 1);
        QLineSeries *series = m_lines.at(i);
        series->append(point);
        m_marks.at(i)->Add(point.x(), mark);
        // count() − 1 is the new point's index, so the label goes on indexes 0, 10, 20…. The first
        // line has no label series and is skipped.
        if (QScatterSeries *labels = m_labels.at(i); labels && (series->count() - 1) % LabelEvery == 0)
            labels->append(point);
        m_graphAxisX->setRange(axisMin, axisMax);
        // The Y axis grows to 1.2 × the new point, so 15 on a 0–10 axis makes it 0–18. It never
        // shrinks here, and ClearGraph resets only the X range.
        if (point.y() > m_graphAxisY->max())
            m_graphAxisY->setMax(point.y() * 1.2);
    }

    void ClearGraph() override
    {
        for (QLineSeries *line : std::as_const(m_lines))
            line->clear();
        for (TChartMarks *marks : std::as_const(m_marks))
            marks->Clear();
        for (QScatterSeries *labels : std::as_const(m_labels))
            if (labels)
                labels->clear();
        m_graphAxisX->setRange(0, 60);
    }

    // The bars drop to zero, but their axis keeps its last top.
    void ClearBars() override
    {
        for (int i = 0; i < 3; ++i)
            m_bars->replace(i, 0);
    }

    void SetBar(int index, int value) override
    {
        m_bars->replace(index, value);
        // The axis fits the bar just set, at least 0 to 10. A value of 20 gives 24; anything up to
        // about 8.3 keeps 10.
        m_barAxisY->setMax(qMax(10.0, value * 1.2));
    }

private:
    // The first line keeps the chart's own colour; later ones (a ping run
    // each) are drawn in their run's colour with small diamond points, and
    // every LabelEvery-th point from the first has its value written on it
    // in that colour.
    void addLine(const QColor *color)
    {
        auto *line = new QLineSeries;
        // Named by the count before appending: "Series0", "Series1", …. TChartMarks and
        // PointLabels build their own names from this one.
        line->setObjectName(QStringLiteral("Series%1").arg(m_lines.size()));
        m_graphView->chart()->addSeries(line);
        line->attachAxis(m_graphAxisX);
        line->attachAxis(m_graphAxisY);
        QScatterSeries *labels = nullptr;
        if (color) {
            line->setColor(*color);
            line->setPointsVisible(true);
            line->setMarkerSize(2);
            line->setLightMarker(DiamondMarker(2, *color));
            labels = PointLabels(line, *color);
        }
        m_lines << line;
        // A marks object is added for every line and a label slot for every line. This keeps
        // m_lines, m_marks and m_labels at the same index for the same line.
        m_marks << new TChartMarks(line);
        m_labels << labels;
    }

    QChartView *m_graphView;
    QChartView *m_barView;
    QValueAxis *m_graphAxisX;
    QValueAxis *m_graphAxisY;
    QList<QLineSeries *> m_lines;
    QList<TChartMarks *> m_marks;
    QList<QScatterSeries *> m_labels; // nullptr for the first line
    QBarSet *m_bars;
    QValueAxis *m_barAxisY;
};

} // namespace

TCalculatorCharts *MakeCalculatorCharts() { return new TCalculatorChartsImpl; }
