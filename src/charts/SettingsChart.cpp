// The settings window's preview of the round-trip line.
#include "charts/ChartParts.h"
#include "charts/Charts.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPalette>
#include <QValueAxis>

namespace {

// A fixed preview line whose colour and palette follow the settings being edited.
class TSettingsChartImpl : public TSettingsChart {
public:
    TSettingsChartImpl()
    {
        auto *chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundRoundness(0);
        chart->setMargins(QMargins(2, 2, 2, 2));
        // The series and axes take the chart as their parent, so they go with the chart.
        m_line = new QLineSeries(chart);
        m_line->setObjectName(QStringLiteral("ProcessSeries"));
        chart->addSeries(m_line);
        auto *axisX = new QValueAxis(chart);
        axisX->setRange(0, 60);
        // Seven ticks on 0–60 and five on 0–40 put a label every 10.
        axisX->setTickCount(7);
        axisX->setLabelFormat(QStringLiteral("%d"));
        auto *axisY = new QValueAxis(chart);
        axisY->setRange(0, 40);
        axisY->setTickCount(5);
        axisY->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        m_line->attachAxis(axisX);
        m_line->attachAxis(axisY);
        m_view = ChartView(chart, "ProcessGraph");
        m_view->setRenderHint(QPainter::Antialiasing);
    }

    QWidget *View() override { return m_view; }

    // The points replace the line as given; the axes stay at 0–60 and 0–40 and are not refitted.
    void SetPoints(const QList<QPointF> &points) override { m_line->replace(points); }

    // The pen width is fixed at 2; only the colour follows the setting.
    void SetGraphColor(const QColor &color) override { m_line->setPen(QPen(color, 2)); }

    void ApplyPalette(const QPalette &palette) override
    {
        QChart *chart = m_view->chart();
        chart->setBackgroundBrush(palette.color(QPalette::Base));
        // The plot takes Base with a Mid frame, while the view around it takes Window. The chart
        // sits as a panel on the window colour.
        chart->setBackgroundPen(QPen(palette.color(QPalette::Mid)));
        for (QAbstractAxis *axis : chart->axes()) {
            axis->setLabelsBrush(palette.color(QPalette::Text));
            axis->setLinePenColor(palette.color(QPalette::Mid));
            axis->setGridLineColor(palette.color(QPalette::Mid));
        }
        m_view->setBackgroundBrush(palette.color(QPalette::Window));
    }

private:
    QChartView *m_view;
    QLineSeries *m_line;
};

} // namespace

TSettingsChart *MakeSettingsChart() { return new TSettingsChartImpl; }
