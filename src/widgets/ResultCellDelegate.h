#pragma once
#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws a result grid's cells as the style's own item delegate does (panel
// and selection, one line of text elided on the right, focus frame), but
// keeps each text's laid-out form: a grid repaints every row in view when a
// row arrives, and shaping the same texts again each time was most of what
// a grid cost while monitoring. Cells with icons or check boxes, and texts
// of more than one line, are left to the style.
class TResultCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct TKey {
        QString Text;
        int Width;
        bool operator==(const TKey &o) const { return Width == o.Width && Text == o.Text; }
    };
    friend size_t qHash(const TKey &k, size_t seed) { return qHashMulti(seed, k.Text, k.Width); }
    // Laid-out texts by text and width, for the font they were laid out in.
    mutable QCache<TKey, QStaticText> m_texts{4096};
    mutable QFont m_font;
};
