/*
 * Connects a TResultTable to Qt item views. The constructor turns the table's append, change and
 * reset signals into the matching model notifications, so a bound view stays in step with rows
 * posted elsewhere. fieldOf maps each grid column to a table field, either by position when no
 * columns are configured or through fFieldOf. mapFields rebuilds fFieldOf on SetColumns and on
 * every table reset. Grid edits go back through TResultTable::SetValue, so they follow the table's
 * conversion rules.
 */
#include "data/ResultTableModel.h"

TResultTableModel::TResultTableModel(TResultTable *table, QObject *parent)
    : QAbstractTableModel(parent), fTable(table)
{
    // RowAboutToBeAppended arrives before the table counts the new row, so beginInsertRows runs
    // while rowCount still gives the old count; RowAppended then closes the insertion.
    connect(table, &TResultTable::RowAboutToBeAppended, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(table, &TResultTable::RowAppended, this, [this](int) { endInsertRows(); });
    connect(table, &TResultTable::RowChanged, this, [this](int row) {
        // With zero columns, index(row, -1) would be invalid, so no range is sent.
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(table, &TResultTable::AboutToReset, this, [this] { beginResetModel(); });
    connect(table, &TResultTable::Reset, this, [this] {
        // A reset may have replaced the table's fields, so the column-to-field indices are looked
        // up again before views query the model.
        mapFields();
        endResetModel();
    });
}

void TResultTableModel::SetColumns(const QList<TGridColumn> &columns)
{
    beginResetModel();
    fColumns = columns;
    mapFields();
    endResetModel();
}

// The configured columns' fields, looked up once per change of columns or
// fields rather than for every cell shown.
void TResultTableModel::mapFields()
{
    fFieldOf.clear();
    for (const TGridColumn &c : std::as_const(fColumns))
        fFieldOf << (fTable ? fTable->FieldIndex(c.FieldName) : -1);
}

QList<TGridColumn> TResultTableModel::Columns() const
{
    // With no configured columns, every field is listed under its own name, shown and read-only
    // ({name, title, Hidden=false, ReadOnly=true}).
    if (!fColumns.isEmpty() || !fTable)
        return fColumns;
    QList<TGridColumn> all;
    for (const TFieldDef &f : fTable->FieldDefs())
        all.append({f.Name, f.Name, false, true});
    return all;
}

int TResultTableModel::ColumnOf(const QString &fieldName) const
{
    const QList<TGridColumn> columns = Columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TResultTableModel::IsColumnHidden(int column) const
{
    return column >= 0 && column < fColumns.size() && fColumns.at(column).Hidden;
}

int TResultTableModel::fieldOf(int column) const
{
    if (!fTable)
        return -1;
    if (fColumns.isEmpty())
        return column < fTable->FieldCount() ? column : -1;
    return fFieldOf.value(column, -1);
}

int TResultTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !fTable ? 0 : fTable->RecordCount();
}

int TResultTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !fTable)
        return 0;
    return fColumns.isEmpty() ? fTable->FieldCount() : int(fColumns.size());
}

QVariant TResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const int field = fieldOf(index.column());
    if (field < 0)
        return QVariant();
    const QVariant v = fTable->Value(index.row(), field);
    // A null shows as an empty text but stays null under EditRole, so an editor can tell "no
    // value" from an empty string.
    if (v.isNull())
        return role == Qt::EditRole ? QVariant() : QVariant(QString());
    // Blob bytes are never drawn: DisplayRole gets a placeholder, while EditRole still returns the
    // bytes.
    if (role == Qt::DisplayRole && fTable->FieldDefs().at(field).Type == TFieldType::Blob)
        return QStringLiteral("(BLOB)");
    return v;
}

QVariant TResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (!fColumns.isEmpty())
            return section >= 0 && section < fColumns.size() ? QVariant(fColumns.at(section).Title) : QVariant();
        if (fTable && section >= 0 && section < fTable->FieldCount())
            return fTable->FieldDefs().at(section).Name;
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TResultTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editing needs a configured column that is not read-only and whose field the table has. With
    // no configured columns, the size check fails for every column.
    if (index.isValid() && index.column() < fColumns.size() && !fColumns.at(index.column()).ReadOnly
        && fieldOf(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TResultTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // flags has already ensured fieldOf gives a real field and the table exists. SetValue's false,
    // for a bad row or a value the field cannot take, becomes setData's result.
    return fTable->SetValue(index.row(), fieldOf(index.column()), value);
}
