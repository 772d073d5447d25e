#pragma once
#include "data/ResultTable.h"
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

// One column of a grid over a result table.
struct TGridColumn {
    QString FieldName;
    QString Title;
    bool Hidden = false;
    bool ReadOnly = true;
};

// Item model for a grid bound to a result table: one row per posted row, in
// insertion order. The columns are the configured ones (a column whose field
// the table does not have shows empty cells) or, when none are configured,
// every field of the table titled by its name. Only columns configured as
// not read-only can be edited.
class TResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TResultTableModel(TResultTable *table, QObject *parent = nullptr);

    TResultTable *Table() const { return fTable; }
    void SetColumns(const QList<TGridColumn> &columns);
    QList<TGridColumn> Columns() const;
    // Column of a field name, -1 when the grid does not show it.
    int ColumnOf(const QString &fieldName) const;
    // Hidden columns are kept in the model; the view hides them.
    bool IsColumnHidden(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    int fieldOf(int column) const;
    void mapFields();

    QPointer<TResultTable> fTable;
    QList<TGridColumn> fColumns;
    QVector<int> fFieldOf; // table field of each configured column, -1 for none
};
