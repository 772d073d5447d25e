#pragma once
// The program's charts are drawn by a module loaded the first time a chart is
// made (src/charts, orvik-charts.so): the chart library and the OpenGL
// libraries it needs are a large share of the program's start-up otherwise.
// Each window talks to its charts through one of the classes below and never
// sees a chart type. The base classes draw nothing and show a notice in their
// views; they stand in when the module cannot be loaded, so the windows work
// without charts. Views are made without a parent: the window puts them in a
// layout, which owns them; the chart object itself is the window's.
#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>

#include "support/ChartMark.h"

class QPalette;

// A notice in place of a chart that could not be made (why is logged once,
// when the module fails to load).
inline QWidget *ChartUnavailableView()
{
    auto *notice = new QLabel(QStringLiteral("Charts are not available: the chart module could not be loaded."));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    return notice;
}

// The tooltip of the ping nearest x, asked for when the pointer rests there.
using TChartTip = std::function<QString(double x)>;

// The main window's round-trip chart: one line of pings on a scrolling axis,
// with loss marks and tooltips.
class TRoundTripChart {
public:
    virtual ~TRoundTripChart() = default;
    virtual QWidget *View() { return ChartUnavailableView(); }
    virtual void Add(QPointF /*point*/, double /*axisMin*/, double /*axisMax*/, const TChartMark & /*mark*/) {}
    // Every point anew, with a loss mark at each x of losses (added at once);
    // the tooltips of these points come from tipAt, those of points added
    // later from their marks.
    virtual void Replace(const QList<QPointF> & /*points*/, double /*axisMin*/, double /*axisMax*/,
                         const QList<double> & /*losses*/, const TChartTip & /*tipAt*/) {}
    virtual void Clear(double /*axisMin*/, double /*axisMax*/) {}
};

// The main window's bar chart: a bar per ping, labelled with its number.
class TPingBarChart {
public:
    virtual ~TPingBarChart() = default;
    virtual QWidget *View() { return ChartUnavailableView(); }
    virtual void Clear() {}
    virtual void AddBar(int /*value*/, const QString & /*label*/, const QColor & /*color*/) {}
};

// The trace window's charts: the three pings of a hop as bars, and the
// hops' average times as a line with loss marks.
class TTraceCharts {
public:
    virtual ~TTraceCharts() = default;
    virtual QWidget *BarView() { return ChartUnavailableView(); }
    virtual QWidget *LineView() { return ChartUnavailableView(); }
    virtual void SetBar(int /*index*/, double /*value*/) {}
    virtual void AddAverage(double /*x*/, double /*y*/) {}
    // The mark of the line's last point.
    virtual void MarkLast(const TChartMark & /*mark*/) {}
    virtual void Clear() {}
};

// The network calculator's charts: a line per address with loss marks, and
// the three pings of the address being checked as bars.
class TCalculatorCharts {
public:
    virtual ~TCalculatorCharts() = default;
    virtual QWidget *GraphView() { return ChartUnavailableView(); }
    virtual QWidget *BarView() { return ChartUnavailableView(); }
    // Colours the charts after the window's palette.
    virtual void ApplyPalette(const QPalette & /*palette*/) {}
    virtual void AddLine(const QColor & /*color*/) {}
    virtual void AddPoint(int /*line*/, QPointF /*point*/, double /*axisMin*/, double /*axisMax*/, const TChartMark & /*mark*/) {}
    virtual void ClearGraph() {}
    virtual void ClearBars() {}
    virtual void SetBar(int /*index*/, int /*value*/) {}
};

// The interface monitor's charts: received and transmitted data per
// measurement, with the value of every labelEvery-th point written on it.
class TTrafficCharts {
public:
    virtual ~TTrafficCharts() = default;
    virtual QWidget *View(bool /*receive*/) { return ChartUnavailableView(); }
    virtual void AddPoint(double /*x*/, double /*rx*/, double /*tx*/) {}
    virtual void SetAxis(double /*min*/, double /*max*/) {}
    virtual void ClearSeries() {}
    // Empty series and the axes of a new run.
    virtual void Reset() {}
};

// The settings window's preview of the round-trip line in the graph colour.
class TSettingsChart {
public:
    virtual ~TSettingsChart() = default;
    virtual QWidget *View() { return ChartUnavailableView(); }
    virtual void SetPoints(const QList<QPointF> & /*points*/) {}
    virtual void SetGraphColor(const QColor & /*color*/) {}
    virtual void ApplyPalette(const QPalette & /*palette*/) {}
};

// The route monitor's charts: every hop's average time as a bar with its
// loss as a line, and the times of the selected hop cycle by cycle, a lost
// probe marked on the bottom axis.
class TRouteCharts {
public:
    virtual ~TRouteCharts() = default;
    virtual QWidget *HopView() { return ChartUnavailableView(); }
    virtual QWidget *TimelineView() { return ChartUnavailableView(); }
    // Hop i + 1's average time in ms and loss in %.
    virtual void SetHops(const QList<double> & /*averages*/, const QList<double> & /*losses*/) {}
    // x the cycle, y the time in ms or below 0 for a lost probe.
    virtual void SetTimeline(int /*hop*/, const QList<QPointF> & /*points*/) {}
    virtual void Clear() {}
};

// What the module makes; the entry "orvik_chart_factories" returns it.
struct TChartFactories {
    TRoundTripChart *(*RoundTrip)();
    TPingBarChart *(*PingBars)();
    TTraceCharts *(*Trace)();
    TCalculatorCharts *(*Calculator)();
    TTrafficCharts *(*Traffic)(int labelEvery);
    TSettingsChart *(*Settings)();
    TRouteCharts *(*Route)();
};

// The module's factories, loaded on the first call; nullptr when the module
// cannot be loaded.
const TChartFactories *ChartModule();

// A chart from the module, or the stand-in that draws nothing.
template <class T, class... Args>
std::unique_ptr<T> MakeChart(T *(*TChartFactories::*make)(Args...), Args... args)
{
    if (const TChartFactories *module = ChartModule())
        return std::unique_ptr<T>((module->*make)(args...));
    return std::make_unique<T>();
}
