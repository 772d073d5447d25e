#pragma once
// The trace window's route monitor mode: the per-hop table (loss cell
// coloured by severity), the chart of every hop's average and loss, and the
// timeline of the selected hop. Thin: the run is TRouteMonitorController's.
#include <QWidget>
#include <memory>

class QTableWidget;
class TRouteCharts;
class TRouteMonitorController;

class TRouteMonitorPane : public QWidget {
    Q_OBJECT
public:
    explicit TRouteMonitorPane(QWidget *parent = nullptr);
    ~TRouteMonitorPane() override;

    TRouteMonitorController *Controller() const { return m_controller; }

    // The columns of the hop table.
    static QStringList Columns();
    // The loss cell's colour for a loss in %: none at 0, then yellow, orange
    // and red as it grows.
    static QColor LossColor(double lossPercent);

private:
    void refresh();
    void refreshTimeline();

    TRouteMonitorController *m_controller;
    QTableWidget *m_table;
    std::unique_ptr<TRouteCharts> m_charts;
};
