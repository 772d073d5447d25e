#pragma once
// Drawing prepared pages with QPainter: the same drawing goes to the
// preview, the printer and PDF files. No widgets here.
#include "report/ReportEngine.h"

#include <QString>
#include <atomic>
#include <functional>

class QPainter;
class QPagedPaintDevice;

// Draws one page with the painter's user space in millimetres from the
// page's top left corner (the caller scales). With dataOnly only the master
// bands' items are drawn. highlight, when valid, is an item drawn marked
// (a search match).
void PaintReportPage(QPainter &painter, const TPreparedReport &report, int page, bool dataOnly = false,
                     int highlight = -1);

// Draws every page onto a paged device (printer or PDF writer), one device
// page per report page, scaled to the device's full page. progress(done,
// total) after each page; a raised *cancel stops it (false).
bool PaintReportPages(QPagedPaintDevice &device, const TPreparedReport &report, bool dataOnly,
                      const std::function<void(int, int)> &progress = {}, const std::atomic_bool *cancel = nullptr);

// The report as a PDF file (A4, the report's orientation), written through
// a temporary file so a failed or cancelled export leaves nothing behind.
// Title from the report; author "Orvik Ping", subject "Orvik Ping Standard
// Report" in the document's metadata. Safe on a worker thread.
bool WriteReportPdf(const QString &fileName, const TPreparedReport &report, bool dataOnly, QString *error,
                    const std::function<void(int, int)> &progress = {}, const std::atomic_bool *cancel = nullptr);
