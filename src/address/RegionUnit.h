#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

class QListWidget;

// The whois region dialog: "Applay" takes the selected region's registry
// server into WhoIsServer (address/Whois.h), "Cancel" the RIPE NCC's.
// Callers run their lookup whatever the dialog returns.
class TRegionForm : public TModalForm {
    Q_OBJECT
public:
    explicit TRegionForm(QWidget *parent = nullptr);

    bool Execute() override;

private:
    void RzBmpButton1Click(); // Applay
    void RzBmpButton2Click(); // Cancel

    QListWidget *RegionListBox;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TRegionForm> RegionForm;
