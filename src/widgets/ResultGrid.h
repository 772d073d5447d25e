#pragma once
// Shows a result table in a grid the way every window of the program does:
// the model's hidden columns hidden, no row-number header beside the table's
// own numbers, columns at least as wide as their contents as rows arrive
// (settled once per batch of rows, looking at the new rows only), and the
// newest row kept in view while the operator has not scrolled away from the
// bottom.
class QTableView;
class TResultTableModel;

void BindResultGrid(QTableView *grid, TResultTableModel *model);
