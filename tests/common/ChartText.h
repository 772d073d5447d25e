#pragma once
// What a chart shows as text (titles, axis labels), read from its scene once
// it is laid out.
#include <QChartView>
#include <QGraphicsTextItem>
#include <QStringList>

inline QStringList ChartTexts(const QChartView *view)
{
    QStringList texts;
    for (const QGraphicsItem *item : view->scene()->items())
        if (const auto *text = dynamic_cast<const QGraphicsTextItem *>(item); text && text->isVisible())
            texts << text->toPlainText();
    return texts;
}
