/*
 * Loads the chart module on the first call and returns its factory table, the same one on every
 * later call, or nullptr when the module or its entry point is missing.
 */
#include "support/ChartModule.h"

#include "support/ModuleLoader.h"

#include <QtGlobal>
#include <dlfcn.h>

const TChartFactories *ChartModule()
{
    // Windows are made on the UI thread only, so no lock is needed.
    static const TChartFactories *factories = [] {
        QString why;
        void *module = LoadOrvikModule(QStringLiteral("orvik-charts.so"), &why);
        using Entry = const TChartFactories *(*)();
        const auto entry = module ? reinterpret_cast<Entry>(dlsym(module, "orvik_chart_factories")) : nullptr;
        // The warning carries the loader's reason, or says the module has no chart entry.
        if (!entry)
            qWarning("Charts are not available: %s", qPrintable(module ? QStringLiteral("no chart entry") : why));
        return entry ? entry() : nullptr;
    }();
    return factories;
}
