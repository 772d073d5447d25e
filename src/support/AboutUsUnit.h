#pragma once
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TAboutUsForm : public TModalForm {
    Q_OBJECT
public:
    explicit TAboutUsForm(QWidget *parent = nullptr);
};

extern TAboutUsForm *AboutUsForm;
