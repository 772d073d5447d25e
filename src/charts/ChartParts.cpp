/*
 * Shared building blocks for the module's charts: a dark chart, a named view, a value axis, a
 * diamond marker, point-value labels and two axis-fitting rules. TChartMarks sits beside a line
 * series on the same chart and axes. It keeps a tooltip per x in a sorted map and a red scatter
 * dot for each lost ping. The line's and the dots' hover signals both show the tooltip of the
 * nearest x. Callers add marks in rising x with Add, trim the left end with DropBefore while
 * scrolling, and wipe everything with Clear.
 */
#include "charts/ChartParts.h"

#include "widgets/WindowParts.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QPainter>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

// Starts from Qt's dark theme, then paints over its background with the window background so the
// chart matches its surroundings; the two-pixel margins keep the plot close to the view's edges.
QChart *DarkChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundBrush(WindowBackground);
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    return chart;
}

QChartView *ChartView(QChart *chart, const char *objectName)
{
    auto *view = new QChartView(chart);
    view->setObjectName(QLatin1String(objectName));
    return view;
}

QValueAxis *ValueAxis()
{
    auto *axis = new QValueAxis;
    // Ten significant digits: no float noise, no exponent for plausible values.
    axis->setLabelFormat(QStringLiteral("%.10g"));
    return axis;
}

// The scatter's own dots are one pixel and fully transparent, so only the "@yPoint" text, the
// point's y value, shows. Clipping is off so labels near the plot edge are not cut.
QScatterSeries *PointLabels(QXYSeries *line, const QColor &color)
{
    auto *labels = new QScatterSeries;
    labels->setObjectName(line->objectName() + QStringLiteral("Labels"));
    labels->setMarkerSize(1);
    labels->setColor(Qt::transparent);
    labels->setBorderColor(Qt::transparent);
    labels->setPointLabelsColor(color);
    labels->setPointLabelsFormat(QStringLiteral("@yPoint"));
    labels->setPointLabelsClipping(false);
    labels->setPointLabelsVisible(true);
    line->chart()->addSeries(labels);
    // Uses the line's axes as they are now; a line not yet attached to its axes leaves the labels
    // without axes.
    for (QAbstractAxis *axis : line->attachedAxes())
        labels->attachAxis(axis);
    return labels;
}

// Only grows: a y at or below the current top returns at once. Otherwise the top becomes 1.1 × y
// rounded up to a step of 10, 50 or 500. For example, y = 57 gives 62.7, so 70; y = 420 gives 462,
// so 500; y = 2300 gives 2530, so 3000.
void FitAxisHeight(QValueAxis *axis, double y)
{
    if (y <= axis->max())
        return;
    const double step = y < 100 ? 10 : y < 1000 ? 50 : 500;
    axis->setMax(std::ceil(y * 1.1 / step) * step);
}

void FitBarAxis(QValueAxis *axis, double highest)
{
    double step = 1;
    // The step runs 1, 2, 5, 10, 20, 50, 100: ×2.5 only when i % 3 is 1. It stops at the first
    // step that leaves at most six intervals below highest, and the cap of 30 rounds bounds the
    // loop. For example, highest 37 goes 1, 2, 5, 10, since 37 / 10 = 3.7.
    for (int i = 0; highest / step > 6 && i < 30; ++i)
        step *= i % 3 == 1 ? 2.5 : 2;
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    // The top is the next whole step above highest, with at least one step: 37 with step 10 gives
    // 40, and 0 gives a range of 0 to 1.
    axis->setRange(0, std::max(1.0, std::ceil(highest / step)) * step);
}

QImage DiamondMarker(int size, const QColor &color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal h = size / 2.0;
    // The polygon joins the midpoints of the four edges, giving a diamond that fills the square
    // edge to edge.
    p.drawPolygon(QPolygonF({QPointF(h, 0), QPointF(size, h), QPointF(h, size), QPointF(0, h)}));
    return image;
}

// Parented to the line, so it is deleted with it. The loss scatter goes onto the line's chart,
// which takes charge of it, and onto the line's current axes, so the line must already be on its
// chart and axes.
TChartMarks::TChartMarks(QXYSeries *line)
    : QObject(line), m_loss(new QScatterSeries)
{
    setObjectName(line->objectName() + QStringLiteral("Marks"));
    m_loss->setObjectName(line->objectName() + QStringLiteral("Losses"));
    m_loss->setName(QStringLiteral("Lost"));
    m_loss->setColor(QColor(230, 40, 40));
    m_loss->setBorderColor(QColor(230, 40, 40));
    m_loss->setMarkerSize(9);
    QChart *chart = line->chart();
    chart->addSeries(m_loss);
    for (QAbstractAxis *axis : line->attachedAxes())
        m_loss->attachAxis(axis);
    // Both the line and the loss dots report hovers here, so the pointer on either shows the
    // nearest tip.
    connect(line, &QXYSeries::hovered, this, &TChartMarks::hovered);
    connect(m_loss, &QXYSeries::hovered, this, &TChartMarks::hovered);
}

void TChartMarks::Add(double x, const TChartMark &mark)
{
    // Keyed by x, so a second mark at the same x replaces the earlier tooltip. A lost ping's dot
    // sits at y = 0, on the bottom of an axis that starts at 0.
    m_tips.insert(x, mark.Tip);
    if (mark.Lost)
        m_loss->append(x, 0);
}

void TChartMarks::DropBefore(double x)
{
    // The map is sorted, so stale tips are always at its front.
    while (!m_tips.isEmpty() && m_tips.firstKey() < x)
        m_tips.erase(m_tips.begin());
    int gone = 0;
    // Counts the leading loss dots left of x. This only finds them all when the dots were appended
    // in rising x, as Add does.
    while (gone < m_loss->count() && m_loss->at(gone).x() < x)
        ++gone;
    if (gone > 0)
        m_loss->removePoints(0, gone);
}

void TChartMarks::Clear()
{
    m_tips.clear();
    m_loss->clear();
}

QString TChartMarks::TipAt(double x) const
{
    if (m_tips.isEmpty())
        return {};
    // lowerBound gives the first tip at or right of x. Past the last key, the last tip wins;
    // before the first key, the first tip wins.
    auto after = m_tips.lowerBound(x);
    if (after == m_tips.cend())
        return std::prev(after).value();
    if (after == m_tips.cbegin())
        return after.value();
    const auto before = std::prev(after);
    // Otherwise the nearer neighbour wins and a tie goes to the left. With tips at 3 and 5 and x =
    // 4.2, the gaps are 1.2 and 0.8, so the tip at 5 is shown.
    return x - before.key() <= after.key() - x ? before.value() : after.value();
}

void TChartMarks::hovered(const QPointF &point, bool state)
{
    // state is true when the pointer enters a point and false when it leaves.
    if (state)
        QToolTip::showText(QCursor::pos(), TipAt(point.x()));
    else
        QToolTip::hideText();
}
