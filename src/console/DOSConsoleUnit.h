#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

#include <QColor>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;
class TDOSConsoleController;
class TIndicatorLamp;
class TPlainTextPane;

// The command console: a command line (or a preset) is run with its output
// captured into a console pane; every run is a row that can be browsed,
// saved, loaded and reported. Thin: the runs and the table are the
// controller's; this wires actions, controls and its signals.
class TDOSConsoleForm : public TModalForm {
    Q_OBJECT
public:
    explicit TDOSConsoleForm(QWidget *parent = nullptr);

    TDOSConsoleController *Controller() const { return m_controller; }
    // The colours go to the controller too.
    void SetPaneColors(const TPaneColors &colors) override;

    // The main window's shared actions offered here: its pane save ("Save
    // resultas ... ") in the File menu, its help, update, contact and about
    // actions in the Help menu.
    void SetSharedActions(QAction *saveText, const QList<QAction *> &help);

    // Asks the file window for a name of the kind (FunctionIndex); empty
    // when none was chosen. The program's start-up hands the file window
    // in (none until then); tests replace it.
    std::function<QString(int FunctionIndex)> ChooseFile;
    // Lets the operator pick a colour starting from the given one; false
    // when cancelled. The program's start-up hands the colour window in
    // (none until then); tests replace it.
    std::function<bool(QColor &color)> PickColor;
    // Opens the report window on the table of runs; set by the program.
    std::function<void()> OpenReport;

    // The console pane's colours and font.
    void SetTextColor(const QColor &color);
    void SetBackgroundColor(const QColor &color);
    void SetFontName(int index);
    void SetFontSize(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ExecuteCommandsActionExecute();
    void LoadActionExecute();
    void SaveActionExecute();
    void RefreshActionExecute();

    void buildActions();
    void buildMenus(QMenu *file, QMenu *edit, QMenu *tools);
    QWidget *buildToolBar();
    QWidget *buildNavigationBar();
    QWidget *buildWorkArea();
    QWidget *buildCommandBar();
    QWidget *buildStatusBar();
    void wireController();
    void paintColorButtons();

    TDOSConsoleController *m_controller = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_sharedSave = nullptr;

    QAction *LoadAction = nullptr;
    QAction *SaveAction = nullptr;
    QAction *ReportAction = nullptr;
    QAction *DOSConsoleAction = nullptr;
    QAction *RefreshAction = nullptr;
    QAction *CloseAction = nullptr;
    QAction *ExecuteCommandsAction = nullptr;
    QAction *StopProcessAction = nullptr;
    QAction *SelectTextColorAction = nullptr;
    QAction *SelectBgAction = nullptr;
    QAction *PriorAction = nullptr;
    QAction *NextAction = nullptr;

    QComboBox *FontName = nullptr;
    QComboBox *FontSize = nullptr;
    QToolButton *TextColorButton = nullptr;
    QToolButton *BgColorButton = nullptr;
    TIndicatorLamp *ProcessIndicator = nullptr;
    TIndicatorLamp *ConnectIndicator = nullptr;
    QCheckBox *PreviewCommands = nullptr;
    QLabel *CommandLabel = nullptr;
    QWidget *MemoPanel = nullptr;
    TPlainTextPane *ConsoleMemo = nullptr;
    QWidget *CommandsPanel = nullptr;
    QListWidget *CommandsList = nullptr;
    QLineEdit *CommandEdit = nullptr;
    QWidget *ParamsPanel = nullptr;
    QLineEdit *ParamsEdit = nullptr;
    QLabel *CmdNoLabel = nullptr;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TDOSConsoleForm> DOSConsoleForm;
