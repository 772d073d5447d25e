/*
 * Wraps a style's standard icon in an icon engine that asks the style for it only when a picture,
 * size list or paint is first needed. After that, every call goes to the loaded icon.
 */
#include "widgets/LazyIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>

namespace {

class TLazyStandardIconEngine : public QIconEngine {
public:
    TLazyStandardIconEngine(QStyle::StandardPixmap which, QStyle *from) : m_which(which), m_from(from) {}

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
    // Reports non-null without loading, so checks of isNull don't trigger the load.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TLazyStandardIconEngine"); }
    // A clone starts unloaded and loads its own icon on first use.
    QIconEngine *clone() const override { return new TLazyStandardIconEngine(m_which, m_from); }

private:
    // The QPointer becomes null if the given style is destroyed, and the application's style of
    // the moment is then used.
    const QIcon &icon()
    {
        if (m_icon.isNull())
            m_icon = (m_from ? m_from.data() : QApplication::style())->standardIcon(m_which);
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    QPointer<QStyle> m_from;
    QIcon m_icon;
};

} // namespace

// The returned QIcon owns the new engine.
QIcon LazyStandardIcon(QStyle::StandardPixmap which, QStyle *from)
{
    return QIcon(new TLazyStandardIconEngine(which, from));
}
