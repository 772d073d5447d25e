/*
 * Builds the command console window and hands every run to a TDOSConsoleController. The
 * constructor makes the actions first, because the menus, tool buttons and the Enter key of the
 * command fields all trigger them. It then lays out the tool bar, navigation bar, console pane
 * with its hidden presets list, command bar and status bar, and only then creates the controller
 * and connects its signals to those widgets. Commands go out through ExecuteCommandsAction, and
 * the controller's line, counter and preview signals come back into the pane and labels. The
 * pane's colours live in its palette, and both colour buttons are repainted from it after every
 * change.
 */
#include "console/DOSConsoleUnit.h"

#include "console/CommandRunner.h"
#include "console/DOSConsoleController.h"
#include "widgets/ExportMenu.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/PlainTextPane.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The global handle to the form; its header says the form is made on first use.
TFirstUse<TDOSConsoleForm> DOSConsoleForm;

namespace {

// These are the families in the FontName box, in box order. SetFontName indexes this list directly
// with the box index, so the two must stay in the same order. Index 0 is the family that both the
// constructor and Refresh reset to.
const QStringList FontNames = {QStringLiteral("Lucida Console"), QStringLiteral("Courier New"),
                               QStringLiteral("Courier"), QStringLiteral("Fixedsys")};
// These are the point sizes behind the FontSize box, by index; for example, index 1 is 10 points,
// the size the constructor selects.
const QList<int> FontSizes = {8, 10, 12, 14, 16, 18, 20, 24};

// Without setAutoFillBackground the palette's Window colour is not painted behind the widget, so
// setting the colour alone would show nothing.
void fillBackground(QWidget *w, const QColor &color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

} // namespace

// Both callbacks start as stubs: ChooseFile returns an empty name and PickColor reports a
// cancelled pick. Until the program replaces them, Load, Save and the colour actions therefore do
// nothing.
TDOSConsoleForm::TDOSConsoleForm(QWidget *parent)
    : TModalForm(parent), ChooseFile([](int) { return QString(); }), PickColor([](QColor &) { return false; })
{
    setObjectName(QStringLiteral("DOSConsoleForm"));
    setWindowTitle(QStringLiteral("Cmd Monitor"));
    DarkWindowColors(this);

    // The actions must exist before the menus and bars below, which only attach these pointers.
    // The tool buttons and the Enter handlers of the command fields share them too.
    buildActions();
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("ConsoleMenu"));
    m_fileMenu = bar->addMenu(QStringLiteral("File"));
    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    QMenu *tools = bar->addMenu(QStringLiteral("Tools"));
    m_helpMenu = bar->addMenu(QStringLiteral("&Help"));
    buildMenus(m_fileMenu, edit, tools);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Handing the menu bar to the layout puts it above all rows without making it one of them.
    layout->setMenuBar(bar);
    layout->addWidget(buildToolBar());
    layout->addWidget(buildNavigationBar());
    // Stretch 1 gives the work area all extra height; the other rows keep their size hints.
    layout->addWidget(buildWorkArea(), 1);
    layout->addWidget(buildCommandBar());
    layout->addWidget(buildStatusBar());

    // The controller is created after every widget, because wireController connects its signals
    // straight to them and SetTextColor writes into it.
    m_controller = new TDOSConsoleController(this);
    wireController();
    SetErrorPane(ConsoleMemo);
    // Index 0 and index 1 pick the first family and 10 points. These calls apply the font to the
    // pane, because the boxes were filled before their signals were connected.
    SetFontName(0);
    SetFontSize(1);
    SetBackgroundColor(Qt::black);
    SetTextColor(toQColor(TDOSConsoleController::ConsoleTextColor));

    setMinimumSize(760, 480);
    resize(900, 600);
    CentreOnScreen(this);
}

// Each QAction is shared by its menu entry and its button, so disabling one action, as
// RunningChanged does for ExecuteCommandsAction, disables every place it appears.
void TDOSConsoleForm::buildActions()
{
    using K = QKeySequence;
    LoadAction = WindowAction(this, "LoadAction", QStringLiteral("Load results ..."), K(Qt::CTRL | Qt::Key_L),
         [this] { LoadActionExecute(); });
    SaveAction = WindowAction(this, "SaveAction", QStringLiteral("Save"), K(), [this] { SaveActionExecute(); });
    ReportAction = WindowAction(this, "ReportAction", QStringLiteral("Report ... "), K(Qt::CTRL | Qt::Key_P), [this] {
        if (OpenReport)
            OpenReport();
    });
    // This hands the command field's text to the controller's interpreter. It does not go through
    // ExecuteCommand and does not clear the field.
    DOSConsoleAction = WindowAction(this, "DOSConsoleAction", QStringLiteral("Command prompt ... "), K(Qt::ALT | Qt::Key_C),
         [this] { m_controller->OpenInterpreter(CommandEdit->text()); });
    RefreshAction = WindowAction(this, "RefreshAction", QStringLiteral("Refresh ... "), K(Qt::Key_F5),
         [this] { RefreshActionExecute(); });
    // QDialog::reject ends in done(), which stops a running process before the window closes.
    CloseAction = WindowAction(this, "CloseAction", QStringLiteral("Close ... "), K(Qt::ALT | Qt::Key_X), [this] { reject(); });
    ExecuteCommandsAction = WindowAction(this, "ExecuteCommandsAction", QStringLiteral("Execute command ... "), K(Qt::Key_F9),
         [this] { ExecuteCommandsActionExecute(); });
    StopProcessAction = WindowAction(this, "StopProcessAction", QStringLiteral("Stop process ..."), K(Qt::Key_Escape),
         [this] { m_controller->StopProcess(); });
    SelectTextColorAction = WindowAction(this, "SelectTextColorAction", QStringLiteral("Text color ... "), K(Qt::ALT | Qt::Key_T),
         [this] {
             // The picker starts from the pane's current text colour and edits this copy in place;
             // the colour is applied only when the pick is confirmed.
             QColor color = ConsoleMemo->palette().color(QPalette::Text);
             if (PickColor(color))
                 SetTextColor(color);
         });
    SelectBgAction = WindowAction(this, "SelectBgAction", QStringLiteral("Background color ... "), K(Qt::ALT | Qt::Key_B), [this] {
        // The Base role holds the pane background, so the picker starts from the colour actually
        // shown behind the text.
        QColor color = ConsoleMemo->palette().color(QPalette::Base);
        if (PickColor(color))
            SetBackgroundColor(color);
    });
    // Prior and Next have no shortcut and no menu entry; the navigation bar's arrow buttons are
    // the only way to reach them.
    PriorAction = WindowAction(this, "PriorAction", QStringLiteral("Prior"), K(), [this] { m_controller->Prior(); });
    NextAction = WindowAction(this, "NextAction", QStringLiteral("Next"), K(), [this] { m_controller->Next(); });
}

void TDOSConsoleForm::buildMenus(QMenu *file, QMenu *edit, QMenu *tools)
{
    file->addAction(LoadAction);
    // The export reads the controller's results only when it runs, so it writes the runs as they
    // stand at that moment. A failure goes to ShowFailure, and any other message is added to the
    // pane in the Debug colour.
    AddExportMenu(file, this,
                  {{QStringLiteral("Cmd results"), QStringLiteral("ExportCmd"),
                    [this] { return ResultFile::TableData(*m_controller->Results()); },
                    {{QStringLiteral("Results"), Utf8BlobText}}}},
                  [this](const QString &text, bool failed) {
                      if (failed)
                          ShowFailure(text);
                      else
                          ConsoleMemo->AddLine(text, PaneColors().Debug);
                  },
                  [this](int kind) { return ChooseFile(kind); });
    file->addSeparator();
    file->addAction(RefreshAction);
    file->addAction(ReportAction);
    file->addSeparator();
    file->addAction(CloseAction);

    AddEditMenu(edit, this, {"EditUndo", "EditCut", "EditPaste", "EditDelete", "EditSelectAll"});

    tools->addAction(DOSConsoleAction);
    tools->addSeparator();
    tools->addAction(ExecuteCommandsAction);
    tools->addAction(StopProcessAction);
    tools->addSeparator();
    tools->addAction(SelectTextColorAction);
    tools->addAction(SelectBgAction);
}

// The save action is inserted only once, because m_sharedSave stays set and later calls leave the
// File menu alone. The Help menu is cleared and refilled on every call. Putting the action before
// RefreshAction and then a separator before RefreshAction gives the order separator, Save,
// separator, Refresh. A null saveText adds nothing.
void TDOSConsoleForm::SetSharedActions(QAction *saveText, const QList<QAction *> &help)
{
    if (saveText && !m_sharedSave) {
        m_sharedSave = saveText;
        m_fileMenu->insertAction(RefreshAction, saveText);
        m_fileMenu->insertSeparator(RefreshAction);
    }
    m_helpMenu->clear();
    m_helpMenu->addActions(help);
}

QWidget *TDOSConsoleForm::buildToolBar()
{
    QWidget *panel = ToolPanel(this, QStringLiteral("ControlPanel"));
    // The static_cast relies on ToolPanel giving the panel a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(panel->layout());
    row->addWidget(ActionButton(panel, "LoadButton", QStringLiteral("Load"), style()->standardIcon(QStyle::SP_DialogOpenButton), LoadAction));
    row->addWidget(ActionButton(panel, "SaveButton", QStringLiteral("Save"), style()->standardIcon(QStyle::SP_DialogSaveButton), SaveAction));
    row->addWidget(
        ActionButton(panel, "ReportButton", QStringLiteral("Report"), style()->standardIcon(QStyle::SP_FileDialogDetailedView), ReportAction));
    row->addWidget(ActionButton(panel, "CmdButton", QStringLiteral("Cmd"), style()->standardIcon(QStyle::SP_ComputerIcon), DOSConsoleAction));
    row->addSpacing(10);

    FontName = new QComboBox(panel);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->addItems(FontNames);
    // The connection is made after addItems, so the index 0 selected while filling the box does
    // not call SetFontName before ConsoleMemo exists.
    connect(FontName, &QComboBox::currentIndexChanged, this, &TDOSConsoleForm::SetFontName);
    row->addWidget(FontName);
    FontSize = new QComboBox(panel);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    for (int size : FontSizes)
        FontSize->addItem(QString::number(size));
    // Index 1 is chosen before connecting, for the same reason: SetFontSize would touch a
    // ConsoleMemo that has not been built yet.
    FontSize->setCurrentIndex(1);
    connect(FontSize, &QComboBox::currentIndexChanged, this, &TDOSConsoleForm::SetFontSize);
    row->addWidget(FontSize);
    row->addSpacing(10);

    // These buttons have no caption. paintColorButtons replaces their placeholder icons with
    // colour swatches.
    TextColorButton = ActionButton(panel, "TextColorButton", QString(), style()->standardIcon(QStyle::SP_CustomBase), SelectTextColorAction);
    BgColorButton = ActionButton(panel, "BgColorButton", QString(), style()->standardIcon(QStyle::SP_CustomBase), SelectBgAction);
    row->addWidget(TextColorButton);
    row->addWidget(BgColorButton);
    row->addSpacing(10);
    row->addWidget(ActionButton(panel, "StopButton", QStringLiteral("Stop"), style()->standardIcon(QStyle::SP_BrowserStop), StopProcessAction));
    row->addStretch(1);

    // Both lamps start dark; the controller's ProcessLit signal lights the process lamp.
    ProcessIndicator = new TIndicatorLamp(QStringLiteral("Process"), panel);
    ProcessIndicator->setObjectName(QStringLiteral("ProcessIndicator"));
    ProcessIndicator->setLit(false);
    ConnectIndicator = new TIndicatorLamp(QStringLiteral("Connected"), panel);
    ConnectIndicator->setObjectName(QStringLiteral("ConnectIndicator"));
    ConnectIndicator->setLit(false);
    row->addWidget(ProcessIndicator);
    row->addWidget(ConnectIndicator);
    return panel;
}

QWidget *TDOSConsoleForm::buildNavigationBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("NavigationPanel"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(ActionButton(bar, "PriorButton", QString(), style()->standardIcon(QStyle::SP_ArrowBack), PriorAction));
    row->addWidget(ActionButton(bar, "NextButton", QString(), style()->standardIcon(QStyle::SP_ArrowForward), NextAction));
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Refresh"), bar));
    row->addWidget(ActionButton(bar, "RefreshButton", QString(), style()->standardIcon(QStyle::SP_BrowserReload), RefreshAction));
    row->addStretch(1);
    PreviewCommands = new QCheckBox(QStringLiteral("Preview commands"), bar);
    PreviewCommands->setObjectName(QStringLiteral("PreviewCommands"));
    PreviewCommands->setChecked(false);
    // The presets list and the params field are shown and hidden together. Both are built hidden,
    // which matches the unchecked box.
    connect(PreviewCommands, &QCheckBox::toggled, this, [this](bool on) {
        CommandsPanel->setVisible(on);
        ParamsPanel->setVisible(on);
    });
    row->addWidget(PreviewCommands);
    return bar;
}

QWidget *TDOSConsoleForm::buildWorkArea()
{
    auto *area = new QWidget(this);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    auto *commandLine = new QHBoxLayout;
    commandLine->addWidget(new QLabel(QStringLiteral("Command:"), area));
    CommandLabel = new QLabel(area);
    CommandLabel->setObjectName(QStringLiteral("CommandLabel"));
    // CommandLabel takes the rest of the row and shows the text of the controller's Previewed
    // signal.
    commandLine->addWidget(CommandLabel, 1);
    column->addLayout(commandLine);

    MemoPanel = new QWidget(area);
    MemoPanel->setObjectName(QStringLiteral("MemoPanel"));
    auto *row = new QHBoxLayout(MemoPanel);
    row->setContentsMargins(3, 3, 3, 3);
    ConsoleMemo = new TPlainTextPane(MemoPanel);
    ConsoleMemo->setObjectName(QStringLiteral("ConsoleMemo"));
    // Output only ever arrives through the controller's signals, so the pane is read-only and
    // keeps no undo history that would grow with every line.
    ConsoleMemo->setReadOnly(true);
    ConsoleMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ConsoleMemo->setTabChangesFocus(false);
    ConsoleMemo->setUndoRedoEnabled(false);
    // The pane's focus is passed on as the form's PaneFocused, so listeners of the form learn
    // which pane is active.
    connect(ConsoleMemo, &TPlainTextPane::focused, this, [this](TPlainTextPane *p) { emit PaneFocused(p); });
    row->addWidget(ConsoleMemo, 1);

    CommandsPanel = new QWidget(MemoPanel);
    CommandsPanel->setObjectName(QStringLiteral("CommandsPanel"));
    auto *list = new QVBoxLayout(CommandsPanel);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addWidget(PaneHeader(QStringLiteral("Commands"), CommandsPanel));
    CommandsList = new QListWidget(CommandsPanel);
    CommandsList->setObjectName(QStringLiteral("CommandsList"));
    CommandsList->addItems(ConsolePresets());
    // The filter sends this list's key events through eventFilter, so arrow keys and Enter drive
    // the command field.
    CommandsList->installEventFilter(this);
    connect(CommandsList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { CommandEdit->setText(item->text()); });
    list->addWidget(CommandsList, 1);
    CommandsPanel->setFixedWidth(170);
    CommandsPanel->hide();
    row->addWidget(CommandsPanel);
    column->addWidget(MemoPanel, 1);
    return area;
}

QWidget *TDOSConsoleForm::buildCommandBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CommandPanel"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("Enter command"), bar));
    CommandEdit = new QLineEdit(bar);
    CommandEdit->setObjectName(QStringLiteral("CommandEdit"));
    // Enter in either field triggers the same action, so the command and params always run
    // together.
    connect(CommandEdit, &QLineEdit::returnPressed, ExecuteCommandsAction, &QAction::trigger);
    row->addWidget(CommandEdit, 2);

    ParamsPanel = new QWidget(bar);
    ParamsPanel->setObjectName(QStringLiteral("ParamsPanel"));
    auto *params = new QHBoxLayout(ParamsPanel);
    params->setContentsMargins(0, 0, 0, 0);
    params->addWidget(new QLabel(QStringLiteral("Enter params"), ParamsPanel));
    ParamsEdit = new QLineEdit(ParamsPanel);
    ParamsEdit->setObjectName(QStringLiteral("ParamsEdit"));
    connect(ParamsEdit, &QLineEdit::returnPressed, ExecuteCommandsAction, &QAction::trigger);
    params->addWidget(ParamsEdit, 1);
    ParamsPanel->hide();
    row->addWidget(ParamsPanel, 2);
    row->addWidget(ActionButton(bar, "ExecuteButton", QString(), style()->standardIcon(QStyle::SP_MediaPlay), ExecuteCommandsAction));
    return bar;
}

QWidget *TDOSConsoleForm::buildStatusBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StatusPanel"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    // The label starts at 0; CounterChanged later overwrites its text directly.
    CmdNoLabel = new QLabel(QStringLiteral("0"), bar);
    CmdNoLabel->setObjectName(QStringLiteral("CmdNoLabel"));
    row->addWidget(CmdNoLabel);
    row->addWidget(new QLabel(QStringLiteral("Command No"), bar));
    row->addStretch(1);
    return bar;
}

void TDOSConsoleForm::wireController()
{
    // Each connection uses a widget as its context, so it is dropped when that widget goes.
    // RunningChanged disables Execute during a run, so the menu, the button and Enter cannot start
    // another command.
    TDOSConsoleController *c = m_controller;
    connect(c, &TDOSConsoleController::Line, ConsoleMemo,
            [this](const QString &text, TColor color) { ConsoleMemo->AddLine(text, color); });
    connect(c, &TDOSConsoleController::PaneCleared, ConsoleMemo, [this] { ConsoleMemo->Clear(); });
    connect(c, &TDOSConsoleController::PaneScrolled, ConsoleMemo, [this] { ConsoleMemo->ScrollToEnd(); });
    connect(c, &TDOSConsoleController::ProcessLit, ProcessIndicator, [this] { ProcessIndicator->setLit(true); });
    connect(c, &TDOSConsoleController::RunningChanged, this,
            [this](bool running) { ExecuteCommandsAction->setEnabled(!running); });
    connect(c, &TDOSConsoleController::FocusCommand, CommandEdit, [this] { CommandEdit->setFocus(); });
    connect(c, &TDOSConsoleController::CounterChanged, CmdNoLabel, &QLabel::setText);
    connect(c, &TDOSConsoleController::Previewed, CommandLabel, &QLabel::setText);
}

// ---- Colours and font -------------------------------------------------------

// The colour buttons show the pane's colours: a letter in the text colour
// on the background colour.
void TDOSConsoleForm::paintColorButtons()
{
    const QPalette pal = ConsoleMemo->palette();
    // Each swatch is a 22 by 22 icon: a grey-bordered square filled with back, with a bold A drawn
    // only when letter is valid. The background button passes an invalid QColor, so it shows the
    // plain colour.
    const auto swatch = [](const QColor &back, const QColor &letter) {
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(QColor(160, 160, 164));
        p.setBrush(back);
        p.drawRect(1, 1, 20, 20);
        if (letter.isValid()) {
            QFont font = p.font();
            font.setBold(true);
            font.setPixelSize(15);
            p.setFont(font);
            p.setPen(letter);
            p.drawText(QRect(1, 1, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
        }
        return QIcon(pixmap);
    };
    TextColorButton->setIcon(swatch(pal.color(QPalette::Base), pal.color(QPalette::Text)));
    BgColorButton->setIcon(swatch(pal.color(QPalette::Base), QColor()));
}

void TDOSConsoleForm::SetTextColor(const QColor &color)
{
    // The controller keeps its own copy of the colour, in its TColor type.
    m_controller->TextColor = toTColor(color);
    QPalette pal = ConsoleMemo->palette();
    pal.setColor(QPalette::Text, color);
    ConsoleMemo->setPalette(pal);
    // The whole pane takes the colour, as a one-colour console does.
    ConsoleMemo->SetAllColor(color);
    paintColorButtons();
}

void TDOSConsoleForm::SetBackgroundColor(const QColor &color)
{
    QPalette pal = ConsoleMemo->palette();
    pal.setColor(QPalette::Base, color);
    ConsoleMemo->setPalette(pal);
    // MemoPanel has 3-pixel margins around the pane, so colouring it makes that border match the
    // background.
    fillBackground(MemoPanel, color);
    paintColorButtons();
}

void TDOSConsoleForm::SetFontName(int index)
{
    // Out-of-range indexes are ignored, including the -1 a QComboBox reports when it is empty.
    if (index < 0 || index >= FontNames.size())
        return;
    // Moving the box emits currentIndexChanged, which re-enters this method with the same index.
    // The inner call applies the font, and then the outer call applies it again.
    if (FontName->currentIndex() != index)
        FontName->setCurrentIndex(index); // comes back here
    // The font starts from the pane's current one, so only the family changes and the size is
    // kept.
    QFont font = ConsoleMemo->font();
    // These families are seldom installed on Linux: a fixed-pitch one stands in.
    font.setFamilies({FontNames.at(index), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    // The TypeWriter hint and fixed pitch make the matcher prefer a monospace face if none of the
    // listed families is found.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    ConsoleMemo->setFont(font);
}

void TDOSConsoleForm::SetFontSize(int index)
{
    if (index < 0 || index >= FontSizes.size())
        return;
    if (FontSize->currentIndex() != index)
        FontSize->setCurrentIndex(index);
    QFont font = ConsoleMemo->font();
    // Only the size changes; the family chosen by SetFontName stays.
    font.setPointSize(FontSizes.at(index));
    ConsoleMemo->setFont(font);
}

// ---- Showing and closing ----------------------------------------------------

void TDOSConsoleForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Focus moves to the command field only for shows the program requests, not for spontaneous
    // ones from the window system.
    if (!event->spontaneous())
        CommandEdit->setFocus();
}

void TDOSConsoleForm::done(int result)
{
    // Closing ends a run in progress as Stop does.
    if (m_controller->Running())
        m_controller->StopProcess();
    TModalForm::done(result);
}

bool TDOSConsoleForm::eventFilter(QObject *watched, QEvent *event)
{
    // Release copies the current item, so stepping with the arrow keys keeps the command field in
    // step with the list after it has moved its selection.
    if (watched == CommandsList && (event->type() == QEvent::KeyRelease || event->type() == QEvent::KeyPress)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (event->type() == QEvent::KeyRelease && CommandsList->currentItem())
            CommandEdit->setText(CommandsList->currentItem()->text());
        // Enter copies the current item and runs it. Returning true consumes the key, so the list
        // never sees it.
        if (event->type() == QEvent::KeyPress && enter) {
            if (CommandsList->currentItem())
                CommandEdit->setText(CommandsList->currentItem()->text());
            ExecuteCommandsAction->trigger();
            return true;
        }
    }
    return TModalForm::eventFilter(watched, event);
}

// ---- Actions ----------------------------------------------------------------

void TDOSConsoleForm::ExecuteCommandsActionExecute()
{
    // The command field is cleared only when ExecuteCommand returns true; otherwise the text stays
    // for correction. The params field is kept either way.
    if (m_controller->ExecuteCommand(CommandEdit->text(), ParamsEdit->text()))
        CommandEdit->clear();
}

void TDOSConsoleForm::RefreshActionExecute()
{
    // Refresh resets the family to index 0 but leaves the size alone. The default black background
    // and console text colour are restored after the controller refreshes.
    SetFontName(0);
    m_controller->Refresh();
    SetBackgroundColor(Qt::black);
    SetTextColor(toQColor(TDOSConsoleController::ConsoleTextColor));
}

void TDOSConsoleForm::LoadActionExecute()
{
    // An empty name means nothing was chosen, and nothing is loaded.
    const QString file = ChooseFile(13);
    if (!file.isEmpty())
        m_controller->LoadResults(file);
}

void TDOSConsoleForm::SaveActionExecute()
{
    const QString file = ChooseFile(14);
    if (!file.isEmpty())
        m_controller->SaveResults(file);
}

void TDOSConsoleForm::SetPaneColors(const TPaneColors &colors)
{
    TModalForm::SetPaneColors(colors);
    // The base form applies the colours first; the controller keeps its own copy.
    m_controller->Colors = colors;
}
