#pragma once
#include "support/ModalForm.h"

// The ping settings window (being filled in; this is its interface).
class TSystemSettings : public TModalForm {
    Q_OBJECT
public:
    explicit TSystemSettings(QWidget *parent = nullptr);

    int PingTimeOutValue = 4000;
    int PingBufferSizeValue = 32;
    int PingTTLValue = 128;
    int PingRetriesNoValue = 4;
    int PingNBSautValue = 30;
    int PingIntervalValue = 300;
    int PingNoValue = 100;
};

extern TSystemSettings *SystemSettings;
