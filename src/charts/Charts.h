#pragma once
// The charts this module makes, one function each (ChartEntry.cpp hands
// them to the program).
#include "widgets/ChartModule.h"

TRoundTripChart *MakeRoundTripChart();
TPingBarChart *MakePingBarChart();
TTraceCharts *MakeTraceCharts();
TCalculatorCharts *MakeCalculatorCharts();
TTrafficCharts *MakeTrafficCharts(int labelEvery);
TSettingsChart *MakeSettingsChart();
TRouteCharts *MakeRouteCharts();
