#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TAboutUsForm : public TModalForm {
    Q_OBJECT
public:
    explicit TAboutUsForm(QWidget *parent = nullptr);
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TAboutUsForm> AboutUsForm;
