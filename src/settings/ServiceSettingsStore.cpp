/*
 * Holds the service settings under a mutex, reading the file on first request or when its name
 * changes; SetValue replaces them after a save.
 */
#include "settings/ServiceSettingsStore.h"

#include <QMutexLocker>

TServiceSettings TServiceSettingsStore::Value()
{
    const QString fileName = ServiceSettingsFileName();
    QMutexLocker lock(&m_mutex);
    // Reloads on first use or when the config folder moved.
    if (!m_loaded || fileName != m_fileName) {
        m_value = LoadServiceSettings(fileName);
        m_fileName = fileName;
        m_loaded = true;
    }
    return m_value;
}

void TServiceSettingsStore::SetValue(const QString &fileName, const TServiceSettings &value)
{
    QMutexLocker lock(&m_mutex);
    m_value = value;
    m_fileName = fileName;
    m_loaded = true;
}

TServiceSettingsStore &ServiceSettingsStore()
{
    // Never deleted, so it stays usable during program exit.
    static TServiceSettingsStore *store = new TServiceSettingsStore;
    return *store;
}
