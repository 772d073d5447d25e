#pragma once
#include <QString>

// The desktop's secret store (Secret Service or KWallet, through qtkeychain),
// under the program's own service name. Never falls back to a plain file.
namespace SecretStore {

// The secret kept under key; empty when there is none or no store answers
// within timeoutMs. Waits for the store, so call it off the UI thread.
QString Read(const QString &key, int timeoutMs = 5000);

} // namespace SecretStore
