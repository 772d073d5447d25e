#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

class QColorDialog;

// The colour picker: a colour chooser with a set of custom colours. Enter or
// "Apply" closes it with OK, Esc or "Cancel" with Cancel. No title bar;
// dragged from anywhere on it.
class TColorForm : public TModalForm {
    Q_OBJECT
public:
    explicit TColorForm(QWidget *parent = nullptr);

    // The colour the picker shows when it opens, and the one chosen when
    // Execute returned true.
    QColor SelectedColor() const { return m_selected; }
    void SetSelectedColor(const QColor &color);

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QColorDialog *m_picker;
    QColor m_selected = Qt::white;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TColorForm> ColorForm;

// Lets the operator pick a colour in the colour window, starting from color;
// false when cancelled.
bool AskColorWindow(QColor &color);
