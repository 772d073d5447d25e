#pragma once
// The prepared report as plain text, HTML and RTF. Each takes the items to
// put out (all, or with dataOnly only the master bands' rows).
#include "report/ReportEngine.h"

#include <QByteArray>

// A page's texts as lines of characters, items side by side on a line in
// the order of their left edges (about 2 mm to a character); frames and
// rules are left out, and so are empty lines. UTF-8.
QStringList ReportTextLines(const TPreparedReport &report, int page, bool dataOnly);
QByteArray ReportToText(const TPreparedReport &report, bool dataOnly);

// One fixed-width block per page with every item absolutely placed (96 dpi
// pixels); empty lines kept; well-formed XHTML.
QByteArray ReportToHtml(const TPreparedReport &report, bool dataOnly);

// The pages' lines, headers and footers included, as paragraphs in the
// colour of each line's first item.
QByteArray ReportToRtf(const TPreparedReport &report, bool dataOnly);

// Writes bytes through a temporary file renamed into place, so that a
// failed or cancelled export leaves nothing behind (and an earlier file as
// it was). False with the reason in *error.
bool SaveReportFile(const QString &fileName, const QByteArray &bytes, QString *error);
