#pragma once
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TDOSConsoleForm : public TModalForm {
    Q_OBJECT
public:
    explicit TDOSConsoleForm(QWidget *parent = nullptr);
};

extern TDOSConsoleForm *DOSConsoleForm;
