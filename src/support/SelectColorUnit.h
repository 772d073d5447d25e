#pragma once
#include "support/FirstUse.h"
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TColorForm : public TModalForm {
    Q_OBJECT
public:
    explicit TColorForm(QWidget *parent = nullptr);

    // The colour the picker shows when it opens, and the one chosen when
    // Execute returned true.
    QColor SelectedColor() const { return m_selected; }
    void SetSelectedColor(const QColor &color) { m_selected = color; }

private:
    QColor m_selected = Qt::white;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TColorForm> ColorForm;
