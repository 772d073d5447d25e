#pragma once
// The program's one copy of the service settings (Services.ini): read from
// the file the first time they are asked for and kept; writing the file with
// SaveServiceSettings updates it. Any thread may read it.
#include "settings/ServiceSettings.h"

#include <QMutex>

class TServiceSettingsStore {
public:
    // The settings of ServiceSettingsFileName(), read again only when that
    // name is another one (the config folder changed).
    TServiceSettings Value();
    // The settings now held for the file.
    void SetValue(const QString &fileName, const TServiceSettings &value);

private:
    QMutex m_mutex;
    bool m_loaded = false;
    QString m_fileName;
    TServiceSettings m_value;
};

// The one instance, made on first use; it lives as long as the program.
TServiceSettingsStore &ServiceSettingsStore();
