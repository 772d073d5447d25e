/*
 * Shows a route monitor run: a vertical splitter with the hop table above and the route charts
 * below, all fed by the controller this pane owns. Each Updated redraws the table from the
 * controller's statistics and names, passes every hop's average and loss to the hop chart, and
 * refreshes the selected hop's timeline. A selection change refreshes only the timeline.
 */
#include "trace/RouteMonitorPane.h"

#include "widgets/ChartModule.h"
#include "trace/RouteMonitorController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indexes in Columns' order. From ColLoss on, they take HopFigureTexts' values in sequence.
enum { ColHop, ColAddress, ColName, ColLoss, ColSent, ColReceived, ColLast, ColAvg, ColBest, ColWorst, ColStDev, ColJitter };

// The timeline shows the last cycles only.
constexpr int TimelinePoints = 300;

} // namespace

TRouteMonitorPane::TRouteMonitorPane(QWidget *parent)
    : QWidget(parent), m_controller(new TRouteMonitorController(this))
{
    setObjectName(QStringLiteral("RouteMonitorPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);

    // The column count comes from Columns, so the labels and the table width stay in step.
    m_table = new QTableWidget(0, int(Columns().size()), splitter);
    m_table->setObjectName(QStringLiteral("RouteHopTable"));
    m_table->setHorizontalHeaderLabels(Columns());
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The Name column takes the spare width; every other column fits its contents.
    m_table->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);

    auto *charts = new QWidget(splitter);
    auto *row = new QHBoxLayout(charts);
    row->setContentsMargins(0, 0, 0, 0);
    m_charts = MakeChart(&TChartFactories::Route);
    row->addWidget(m_charts->HopView(), 1);
    row->addWidget(m_charts->TimelineView(), 1);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    connect(m_controller, &TRouteMonitorController::Updated, this, &TRouteMonitorPane::refresh);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &TRouteMonitorPane::refreshTimeline);
}

TRouteMonitorPane::~TRouteMonitorPane() = default;

QStringList TRouteMonitorPane::Columns()
{
    return {QStringLiteral("Hop"),  QStringLiteral("Address"), QStringLiteral("Name"), QStringLiteral("Loss %"),
            QStringLiteral("Sent"), QStringLiteral("Received"), QStringLiteral("Last"), QStringLiteral("Avg"),
            QStringLiteral("Best"), QStringLiteral("Worst"),   QStringLiteral("StDev"), QStringLiteral("Jitter")};
}

QColor TRouteMonitorPane::LossColor(double lossPercent)
{
    // An invalid QColor marks no loss; refresh tests isValid to clear the cell. For example, 3 %
    // gives yellow, 10 % orange and 20 % or more red.
    if (lossPercent <= 0)
        return {};
    if (lossPercent < 5)
        return QColor(230, 200, 60);
    if (lossPercent < 20)
        return QColor(240, 140, 40);
    return QColor(220, 50, 50);
}

void TRouteMonitorPane::refresh()
{
    const QList<THopStats> hops = m_controller->Stats().Hops();
    // The selection is read before the row count changes, to tell whether the operator has picked
    // a row yet.
    const int selected = m_table->currentRow();
    m_table->setRowCount(int(hops.size()));
    QList<double> averages, losses;
    const auto set = [this](int row, int column, const QString &text) {
        // Each cell item is created once and right-aligned unless it holds text. Later calls
        // change the text only when it differs, so unchanged cells are left alone.
        QTableWidgetItem *item = m_table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            if (column != ColAddress && column != ColName)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
        if (item->text() != text)
            item->setText(text);
        return item;
    };
    for (int row = 0; row < hops.size(); ++row) {
        const THopStats &h = hops.at(row);
        set(row, ColHop, QString::number(h.Hop));
        // Several nodes at a balanced hop: each on a line of the cell.
        set(row, ColAddress, h.Addresses.isEmpty() ? QStringLiteral("???") : h.Addresses.join(QLatin1Char('\n')));
        QStringList names;
        for (const QString &address : h.Addresses)
            names << m_controller->Name(address);
        set(row, ColName, names.join(QLatin1Char('\n')));
        const QStringList figures = HopFigureTexts(h); // Loss % to Jitter
        for (int i = 0; i < figures.size(); ++i)
            set(row, ColLoss + i, figures.at(i));
        QTableWidgetItem *loss = m_table->item(row, ColLoss);
        // The loss cell's background follows LossColor. With no loss, both brushes are reset to
        // the defaults, and coloured cells get black text.
        const QColor color = LossColor(h.LossPercent());
        loss->setBackground(color.isValid() ? QBrush(color) : QBrush());
        loss->setForeground(color.isValid() ? QBrush(Qt::black) : QBrush());
        averages << h.Avg();
        losses << h.LossPercent();
    }
    // Cells with several addresses take several lines, so row heights are recomputed.
    m_table->resizeRowsToContents();
    m_charts->SetHops(averages, losses);
    // On the first fill with hops, the last hop is selected. A selection the operator made is
    // kept.
    if (selected < 0 && !hops.isEmpty())
        m_table->selectRow(int(hops.size()) - 1);
    refreshTimeline();
}

void TRouteMonitorPane::refreshTimeline()
{
    // Table row r is taken as hop r + 1, following the order of Stats().Hops().
    const int row = m_table->currentRow();
    if (row < 0) {
        m_charts->SetTimeline(0, {});
        return;
    }
    const QList<QPointF> points = m_controller->Timeline(row + 1);
    // Only the last 300 points go to the chart: with 1000 points, the slice starts at 700.
    m_charts->SetTimeline(row + 1, points.mid(std::max(0, int(points.size()) - TimelinePoints)));
}
