#pragma once
// The program's windows for benchmarks that drive the main window.
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"

#include <QTemporaryDir>

// Makes the window set on a configuration of its own (XDG_CONFIG_HOME in
// config, so the user's settings are neither read nor changed) and shows the
// main window. Geolocation answers nothing: no benchmark reaches a service
// outside the machine.
inline void ShowBenchWindowSet(const QTemporaryDir &config)
{
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    CreateWindowSet();
    MainMenuForm->show();
    MainMenuForm->Controller()->GeolocationRequest = [](const QString &) { return std::optional<TGeoAnswer>(); };
}
