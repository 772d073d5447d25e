#pragma once
// The program's one copy of the ping settings: the settings window edits it,
// the runs read it when they start a request, and every change is announced.
#include "settings/PingSettings.h"

#include <QObject>

class TPingSettingsStore : public QObject {
    Q_OBJECT
public:
    explicit TPingSettingsStore(QObject *parent = nullptr) : QObject(parent) {}

    const TPingSettings &Value() const { return m_value; }
    int Value(TPingValue which) const { return m_value.Value(which); }
    // Emit Changed when the value differs from the one held.
    void SetValue(const TPingSettings &value);
    void SetValue(TPingValue which, int value);

signals:
    void Changed();

private:
    TPingSettings m_value;
};

// The one instance, made on first use; it lives as long as the program.
TPingSettingsStore &PingSettingsStore();
