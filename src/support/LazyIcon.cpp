/*
 * Builds icons whose engine asks the application's style for a standard icon only when it is first
 * painted, turned into a pixmap or asked for its sizes. Each engine keeps the icon once loaded.
 * clone makes a fresh engine, which loads the icon again on its own first use.
 */
#include "support/LazyIcon.h"

#include <QApplication>
#include <QIconEngine>

namespace {

class TLazyStandardIconEngine : public QIconEngine {
public:
    explicit TLazyStandardIconEngine(QStyle::StandardPixmap which) : m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // Standard icons scale to any size asked for; answering without loading
    // keeps size hints from loading them.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Reporting non-null without loading lets a QIcon built on this engine count as present before
    // anything is drawn.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TLazyStandardIconEngine"); }
    QIconEngine *clone() const override { return new TLazyStandardIconEngine(m_which); }

private:
    // The style in use at the first request supplies the icon, so a style set after the icon was
    // made still applies.
    const QIcon &icon()
    {
        if (m_icon.isNull())
            m_icon = QApplication::style()->standardIcon(m_which);
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    QIcon m_icon;
};

} // namespace

QIcon LazyStandardIcon(QStyle::StandardPixmap which)
{
    return QIcon(new TLazyStandardIconEngine(which));
}
