#pragma once
#include "data/ResultTableModel.h"
#include <QObject>

// Binds a result table to the grids and report data sets that show it. Its
// model is the one grids attach to; a data module configures the columns.
class TDataSource : public QObject {
    Q_OBJECT
public:
    TDataSource(const QString &name, TResultTable *dataSet, QObject *parent = nullptr)
        : QObject(parent), fDataSet(dataSet), fModel(new TResultTableModel(dataSet, this))
    {
        setObjectName(name);
    }

    TResultTable *DataSet() const { return fDataSet; }
    TResultTableModel *Model() const { return fModel; }

private:
    TResultTable *fDataSet;
    TResultTableModel *fModel;
};
