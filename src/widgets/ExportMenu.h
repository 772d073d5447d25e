#pragma once
// The "Export ..." entries of a window's File menu: each asks the window's
// file chooser for a CSV or JSON file name (the file window's kinds 17 and
// 18) and writes a result table there off the window thread
// (data/TableExport.h).
#include "data/ResultFile.h"
#include "data/TableExport.h"

#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

struct TExportSource {
    QString Caption;    // "Ping results": the entries read "Ping results to CSV ..."
    QString ActionName; // "ExportPings": the entries are ExportPingsCsvAction, ExportPingsJsonAction
    std::function<ResultFile::TTableData()> Table; // the table as it is when asked
    TBlobTexts Texts = {}; // its blob fields that hold texts
};

// Adds the submenu to file. How each export ended is told through tell:
// where the file was written, or why it was not (failed). choose asks for
// the file name of a kind; empty when none was chosen.
QMenu *AddExportMenu(QMenu *file, QWidget *window, const QList<TExportSource> &sources,
                     std::function<void(const QString &text, bool failed)> tell,
                     std::function<QString(int kind)> choose);
