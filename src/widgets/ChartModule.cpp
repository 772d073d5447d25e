#include "widgets/ChartModule.h"

#include "support/ModuleLoader.h"

#include <QtGlobal>

const TChartFactories *ChartModule()
{
    // Windows are made on the UI thread only, so no lock is needed.
    static const TChartFactories *factories = [] {
        QString why;
        using Entry = const TChartFactories *(*)();
        const auto entry = reinterpret_cast<Entry>(
            OrvikModuleEntry(QStringLiteral("orvik-charts.so"), "orvik_chart_factories", &why));
        if (!entry)
            qWarning("Charts are not available: %s", qPrintable(why));
        return entry ? entry() : nullptr;
    }();
    return factories;
}
