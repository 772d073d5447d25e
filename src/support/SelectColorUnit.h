#pragma once
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TColorForm : public TModalForm {
    Q_OBJECT
public:
    explicit TColorForm(QWidget *parent = nullptr);
};

extern TColorForm *ColorForm;
