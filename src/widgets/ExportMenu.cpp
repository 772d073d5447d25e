/*
 * Builds an "Export ..." submenu under the given File menu, with one CSV entry and one JSON entry
 * for each table source. Choosing an entry asks choose for a file name and copies the source's
 * table on the window thread. The copy is then written on a background worker shared by the menu's
 * entries, and the outcome is reported through tell.
 */
#include "widgets/ExportMenu.h"

#include "data/TableExport.h"
#include "support/BackgroundWorker.h"

#include <QAction>
#include <QMenu>

QMenu *AddExportMenu(QMenu *file, QWidget *window, const QList<TExportSource> &sources,
                     std::function<void(const QString &text, bool failed)> tell,
                     std::function<QString(int kind)> choose)
{
    QMenu *menu = file->addMenu(QStringLiteral("Export ..."));
    menu->setObjectName(QStringLiteral("ExportMenu"));
    menu->setToolTipsVisible(true);
    // Exports of one window run one after another on a worker of their own.
    auto *worker = new TBackgroundWorker(menu);
    // Each format pairs its enum value with the suffix of the action's object name, the label
    // shown, and the kind passed to choose.
    const struct {
        TExportFormat format;
        const char *name;
        const char *text;
        int kind;
    } formats[] = {{TExportFormat::Csv, "Csv", "CSV", 17}, {TExportFormat::Json, "Json", "JSON", 18}};
    // Entries are added source by source, CSV before JSON, so the menu follows the order of
    // sources.
    for (const TExportSource &source : sources) {
        for (const auto &f : formats) {
            QAction *a = menu->addAction(QStringLiteral("%1 to %2 ...").arg(source.Caption, QLatin1String(f.text)));
            a->setObjectName(source.ActionName + QLatin1String(f.name) + QStringLiteral("Action"));
            if (f.format == TExportFormat::Csv)
                a->setToolTip(QStringLiteral("Texts that begin with =, +, -, @, a tab or a carriage return are "
                                             "written with a ' before them, so a spreadsheet shows them rather "
                                             "than running them."));
            const TExportFormat format = f.format;
            const int kind = f.kind;
            // The connection's context is window, so the entry stops acting once the window is
            // destroyed. The source is captured by value, and its Table is called only at click
            // time.
            QObject::connect(a, &QAction::triggered, window, [worker, source, format, kind, tell, choose] {
                const QString fileName = choose(kind);
                // An empty name means nothing was chosen: nothing is written and tell is not
                // called.
                if (fileName.isEmpty())
                    return;
                // The table is copied here, on the window thread, so the worker writes the table
                // as it was at the click.
                const ResultFile::TTableData data = source.Table();
                worker->Run<QString>(
                    [data, fileName, format, texts = source.Texts] {
                        QString error;
                        ExportTable(data, fileName, format, &error, nullptr, texts);
                        return error;
                    },
                    [tell, caption = source.Caption, fileName](QString error) {
                        // tell may be an empty function; the outcome is then dropped.
                        if (!tell)
                            return;
                        // For example, caption "Ping results" and file p.csv give "Ping results
                        // written to p.csv".
                        if (error.isEmpty())
                            tell(QStringLiteral("%1 written to %2").arg(caption, fileName), false);
                        else
                            tell(error, true);
                    });
            });
        }
    }
    return menu;
}
