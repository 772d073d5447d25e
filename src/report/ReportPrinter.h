#pragma once
// The system's printers: page setup and the print dialog. They live in a
// module loaded the first time the operator prints or sets up pages
// (src/print, orvik-print.so): Qt's print support is a noticeable share of
// the program's start-up otherwise.
#include <functional>

class QPagedPaintDevice;
class QWidget;

class TReportPrinter {
public:
    // Draws pages first to last (0-based, inclusive) on the device; false
    // when drawing failed.
    using TPaint = std::function<bool(QPagedPaintDevice &device, int first, int last)>;

    virtual ~TReportPrinter() = default;
    // The page setup dialog; true when the operator accepted it.
    virtual bool PageSetup(QWidget *parent) = 0;
    // The print dialog for pageCount pages (current: the page shown, 0-based)
    // in the given orientation; prints the range the operator chose through
    // paint. False only when printing failed; a cancelled dialog is true.
    virtual bool Print(QWidget *parent, int pageCount, int current, bool landscape, const TPaint &paint) = 0;
};

// A printer from the module; nullptr when the module cannot be loaded.
TReportPrinter *MakeReportPrinter();
