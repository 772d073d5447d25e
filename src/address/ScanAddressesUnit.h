#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"
#include "widgets/ChartModule.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class TAddressCheckController;
class TIndicatorLamp;
class TRichTextPane;

// The network calculator and subnet scanner ("Net Calculator"): wires its
// controls, actions and timers to a TAddressCheckController and the
// controller's signals to its panes, grid and charts. Keeps its controls
// between showings; the grid is emptied when it closes.
class TAddressCheckForm : public TModalForm {
    Q_OBJECT
public:
    explicit TAddressCheckForm(QWidget *parent = nullptr);

    TAddressCheckController *Controller() const { return m_controller; }
    // The colours go to the controller too.
    void SetPaneColors(const TPaneColors &colors) override;
    // Opens the trace route window on an address; set by the program.
    std::function<void(const QString &address)> TraceAddress;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    QWidget *buildControls();
    QWidget *buildCharts();
    void wireController();

    void GetIPInformationActionExecute();
    void LoadActionExecute();
    void SaveActionExecute();
    void TraceAddressActionExecute();
    void CmdActionExecute();
    void AddAressesInfoActionExecute();
    void PreviewSelectedAddressParams();
    void viewOptionsChanged();
    void busyChanged(bool busy);
    void rangeChanged();
    void convertChanged();

    TAddressCheckController *m_controller;
    bool m_waitCursor = false;

    QAction *LoadAction, *SaveAction, *RefreshAction, *ReportAction, *ExitAction, *ScanAction, *StopProcessAction,
        *GetIPInformationAction, *CheckSelectedAddressAction, *TraceAddressAction, *CmdAction, *AddAressesInfoAction;
    QAction *GraphView, *OrvikStandardInformationView, *CurrentDateView, *CurrentTimeView, *ViewIPAddress,
        *QuickAgregation, *FastSweep;

    QLineEdit *AddressEdit, *AddressNoEdit, *StepValueEdit;
    QLineEdit *SB[4], *EB[4], *CB[4];
    QLineEdit *IPv6StartEdit, *IPv6StartEnd, *CBStr, *CBDw, *CBBin, *CBv6;
    TRichTextPane *IPDebugMemo, *IPList;
    QTableView *RzDBGrid1;
    std::unique_ptr<TCalculatorCharts> m_charts;
    QLabel *StatusLabel;
    QWidget *ProgressPanel;
    QProgressBar *IPProgress;
    TIndicatorLamp *ProcessIndicator, *ConnectIndicator;
    QCheckBox *CheckedCurrentAddress;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TAddressCheckForm> AddressCheckForm;
