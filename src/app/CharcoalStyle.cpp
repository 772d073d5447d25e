#include "app/CharcoalStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

bool ApplyCharcoalDarkSlate(QApplication &app)
{
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        return false;
    QApplication::setStyle(fusion);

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

    app.setStyleSheet(QStringLiteral(
        "QToolTip { border: 1px solid #555; }"
        "QTabWidget::pane { border: 1px solid #2a2a2a; }"
        "QTabBar::tab { background: #383838; color: #b0b0b0; padding: 4px 10px; border: 1px solid #2a2a2a; }"
        "QTabBar::tab:selected { background: #4a4a4c; color: #e0e0e0; }"
        "QTableView { gridline-color: #505050; }"
        "QHeaderView::section { background: #333335; color: #c0c0c0; border: 1px solid #262626; padding: 2px; }"
        "QProgressBar { border: 1px solid #2a2a2a; background: #2c2c2e; text-align: center; color: #d0d0d0; }"
        "QProgressBar::chunk { background: #4c7a4c; }"));
    return true;
}
