#include "widgets/ResultGrid.h"

#include "data/ResultTableModel.h"
#include "widgets/ResultCellDelegate.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <memory>
#include <typeinfo>

namespace {

// Widens the grid's shown columns that are narrower than what rows first to
// last show; never narrows one. Per column only the longest text of those
// rows is measured, so a batch of rows costs one text conversion per cell
// and one measurement per column.
void widenColumns(QTableView *grid, int first, int last)
{
    const QAbstractItemModel *model = grid->model();
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        int longestRow = -1;
        qsizetype longest = -1;
        for (int r = first; r <= last; ++r) {
            const qsizetype length = model->index(r, c).data().toString().size();
            if (length > longest) {
                longest = length;
                longestRow = r;
            }
        }
        if (longestRow < 0)
            continue;
        const QModelIndex index = model->index(longestRow, c);
        const int width = grid->itemDelegateForIndex(index)->sizeHint(option, index).width()
                          + (grid->showGrid() ? 1 : 0);
        if (width > grid->columnWidth(c))
            grid->setColumnWidth(c, width);
    }
}

} // namespace

void BindResultGrid(QTableView *grid, TResultTableModel *model)
{
    grid->verticalHeader()->hide();
    // The view's own delegate gives way to the one that keeps laid-out
    // texts; a grid's own delegate stays.
    if (QAbstractItemDelegate *own = grid->itemDelegate(); own && typeid(*own) == typeid(QStyledItemDelegate)) {
        grid->setItemDelegate(new TResultCellDelegate(grid));
        own->deleteLater();
    }
    // Fitting a column measures the rows in view (and its title); the rows
    // beyond are measured by widenColumns, a text conversion each.
    grid->horizontalHeader()->setResizeContentsPrecision(0);
    grid->setModel(model);
    const auto hide = [grid, model] {
        for (int c = 0; c < model->columnCount(); ++c)
            grid->setColumnHidden(c, model->IsColumnHidden(c));
    };
    // A new table (or a loaded file): columns fit what they show, measured
    // on the first and last rows so that a table of any size costs the same.
    const auto fit = [grid, model] {
        const int rows = model->rowCount();
        if (rows > 0) {
            constexpr int Sample = 1000;
            grid->resizeColumnsToContents();
            widenColumns(grid, 0, std::min(rows, Sample) - 1);
            if (rows > Sample)
                widenColumns(grid, std::max(Sample, rows - Sample), rows - 1);
        }
    };
    hide();
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [hide, fit] {
        hide();
        fit();
    });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, hide);

    // Rows come in one by one, often many in one turn of the event loop.
    // They are settled once after that turn: the first batch fits the
    // columns, later ones widen a column whose new values are wider (the
    // operator's widths stand otherwise), and the newest row is brought into
    // view while the grid showed its last row before the batch came.
    struct TArrivals {
        int first = -1; // first new row not yet settled, -1 when none
        bool following = true;
    };
    const auto arrivals = std::make_shared<TArrivals>();
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [arrivals] { arrivals->first = -1; });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, grid, [grid, arrivals] {
        if (arrivals->first >= 0)
            return;
        const QScrollBar *bar = grid->verticalScrollBar();
        arrivals->following = bar->value() >= bar->maximum();
    });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, [grid, model, fit, arrivals](const QModelIndex &, int first) {
        if (arrivals->first >= 0) {
            arrivals->first = std::min(arrivals->first, first);
            return;
        }
        arrivals->first = first;
        QMetaObject::invokeMethod(
            grid,
            [grid, model, fit, arrivals] {
                const int from = arrivals->first;
                arrivals->first = -1;
                if (from < 0 || from >= model->rowCount())
                    return;
                if (from == 0)
                    fit();
                else
                    widenColumns(grid, from, model->rowCount() - 1);
                if (arrivals->following)
                    grid->scrollToBottom();
            },
            Qt::QueuedConnection);
    });
}
