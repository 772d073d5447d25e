#pragma once
#include "support/FirstUse.h"
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TAddressCheckForm : public TModalForm {
    Q_OBJECT
public:
    explicit TAddressCheckForm(QWidget *parent = nullptr);
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TAddressCheckForm> AddressCheckForm;
