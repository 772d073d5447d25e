/*
 * A combo box for choosing a TColor. It lists one swatch item per standard colour, an extra item
 * for the current colour when it has no name, and a last "Custom..." item that opens the colour
 * dialog. Items keep the colour's BGR value as data, which showColor searches to select a colour
 * and indexChanged reads back. m_updating marks changes made by the code, so only the user's own
 * choices emit ColorSelected.
 */
#include "settings/ColorComboBox.h"
#include "settings/ColorText.h"
#include "widgets/ModalForm.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int ColorRole = Qt::UserRole;

QIcon swatch(TColor color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(toQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(QColor(96, 96, 96));
    // The rectangle is shrunk by one pixel so the right and bottom edges of the outline fall
    // inside the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

TColorComboBox::TColorComboBox(QWidget *parent)
    : QComboBox(parent)
{
    for (const TNamedColor &c : StandardColors()) {
        const TColor color = TColor::fromBGR(c.bgr);
        // Listed without the "cl" of the stored name.
        addItem(swatch(color), QString::fromLatin1(c.name).mid(2), c.bgr);
    }
    addItem(tr("Custom..."));
    connect(this, &QComboBox::currentIndexChanged, this, &TColorComboBox::indexChanged);
    // m_updating is set here, so building the box emits no ColorSelected.
    SetSelectedColor(TColor());
}

void TColorComboBox::SetSelectedColor(TColor color)
{
    m_updating = true;
    showColor(color);
    m_updating = false;
}

void TColorComboBox::showColor(TColor color)
{
    m_color = color;
    const int named = findData(color.toBGR(), ColorRole);
    if (named >= 0 && named != m_otherIndex) {
        setCurrentIndex(named);
        return;
    }
    if (m_otherIndex < 0) {
        // The item goes just before "Custom...", which keeps that item last and this index valid,
        // and is reused for every later unnamed colour.
        m_otherIndex = customItemIndex();
        insertItem(m_otherIndex, QString());
    }
    setItemIcon(m_otherIndex, swatch(color));
    setItemText(m_otherIndex, ColorToString(color));
    setItemData(m_otherIndex, color.toBGR(), ColorRole);
    setCurrentIndex(m_otherIndex);
}

void TColorComboBox::indexChanged(int index)
{
    if (m_updating || index < 0)
        return;
    if (index != customItemIndex()) {
        m_color = TColor::fromBGR(itemData(index, ColorRole).toUInt());
        emit ColorSelected(m_color);
        return;
    }
    // "Custom...": ask for a colour, then show it (or go back to the old one).
    const QColor chosen = QColorDialog::getColor(toQColor(m_color), this);
    m_updating = true;
    // A cancelled dialog returns an invalid colour; showing the old colour moves the selection off
    // "Custom..." again.
    showColor(chosen.isValid() ? toTColor(chosen) : m_color);
    m_updating = false;
    if (chosen.isValid())
        emit ColorSelected(m_color);
}
