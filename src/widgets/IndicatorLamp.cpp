/*
 * Draws a round lamp above a centred caption. Enabled means lit and disabled means dark, and a
 * dimmed flag turns a lit lamp red.
 */
#include "widgets/IndicatorLamp.h"

#include <QPainter>
#include <QRadialGradient>

TIndicatorLamp::TIndicatorLamp(const QString &caption, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(caption);
    // The lamp takes no focus and cannot be checked, so it only shows a state.
    setFocusPolicy(Qt::NoFocus);
    setCheckable(false);
}

void TIndicatorLamp::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    // m_dimmed is read only in paintEvent, so a repaint is needed to show the change.
    update();
}

QSize TIndicatorLamp::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A caption 60 px wide gives 68 x 44; short captions still get 40 px.
    return QSize(qMax(40, textWidth + 8), 44);
}

void TIndicatorLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = 18;
    // The lamp is 18 px wide, centred, 4 px from the top; the caption starts 2 px below it, at y =
    // 24.
    const QRectF lamp((width() - d) / 2.0, 4, d, d);
    const bool lit = isEnabled();
    QRadialGradient g(lamp.center() - QPointF(3, 3), d);
    // The dimmed flag matters only while lit; a disabled lamp is always grey.
    if (lit && m_dimmed) {
        g.setColorAt(0, QColor(230, 150, 140));
        g.setColorAt(1, QColor(150, 40, 30));
    } else if (lit) {
        g.setColorAt(0, QColor(190, 255, 170));
        g.setColorAt(1, QColor(40, 170, 40));
    } else {
        g.setColorAt(0, QColor(90, 90, 90));
        g.setColorAt(1, QColor(35, 35, 35));
    }
    p.setBrush(g);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.drawEllipse(lamp);
    p.setPen(lit ? QColor(200, 200, 200) : QColor(120, 120, 120));
    p.drawText(QRect(0, 4 + d + 2, width(), height() - d - 6), Qt::AlignHCenter | Qt::AlignTop, text());
}
