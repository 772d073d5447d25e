/*
 * Paints one-line, undecorated cells itself and keeps each elided text prepared as a QStaticText
 * in a cache keyed by text and width. Any other cell goes to the base delegate's paint. The cache
 * is cleared when the cell font changes.
 */
#include "widgets/ResultCellDelegate.h"

#include <QApplication>
#include <QPainter>

void TResultCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Check boxes, icons, cells being edited and texts with line breaks are left to the base
    // delegate.
    if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)
        || opt.state & QStyle::State_Editing || opt.text.contains(QChar::LineSeparator)
        || opt.text.contains(QLatin1Char('\n'))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // Disabled cells use the Disabled group; cells in an inactive window use Inactive.
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    if (!opt.text.isEmpty()) {
        // The text keeps the style's focus-frame margin plus one pixel on each side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
        // The key has no font, so a change of font clears every cached text.
        if (opt.font != m_font) {
            m_texts.clear();
            m_font = opt.font;
        }
        // Elision depends on the width, so one text at 80 px and at 120 px gives two entries.
        const TKey key{opt.text, area.width()};
        QStaticText *text = m_texts.object(key);
        if (!text) {
            const QFontMetrics metrics(opt.font);
            // The text is elided once, when cached; a hit reuses the shortened form.
            text = new QStaticText(metrics.elidedText(opt.text, opt.textElideMode, area.width()));
            text->setTextFormat(Qt::PlainText);
            text->setPerformanceHint(QStaticText::AggressiveCaching);
            text->prepare(QTransform(), opt.font);
            // The cache takes ownership, and each entry costs 1, so at most 4096 texts are kept
            // and the least recently used is deleted first.
            m_texts.insert(key, text);
        }
        const QSizeF size = text->size();
        // The text's size is aligned inside the area by the cell's alignment, mirrored for
        // right-to-left.
        const QRect placed = QStyle::alignedRect(opt.direction, QStyle::visualAlignment(opt.direction, opt.displayAlignment),
                                                 size.toSize(), area);
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
        painter->drawStaticText(placed.topLeft(), *text);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the QStyleOption part of the cell's option is copied into the focus option.
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        // The focus frame's background is the highlight on selected cells and the window colour
        // otherwise.
        focus.backgroundColor = opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight
                                                                                            : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}
