/*
 * Exports, under an unmangled C name, one table of this module's chart-making functions, so the
 * program can find them all through a single symbol.
 */
#include "charts/Charts.h"

extern "C" Q_DECL_EXPORT const TChartFactories *orvik_chart_factories()
{
    // A function-local static, built on the first call; every call returns the same address.
    static const TChartFactories factories{MakeRoundTripChart, MakePingBarChart, MakeTraceCharts,
                                           MakeCalculatorCharts, MakeTrafficCharts, MakeSettingsChart,
                                           MakeRouteCharts};
    return &factories;
}
