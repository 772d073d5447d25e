#include "data/ResultGrid.h"

#include "data/ResultTableModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <memory>

void BindResultGrid(QTableView *grid, TResultTableModel *model)
{
    grid->verticalHeader()->hide();
    grid->setModel(model);
    const auto hide = [grid, model] {
        for (int c = 0; c < model->columnCount(); ++c)
            grid->setColumnHidden(c, model->IsColumnHidden(c));
    };
    // Columns fit what they show when the first rows come in (or a file
    // was loaded); later the operator's widths stand.
    const auto fit = [grid, model] {
        if (model->rowCount() > 0)
            grid->resizeColumnsToContents();
    };
    hide();
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [hide, fit] {
        hide();
        fit();
    });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, hide);

    // Whether the grid showed its last row before rows were added.
    const auto following = std::make_shared<bool>(true);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, grid, [grid, following] {
        const QScrollBar *bar = grid->verticalScrollBar();
        *following = bar->value() >= bar->maximum();
    });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, [grid, fit, following](const QModelIndex &, int first) {
        if (first == 0)
            fit();
        if (*following)
            grid->scrollToBottom();
    });
}
