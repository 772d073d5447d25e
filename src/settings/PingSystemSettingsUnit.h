#pragma once
#include "support/FirstUse.h"
#include "settings/ColorComboBox.h"
#include "settings/PingSettings.h"
#include "settings/PingSettingsStore.h"
#include "widgets/ChartModule.h"
#include "widgets/ModalForm.h"
#include "widgets/RichTextPane.h"

#include <memory>

#include <QAction>
#include <QLayout>
#include <QCheckBox>
#include <QLineEdit>


// The ping settings window: the ping parameters with their step buttons, the
// text and graph colours, and the settings file they are kept in.
//
// It edits the program's one copy of the settings (PingSettingsStore), which
// every run reads when it sends: the step buttons and the colour pickers
// change it at once, whether or not the window then closes with OK. Only
// Save (and OK, which saves) writes the file.
class TSystemSettings : public TModalForm {
    Q_OBJECT
public:
    explicit TSystemSettings(QWidget *parent = nullptr, TPingSettingsStore *store = &PingSettingsStore());

    // Standard values and colours into the values, fields and pickers; the
    // file is not written.
    void SetStandardSettingsActionExecute();
    // Writes the values and colours to the settings file, then closes the
    // window with Cancel when it is shown. False when the file could not be
    // written; LastSaveError() then says which path and why.
    bool SavePingSettingsActionExecute();
    QString LastSaveError() const { return m_lastSaveError; }
    // Reads the settings file into the values, fields and pickers; a missing
    // file changes nothing.
    void LoadPingSettingsActionExecute();

    // The step buttons: the stored value less or plus one step, kept to the
    // value's limits, becomes the value and is shown in its field. The hop
    // count has no buttons; asking for it changes nothing.
    void SelectedValueDown(TPingValue which);
    void SelectedValueUp(TPingValue which);

    // Redraws the colour sample in the five text colours.
    void ColoredText();
    // Fills the preview graph with 31 new random points.
    void DrawProcessGraph();

    // The values and colours being edited.
    TPingSettings CurrentSettings() const { return m_store->Value(); }

    void accept() override;
    // The ping count the operator had typed when the window closed with OK,
    // which the main window takes over (it is not a setting: the file keeps
    // the stepped value); 100 when the field held no number.
    int TypedPingCount() const { return m_typedPingCount; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Value fields, read-only except PingNo, which the operator may type into.
    QLineEdit *PingTimeOut = nullptr;
    QLineEdit *PingBufferSize = nullptr;
    QLineEdit *PingTTL = nullptr;
    QLineEdit *PingRetries = nullptr;
    QLineEdit *PingInterval = nullptr;
    QLineEdit *PingNo = nullptr;

    TColorComboBox *PingGraphColor = nullptr;
    TColorComboBox *PingResultsColor = nullptr;
    TColorComboBox *PingDebugColor = nullptr;
    TColorComboBox *PingInfoColor = nullptr;
    TColorComboBox *PingTimeoutColor = nullptr;
    TColorComboBox *PingErrorColor = nullptr;
    // A name with A and AAAA records is pinged over IPv6 when checked.
    QCheckBox *PreferIPv6Check = nullptr;

    TRichTextPane *TextColorMemo = nullptr; // sample lines in the five text colours
    std::unique_ptr<TSettingsChart> m_chart; // preview in the graph colour

    QAction *OKAction = nullptr;
    QAction *CancelAction = nullptr;
    QAction *LoadPingSettingsAction = nullptr;
    QAction *SetStandardSettingsAction = nullptr;
    QAction *SavePingSettingsAction = nullptr;

    void buildActions();
    QWidget *buildProcessPage();
    QLayout *buildValueGrid(QWidget *panel);
    QLayout *buildColorGrid(QWidget *panel);
    QWidget *buildAddressPage();
    QLineEdit *fieldOf(TPingValue which) const;
    void showValue(TPingValue which);
    void showSettings();
    void takeColors();
    bool saveSettings();
    void setGraphColor(TColor color);
    void OKActionExecute();

    TPingSettingsStore *m_store;
    int m_typedPingCount = 100;
    QString m_lastSaveError;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TSystemSettings> SystemSettings;
