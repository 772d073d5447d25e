#pragma once
#include "support/OrvikColor.h"
#include <QComboBox>

// A colour picker: the standard colours with swatches, the current colour when
// it is not one of them, and "Custom..." that opens the colour dialog.
class TColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget *parent = nullptr);

    TColor SelectedColor() const { return m_color; }
    // Selects the colour without emitting ColorSelected.
    void SetSelectedColor(TColor color);

signals:
    // The user chose a colour (from the list or the colour dialog).
    void ColorSelected(TColor color);

private:
    void indexChanged(int index);
    void showColor(TColor color);
    int customItemIndex() const { return count() - 1; }

    TColor m_color;
    int m_otherIndex = -1; // the item showing a colour without a name
    bool m_updating = false;
};
