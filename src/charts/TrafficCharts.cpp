// The interface monitor's charts: received and transmitted data.
#include "charts/ChartParts.h"
#include "charts/Charts.h"

#include <QChart>
#include <QChartView>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QValueAxis>
#include <algorithm>

namespace {

// Each half's line, markers and point labels take its colour: the first for received data, the
// second for transmitted.
const QColor ReceiveColor(0xD7, 0x8F, 0x0B);
const QColor TransmitColor(0x1A, 0xB5, 0xFF);

class TTrafficChartsImpl : public TTrafficCharts {
public:
    // A labelEvery below 1 becomes 1, so the modulo in AddPoint never divides by zero; with 1,
    // every point is labelled.
    explicit TTrafficChartsImpl(int labelEvery) : m_labelEvery(qMax(1, labelEvery))
    {
        // Index 0 is the receive half; View and AddPoint rely on that order.
        m_halves[0] = makeHalf(true);
        m_halves[1] = makeHalf(false);
    }

    QWidget *View(bool receive) override { return m_halves[receive ? 0 : 1].view; }

    // The left axes follow the data: from 0 to a little above the highest point.
    void AddPoint(double x, double rx, double tx) override
    {
        for (int i = 0; i < 2; ++i) {
            const THalf &h = m_halves[i];
            const double y = i == 0 ? rx : tx;
            h.series->append(x, y);
            // Example with labelEvery 5: x 9.6 rounds to 10 and gets a label, x 12 does not.
            if (qRound(x) % m_labelEvery == 0)
                h.labels->append(x, y);
            // A reading of 0 refits only while the axis has no height yet. From the start range
            // 0..0, the first point, even a 0, refits with at least 1.0, so an all-zero series
            // still gets a height to fit.
            if (y > 0 || h.axisY->max() <= 0)
                FitAxisHeight(h.axisY, std::max(y, 1.0));
        }
    }

    void SetAxis(double min, double max) override
    {
        // Both halves get the same x range, so the two charts scroll together.
        for (const THalf &h : m_halves)
            h.axisX->setRange(min, max);
    }

    void ClearSeries() override
    {
        for (const THalf &h : m_halves) {
            h.series->clear();
            h.labels->clear();
        }
    }

    void Reset() override
    {
        ClearSeries();
        for (const THalf &h : m_halves) {
            // These are the ranges makeHalf starts with; the y range 0..0 makes the next AddPoint
            // refit the height.
            h.axisX->setRange(0, 60);
            h.axisY->setRange(0, 0);
        }
    }

private:
    struct THalf {
        QChartView *view = nullptr;
        QSplineSeries *series = nullptr;
        QScatterSeries *labels = nullptr;
        QValueAxis *axisX = nullptr;
        QValueAxis *axisY = nullptr;
    };

    static THalf makeHalf(bool receive)
    {
        THalf h;
        const QColor color = receive ? ReceiveColor : TransmitColor;
        QChart *chart = DarkChart(QLatin1String(receive ? "Receive Data" : "Transmit Data"));
        h.series = new QSplineSeries;
        h.series->setObjectName(QLatin1String(receive ? "Download" : "Upload"));
        h.series->setColor(color);
        h.series->setMarkerSize(8);
        h.series->setLightMarker(DiamondMarker(8, color));
        chart->addSeries(h.series);
        h.axisX = new QValueAxis;
        h.axisX->setTitleText(QStringLiteral("Measurement No"));
        h.axisX->setRange(0, 60);
        h.axisX->setLabelFormat(QStringLiteral("%d"));
        // Seven ticks over 0..60 put a labelled tick every 10 measurements; nine minor ticks split
        // each step into steps of 1.
        h.axisX->setTickCount(7);
        h.axisX->setMinorTickCount(9);
        chart->addAxis(h.axisX, Qt::AlignBottom);
        h.series->attachAxis(h.axisX);
        h.axisY = new QValueAxis;
        h.axisY->setLabelFormat(QStringLiteral("%.0f"));
        h.axisY->setRange(0, 0);
        chart->addAxis(h.axisY, Qt::AlignLeft);
        h.series->attachAxis(h.axisY);
        // The value labels of every labelEvery-th point.
        h.labels = PointLabels(h.series, color);
        h.view = ChartView(chart, receive ? "Graph_Download" : "Graph_Upload");
        h.view->setRenderHint(QPainter::Antialiasing);
        h.view->setMinimumSize(300, 180);
        return h;
    }

    int m_labelEvery;
    THalf m_halves[2];
};

} // namespace

TTrafficCharts *MakeTrafficCharts(int labelEvery) { return new TTrafficChartsImpl(labelEvery); }
