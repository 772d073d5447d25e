#include "report/ReportPrinter.h"

#include "support/ModuleLoader.h"

#include <QtGlobal>
#include <dlfcn.h>

TReportPrinter *MakeReportPrinter()
{
    QString why;
    void *module = LoadOrvikModule(QStringLiteral("orvik-print.so"), &why);
    using Make = TReportPrinter *(*)();
    const auto make = module ? reinterpret_cast<Make>(dlsym(module, "orvik_make_report_printer")) : nullptr;
    if (!make) {
        qWarning("Printing is not available: %s", qPrintable(module ? QStringLiteral("no printer entry") : why));
        return nullptr;
    }
    return make();
}
