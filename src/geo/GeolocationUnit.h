#pragma once
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TGeolocationForm : public TModalForm {
    Q_OBJECT
public:
    explicit TGeolocationForm(QWidget *parent = nullptr);
};

extern TGeolocationForm *GeolocationForm;
