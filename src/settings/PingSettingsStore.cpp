/*
 * Holds the shared settings. Both setters end in one comparison, so Changed is emitted only when a
 * value actually differs.
 */
#include "settings/PingSettingsStore.h"

void TPingSettingsStore::SetValue(const TPingSettings &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit Changed();
}

void TPingSettingsStore::SetValue(TPingValue which, int value)
{
    TPingSettings s = m_value;
    s.SetValue(which, value);
    SetValue(s);
}

TPingSettingsStore &PingSettingsStore()
{
    // Allocated on first use and never deleted.
    static TPingSettingsStore *store = new TPingSettingsStore;
    return *store;
}
