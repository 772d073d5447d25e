#pragma once
// The "Export ..." entries of a window's File menu: each asks the file window
// for a CSV or JSON file name (its kinds 17 and 18) and writes a result table
// there off the window thread (data/TableExport.h).
#include "data/ResultFile.h"

#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

struct TExportSource {
    QString Caption;    // "Ping results": the entries read "Ping results to CSV ..."
    QString ActionName; // "ExportPings": the entries are ExportPingsCsvAction, ExportPingsJsonAction
    std::function<ResultFile::TTableData()> Table; // the table as it is when asked
};

// Adds the submenu to file; a failed export is told through showError.
QMenu *AddExportMenu(QMenu *file, QWidget *window, const QList<TExportSource> &sources,
                     std::function<void(const QString &error)> showError);
