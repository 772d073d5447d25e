#pragma once
// Pieces the chart module's charts share.
#include <QColor>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

#include "support/ChartMark.h"

class QChart;
class QChartView;
class QScatterSeries;
class QValueAxis;
class QXYSeries;

// A chart in the dark scheme, without legend.
QChart *DarkChart(const QString &title);

// A view of chart named objectName (tests and the windows' look find it by
// that name).
QChartView *ChartView(QChart *chart, const char *objectName);

// A diamond of size pixels in color, the point mark of the line charts.
QImage DiamondMarker(int size, const QColor &color);

// A value axis whose tick labels carry the decimals they need ("2.5", "10").
QValueAxis *ValueAxis();

// The values of a line's points written on it in color: a series of the
// chosen points alone, without marks of its own, on the line's chart and
// axes (attach the line to its axes first). Named after the line with
// "Labels" added; the caller appends the points to label.
QScatterSeries *PointLabels(QXYSeries *line, const QColor &color);

// Grows a value axis so that y fits, with room above it, in round steps;
// never shrinks it.
void FitAxisHeight(QValueAxis *axis, double y);

// A bar chart's value axis from 0 to a round top above highest, with
// whole-number ticks at a round step (1, 2, 5, 10, 20, 50, ...: the first
// that needs at most six ticks). The axis places its ticks dynamically.
void FitBarAxis(QValueAxis *axis, double highest);

// Marks on a line chart of pings: a red dot on the bottom axis for each lost
// ping, and a tooltip with the ping's text when the pointer rests on the line
// or a mark near one of its points. Named after its line with "Marks" added.
class TChartMarks : public QObject {
    Q_OBJECT
public:
    // Adds the mark series to the chart of line, on line's axes.
    explicit TChartMarks(QXYSeries *line);

    void Add(double x, const TChartMark &mark);
    // Loss marks at each x of losses, added at once; tooltips left of any
    // point added later come from tipAt.
    void Replace(const QList<double> &losses, const std::function<QString(double)> &tipAt);
    // Drops the marks left of x.
    void DropBefore(double x);
    void Clear();
    // The tooltip of the point nearest x; empty when there is none.
    Q_INVOKABLE QString TipAt(double x) const;

private:
    void hovered(const QPointF &point, bool state);

    QScatterSeries *m_loss;
    QMap<double, QString> m_tips;
    std::function<QString(double)> m_tipAt;
};
