#include "app/CharcoalStyle.h"

#include "widgets/LazyIcon.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>

namespace {

// Fusion with the slate's grid lines. Standard icons are read when first
// drawn: Qt asks for some while building widgets (the menu bar's overflow
// button), and reading the first picture loads every image-format plug-in.
class TCharcoalStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption *, const QWidget *) const override
    {
        return LazyStandardIcon(which, baseStyle());
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Table_GridLineColor)
            return int(QColor(0x50, 0x50, 0x50).rgba());
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        // Fusion fills a scroll bar's whole rectangle. Marked opaque, a bar
        // that changes (a grid's range grows with every row) repaints
        // itself alone, not the frames and panels under it.
        if (qobject_cast<QScrollBar *>(widget))
            widget->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    using QProxyStyle::polish;
};

} // namespace

bool ApplyCharcoalDarkSlate(QApplication &app)
{
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        return false;
    QApplication::setStyle(new TCharcoalStyle(fusion));

    const QColor slate(62, 62, 62);
    const QColor base(40, 40, 42);
    const QColor text(200, 200, 200);
    QPalette p;
    p.setColor(QPalette::Window, slate);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(52, 52, 54));
    p.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, QColor(120, 120, 120));
    p.setColor(QPalette::Button, QColor(56, 56, 58));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    p.setColor(QPalette::Highlight, QColor(70, 100, 140));
    p.setColor(QPalette::HighlightedText, QColor(240, 240, 240));
    p.setColor(QPalette::Link, QColor(110, 160, 220));
    p.setColor(QPalette::Light, QColor(80, 80, 82));
    p.setColor(QPalette::Midlight, QColor(70, 70, 72));
    p.setColor(QPalette::Mid, QColor(48, 48, 50));
    p.setColor(QPalette::Dark, QColor(30, 30, 32));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(110, 110, 110));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(50, 50, 52));
    app.setPalette(p);

    // Progress chunks in green; everything else follows the palette. No
    // style sheet: it would route every widget's polish through the slower
    // style-sheet style.
    QPalette progress = p;
    progress.setColor(QPalette::Highlight, QColor(0x4c, 0x7a, 0x4c));
    progress.setColor(QPalette::Base, QColor(0x2c, 0x2c, 0x2e));
    QApplication::setPalette(progress, "QProgressBar");
    return true;
}
