/*
 * Looks up a factory function in the print module at run time and calls it; when the lookup fails,
 * it warns with the loader's reason and returns nullptr.
 */
#include "report/ReportPrinter.h"

#include "support/ModuleLoader.h"

#include <QtGlobal>

TReportPrinter *MakeReportPrinter()
{
    QString why;
    using Make = TReportPrinter *(*)();
    const auto make = reinterpret_cast<Make>(
        OrvikModuleEntry(QStringLiteral("orvik-print.so"), "orvik_make_report_printer", &why));
    if (!make) {
        qWarning("Printing is not available: %s", qPrintable(why));
        return nullptr;
    }
    return make();
}
