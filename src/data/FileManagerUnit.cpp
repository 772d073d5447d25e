/*
 * Implements the modal file window that asks the operator for a path for one file kind, and
 * AskFileName, which sets FunctionIndex, runs the window and returns FileName. The constructor
 * builds the actions first and then the widgets: folder tree on the left, file list on the right,
 * name row below. The tree's current index drives the list through ShellTreeChange, which also
 * feeds the folder history unless HistoryProcess marks a back or forward step. A search starts
 * m_search, receives SearchFinished, then adds results to the pane in slices on a zero-interval
 * timer until EndSearch; done stops any search still running. SetBusy counts nested busy periods,
 * so the wait cursor is set and restored only once.
 */
#include "data/FileManagerUnit.h"
#include "widgets/IndicatorLamp.h"
#include "data/FileManagerSearch.h"
#include "support/Orvik_File.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

TFirstUse<TLocalFile> LocalFile;

using namespace FileManager;

namespace {

// The status text shown whenever no work is in progress.
const QString ProcessingStatus = QStringLiteral("Processing status");
const TColor SearchLineColor(192, 192, 192);
// Lines the search adds to its pane per turn of the event loop.
constexpr int SearchSliceSize = 250;

QMessageBox::StandardButton askWithMessageBox(QMessageBox::Icon icon, const QString &text,
                                              QMessageBox::StandardButtons buttons)
{
    // The box is modal, parented to the active window, and its exec result is returned as the
    // button pressed.
    QMessageBox box(icon, QStringLiteral("LFM"), text, buttons, QApplication::activeWindow());
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

TLocalFile::TLocalFile(QWidget *parent)
    : TModalForm(parent)
    , Ask(askWithMessageBox)
    , m_treeModel(new QFileSystemModel(this))
    , m_search(new TFileSearch(this))
    , m_sliceTimer(new QTimer(this))
    , m_revealTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LocalFile"));
    setWindowTitle(QStringLiteral("LFM"));
    resize(900, 600);

    // Actions must exist first: the menus, tool buttons and the OK and Cancel connections in
    // BuildControls use them.
    BuildActions();
    BuildControls();

    // A zero-interval timer fires once pending events are handled, so the window stays responsive
    // between slices.
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &TLocalFile::AddSearchSlice);
    connect(m_search, &TFileSearch::Finished, this, &TLocalFile::SearchFinished);
}

TLocalFile::~TLocalFile()
{
    // The wait cursor is set only once however deep m_busy goes, so one restore balances it.
    if (m_busy > 0)
        QApplication::restoreOverrideCursor();
}

void TLocalFile::BuildActions()
{
    auto make = [this](QAction *&action, const char *name, const QString &text, const QKeySequence &key,
                       void (TLocalFile::*handler)()) {
        action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    QStyle *s = style();
    // The "Save" text is only a start; InitProperties sets the kind's label on every showing.
    make(OKAction, "OKAction", QStringLiteral("Save"), {}, &TLocalFile::OKActionExecute);
    make(CancelAction, "CancelAction", QStringLiteral("Cancel"), {}, &TLocalFile::CancelActionExecute);
    // Exit shares Cancel's handler, so both reject the window.
    make(CloseAction, "CloseAction", QStringLiteral("Exit ... "), QKeySequence(QStringLiteral("Ctrl+Alt+X")),
         &TLocalFile::CancelActionExecute);
    make(NewFolderAction, "NewFolderAction", QStringLiteral("New folder ..."), QKeySequence(QStringLiteral("Ctrl+N")),
         &TLocalFile::NewFolderActionExecute);
    NewFolderAction->setIconText(QStringLiteral("New folder"));
    NewFolderAction->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    make(RenameFolderAction, "RenameFolderAction", QStringLiteral("Rename ..."), QKeySequence(QStringLiteral("Ctrl+R")),
         &TLocalFile::RenameFolderActionExecute);
    RenameFolderAction->setIconText(QStringLiteral("Rename"));
    make(PrepareToSearchAction, "PrepareToSearchAction", QStringLiteral("Search file ..."),
         QKeySequence(QStringLiteral("Ctrl+F")), &TLocalFile::PrepareToSearchActionExecute);
    PrepareToSearchAction->setIconText(QStringLiteral("Search"));
    PrepareToSearchAction->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    // Present in the menu with its shortcut, without behaviour.
    make(NewSearchAction, "NewSearchAction", QStringLiteral("New search ..."), QKeySequence(QStringLiteral("Alt+Shift+F")),
         nullptr);
    make(RecycleBinAction, "RecycleBinAction", QStringLiteral("Recycle bin ..."), QKeySequence(QStringLiteral("Alt+Del")),
         &TLocalFile::RecycleBinActionExecute);
    RecycleBinAction->setIconText(QStringLiteral("Recycle Bin"));
    RecycleBinAction->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    make(DeleteAction, "DeleteAction", QStringLiteral("Delete ..."), QKeySequence(QStringLiteral("Ctrl+Alt+D")),
         &TLocalFile::DeleteActionExecute);
    DeleteAction->setIconText(QStringLiteral("Delete"));
    DeleteAction->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    make(DirectoryUpAction, "DirectoryUpAction", QStringLiteral("Previous directory"), QKeySequence(QStringLiteral("Alt+Up")),
         &TLocalFile::DirectoryUpActionExecute);
    DirectoryUpAction->setIcon(s->standardIcon(QStyle::SP_FileDialogToParent));
    make(BackFolderAction, "BackFolderAction", QStringLiteral("Back"), QKeySequence(QStringLiteral("Alt+Left")),
         &TLocalFile::BackFolderActionExecute);
    BackFolderAction->setIcon(s->standardIcon(QStyle::SP_ArrowBack));
    make(ForwardFolderAction, "ForwardFolderAction", QStringLiteral("Forward"), QKeySequence(QStringLiteral("Alt+Right")),
         &TLocalFile::ForwardFolderActionExecute);
    ForwardFolderAction->setIcon(s->standardIcon(QStyle::SP_ArrowForward));
    make(ClearInformationAction, "ClearInformationAction", QStringLiteral("Initial state"), {},
         &TLocalFile::ClearInformationActionExecute);

    // An action group is exclusive by default, so only one view style stays checked.
    auto *styles = new QActionGroup(this);
    auto viewStyle = [this, styles, &make](QAction *&action, const char *name, const QString &text,
                                           TFileListView::ViewStyle vs) {
        make(action, name, text, {}, nullptr);
        action->setCheckable(true);
        styles->addAction(action);
        // The style is applied on trigger; the check mark follows from the group.
        connect(action, &QAction::triggered, this, [this, vs] { LocalFileList->SetViewStyle(vs); });
    };
    viewStyle(FileListAsIconAction, "FileListAsIconAction", QStringLiteral("Icon"), TFileListView::vsIcon);
    viewStyle(FileListAsSmallIconAction, "FileListAsSmallIconAction", QStringLiteral("Small icon"), TFileListView::vsSmallIcon);
    viewStyle(FileListAsListAction, "FileListAsListAction", QStringLiteral("List"), TFileListView::vsList);
    viewStyle(FileListAsReportAction, "FileListAsReportAction", QStringLiteral("Report"), TFileListView::vsReport);
    // Matches the list's starting report style.
    FileListAsReportAction->setChecked(true);

    make(ControlPanelView, "ControlPanelView", QStringLiteral("Control panel"), {}, nullptr);
    ControlPanelView->setCheckable(true);
    ControlPanelView->setChecked(true);
    // Toggling hides or shows the whole button bar.
    connect(ControlPanelView, &QAction::toggled, this, [this](bool on) { ControlPanel->setVisible(on); });
}

void TLocalFile::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(6);

    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MainMenu"));
    QMenu *file = menu->addMenu(QStringLiteral("File"));
    file->addAction(NewFolderAction);
    file->addAction(RenameFolderAction);
    file->addSeparator();
    file->addAction(PrepareToSearchAction);
    file->addAction(NewSearchAction);
    file->addSeparator();
    file->addAction(RecycleBinAction);
    file->addAction(DeleteAction);
    file->addSeparator();
    file->addAction(CloseAction);
    QMenu *view = menu->addMenu(QStringLiteral("View"));
    view->addAction(FileListAsIconAction);
    view->addAction(FileListAsSmallIconAction);
    view->addAction(FileListAsListAction);
    view->addAction(FileListAsReportAction);
    view->addSeparator();
    view->addAction(ControlPanelView);
    root->setMenuBar(menu);

    // Button bar.
    ControlPanel = new QWidget(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    auto *bar = new QHBoxLayout(ControlPanel);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    auto tool = [this, bar](QAction *action, const char *name) {
        auto *button = new QToolButton(ControlPanel);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        bar->addWidget(button);
        return button;
    };
    tool(BackFolderAction, "BackFolderButton");
    tool(ForwardFolderAction, "ForwardFolderButton");
    tool(DirectoryUpAction, "DirectoryUpButton");
    bar->addSpacing(10);
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), ControlPanel);
    refresh->setObjectName(QStringLiteral("RefreshButton"));
    auto *initial = new QPushButton(QStringLiteral("Initial state"), ControlPanel);
    initial->setObjectName(QStringLiteral("InitialStateButton"));
    for (QPushButton *b : {refresh, initial}) {
        // Not auto-default, so Enter keeps going to the OK button.
        b->setAutoDefault(false);
        // Both Refresh and Initial state trigger ClearInformationAction, so either one goes back
        // to "/".
        connect(b, &QPushButton::clicked, ClearInformationAction, &QAction::trigger);
        bar->addWidget(b);
    }
    bar->addSpacing(10);
    tool(NewFolderAction, "NewFolderButton");
    tool(RenameFolderAction, "RenameButton");
    tool(PrepareToSearchAction, "SearchButton");
    tool(RecycleBinAction, "RecycleBinButton");
    tool(DeleteAction, "DeleteButton");
    bar->addStretch(1);
    root->addWidget(ControlPanel);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);

    // Left: folder tree, or the search results in its place.
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    HeadingLabel = new QLabel(QStringLiteral("Folder selection"), left);
    HeadingLabel->setObjectName(QStringLiteral("HeadingLabel"));
    leftLayout->addWidget(HeadingLabel);

    FolderArea = new QStackedWidget(left);
    FolderArea->setObjectName(QStringLiteral("FolderArea"));
    ShellTree = new QTreeView(FolderArea);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    // The tree lists folders only, hidden ones included, rooted at "/".
    m_treeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    m_treeModel->setRootPath(QStringLiteral("/"));
    ShellTree->setModel(m_treeModel);
    // Only the name column is shown.
    for (int c = 1; c < m_treeModel->columnCount(); ++c)
        ShellTree->hideColumn(c);
    ShellTree->setHeaderHidden(true);
    ShellTree->sortByColumn(0, Qt::AscendingOrder);
    ShellTree->setSortingEnabled(true);
    // The viewport's mouse and wheel events tell when the operator takes over the tree.
    ShellTree->viewport()->installEventFilter(this);
    // The tree reads and sorts folders on a thread of its own, which moves
    // rows after a folder was scrolled into view: the folder gone to is
    // brought back into view as rows arrive, until the operator takes the
    // tree over.
    m_revealTimer->setSingleShot(true);
    m_revealTimer->setInterval(0);
    connect(m_revealTimer, &QTimer::timeout, this, &TLocalFile::RevealTreeFolder);
    // Restarting one single-shot timer merges a burst of model signals into one scroll per
    // event-loop turn.
    const auto reveal = [this] { m_revealTimer->start(); };
    connect(m_treeModel, &QFileSystemModel::rowsInserted, this, reveal);
    connect(m_treeModel, &QFileSystemModel::layoutChanged, this, reveal);
    connect(m_treeModel, &QFileSystemModel::directoryLoaded, this, reveal);
    // Dragging the scroll bar also ends the automatic reveal.
    connect(ShellTree->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_revealFolder = false; });
    connect(ShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    ShellTreeChange(m_treeModel->filePath(current));
            });
    FolderArea->addWidget(ShellTree);

    SearchResultsPages = new QTabWidget(FolderArea);
    SearchResultsPages->setObjectName(QStringLiteral("SearchResultsPages"));
    auto *listPage = new QWidget(SearchResultsPages);
    auto *listLayout = new QVBoxLayout(listPage);
    SearchResultsMemo = new TRichTextPane(listPage);
    SearchResultsMemo->setObjectName(QStringLiteral("SearchResultsMemo"));
    SearchResultsMemo->setReadOnly(true);
    SearchResultsMemo->setLineWrapMode(QTextEdit::NoWrap);
    SearchProgressBar = new QProgressBar(listPage);
    SearchProgressBar->setObjectName(QStringLiteral("SearchProgressBar"));
    SearchProgressBar->setRange(0, 100);
    SearchProgressBar->setValue(0);
    listLayout->addWidget(SearchResultsMemo, 1);
    listLayout->addWidget(SearchProgressBar);
    SearchResultsPages->addTab(listPage, QStringLiteral("Resulst list"));
    SearchResultsGrid = new QTableWidget(0, 7, SearchResultsPages);
    SearchResultsGrid->setObjectName(QStringLiteral("SearchResultsGrid"));
    SearchResultsGrid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("File Name"), QStringLiteral("File Type"),
                                                  QStringLiteral("File Size"), QStringLiteral("Date"), QStringLiteral("Time"),
                                                  QStringLiteral("Note")});
    SearchResultsPages->addTab(SearchResultsGrid, QStringLiteral("Results table"));
    FolderArea->addWidget(SearchResultsPages);
    leftLayout->addWidget(FolderArea, 1);

    SearchPanel = new QWidget(left);
    SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto *searchLayout = new QVBoxLayout(SearchPanel);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(new QLabel(QStringLiteral("Enter a file name or extension"), SearchPanel));
    auto *searchRow = new QHBoxLayout;
    SearchEdit = new QLineEdit(SearchPanel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchLamp = new TIndicatorLamp(QString(), SearchPanel);
    SearchLamp->setObjectName(QStringLiteral("SearchLamp"));
    SearchFileButton = new QPushButton(QStringLiteral("Search"), SearchPanel);
    SearchFileButton->setObjectName(QStringLiteral("SearchFileButton"));
    SearchFileButton->setAutoDefault(false);
    connect(SearchFileButton, &QPushButton::clicked, this, &TLocalFile::SearchFileButtonClick);
    searchRow->addWidget(SearchEdit, 1);
    searchRow->addWidget(SearchFileButton);
    searchRow->addWidget(SearchLamp);
    searchLayout->addLayout(searchRow);
    SubdirectoriesCheckBox = new QCheckBox(QStringLiteral("Search in subdirectories"), SearchPanel);
    SubdirectoriesCheckBox->setObjectName(QStringLiteral("SubdirectoriesCheckBox"));
    searchLayout->addWidget(SubdirectoriesCheckBox);
    ResultCountLabel = new QLabel(SearchPanel);
    ResultCountLabel->setObjectName(QStringLiteral("ResultCountLabel"));
    searchLayout->addWidget(ResultCountLabel);
    // The search panel stays hidden until the search action toggles it.
    SearchPanel->hide();
    SetSearchLamp(false);
    leftLayout->addWidget(SearchPanel);

    // Right: the filtered file list.
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    HintLabel = new QLabel(QStringLiteral("Select file"), right);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    rightLayout->addWidget(HintLabel);
    LocalFileList = new TFileListView(right);
    rightLayout->addWidget(LocalFileList, 1);
    connect(LocalFileList, &TFileListView::ItemSelected, this, &TLocalFile::LocalFileListSelectItem);
    // Clicked is also connected because clicking an item that is already selected changes no
    // selection and so emits no ItemSelected.
    connect(LocalFileList, &TFileListView::ItemClicked, this, &TLocalFile::LocalFileListSelectItem);
    // Opening a folder moves the tree, whose current-change handler updates the list and the
    // history.
    connect(LocalFileList, &TFileListView::FolderOpened, this, [this](const QString &path) { GoToFolder(path); });
    connect(LocalFileList, &TFileListView::FileOpened, this, [this](const QString &path) {
        // A double-clicked file fills the name field and then triggers OK, which accepts the
        // window at once.
        LocalFileListSelectItem(path);
        OKAction->trigger();
    });
    connect(LocalFileList, &TFileListView::ContextMenuAt, this, [this](const QPoint &at) {
        // The menu lives on the stack and exec blocks until it closes.
        QMenu menu(this);
        menu.addAction(NewFolderAction);
        menu.addAction(RenameFolderAction);
        menu.addSeparator();
        menu.addAction(RecycleBinAction);
        menu.addAction(DeleteAction);
        menu.addSeparator();
        menu.addAction(DirectoryUpAction);
        menu.exec(at);
    });

    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    root->addWidget(split, 1);

    // Folder, name and the OK and Cancel buttons.
    DirectoryLabel = new QLabel(this);
    DirectoryLabel->setObjectName(QStringLiteral("DirectoryLabel"));
    DirectoryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(DirectoryLabel);
    auto *nameRow = new QHBoxLayout;
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    OKButton = new QPushButton(QStringLiteral("Save"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK answers Enter in the name field; keyPressEvent catches Enter in
    // SearchEdit first.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, OKAction, &QAction::trigger);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, CancelAction, &QAction::trigger);
    nameRow->addWidget(FileNameEdit, 1);
    nameRow->addWidget(OKButton);
    nameRow->addWidget(CancelButton);
    root->addLayout(nameRow);
    StatusLabel = new QLabel(ProcessingStatus, this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    root->addWidget(StatusLabel);
}

bool TLocalFile::SearchRunning() const
{
    // A search counts as running while the worker runs or while its results are still being added.
    return m_search->Running() || m_sliceTimer->isActive();
}

void TLocalFile::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Only programmatic showings prepare the window; a show the window system sends, such as a
    // restore, keeps its state.
    if (!event->spontaneous())
        FormShow();
}

void TLocalFile::FormShow()
{
    // Cleared so FileName only ever holds this showing's answer.
    FileName.clear();
    InitProperties();
    // The name field holds the kind's name until the operator picks an item.
    LocalFileList->ClearSelection();
    // The first showing opens Documents, then home, then "/"; later showings keep the folder last
    // shown.
    if (!m_shownBefore) {
        m_shownBefore = true;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!GoToFolder(documents) && !GoToFolder(QDir::homePath()))
            GoToFolder(QStringLiteral("/"));
    }
    if (FileNameEdit->isReadOnly()) {
        LocalFileList->CurrentView()->setFocus();
    } else {
        // As desktop save dialogs do: typing replaces the base name and
        // keeps the extension.
        const QString name = FileNameEdit->text();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // "PingData.prd" has its dot at 8, so "PingData" is selected; ".bashrc" (dot at 0) and
        // names without a dot are selected whole.
        FileNameEdit->setSelection(0, int(dot > 0 ? dot : name.size()));
        FileNameEdit->setFocus();
    }
}

void TLocalFile::InitProperties()
{
    // The all-files filter is set first, so an index without a kind shows every item.
    LocalFileList->SetFilter(QString::fromLatin1(AllFilesFilter));
    const TFileKind *kind = FileKind(FunctionIndex);
    if (!kind)
        return;
    setWindowTitle(kind->caption);
    LocalFileList->SetFilter(kind->filter);
    OKButton->setText(kind->buttonLabel);
    OKAction->setText(kind->buttonLabel);
    HintLabel->setText(kind->hint);
    FileNameEdit->setReadOnly(!kind->nameEditable);
    // A load kind starts with no name, so OK never loads a file left over
    // from another kind's showing.
    FileNameEdit->setText(kind->nameEditable ? kind->defaultName : QString());
}

bool TLocalFile::GoToFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // The same checks SetFolder makes, so the list will accept any folder that passes.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    const QModelIndex index = m_treeModel->index(path);
    // A path the tree model cannot index is refused.
    if (!index.isValid())
        return false;
    // Setting the index that is already current emits no currentChanged, so ShellTreeChange would
    // not run; this branch does its work directly.
    if (ShellTree->currentIndex() == index) {
        // The tree is there already: bring the list and the label along
        // without a second history entry.
        m_directory = path;
        DirectoryLabel->setText(path);
        LocalFileList->SetFolder(path);
    } else {
        // currentChanged fires here and ShellTreeChange updates the list, the label and the
        // history.
        ShellTree->setCurrentIndex(index);
    }
    // Every navigation re-arms the reveal, which operator mouse or wheel input clears.
    m_revealFolder = true;
    RevealTreeFolder();
    return true;
}

void TLocalFile::RevealTreeFolder()
{
    if (m_revealFolder && ShellTree->currentIndex().isValid())
        ShellTree->scrollTo(ShellTree->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TLocalFile::ShellTreeChange(const QString &folder)
{
    // A folder the list refuses leaves the directory, the label and the history untouched.
    if (!LocalFileList->SetFolder(folder))
        return;
    m_directory = folder;
    DirectoryLabel->setText(folder);
    // HistoryProcess is true during a back or forward step, so moving through the history appends
    // nothing.
    if (!HistoryProcess)
        HistoryDataSet.Append(folder);
}

void TLocalFile::LocalFileListSelectItem(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // The picked item's name, type and size go to the shared file-helper fields; a folder has no
    // size.
    Orvik_File::LocalFileName = path;
    Orvik_File::LocalFileType = ItemTypeName(path);
    Orvik_File::LocalFileSize = info.isDir() ? QString() : QString::number(info.size());
    // m_directory becomes the item's own folder, the one OK joins with the name field.
    m_directory = info.absolutePath();
    DirectoryLabel->setText(m_directory);
    // Picking a folder empties the name field.
    FileNameEdit->setText(info.isDir() ? QString() : info.fileName());
}

void TLocalFile::OKActionExecute()
{
    const QString name = FileNameEdit->text();
    // An empty name asks first; answering Yes goes on, and with kind 1 (no extension) in "/tmp"
    // the answer is "/tmp/".
    if (name.isEmpty()) {
        const auto answer = Ask(QMessageBox::Warning,
                                QStringLiteral("No file selected.\nDo you want to continue?"),
                                QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            LocalFileList->CurrentView()->setFocus();
            return;
        }
    }
    const TFileKind *kind = FileKind(FunctionIndex);
    // With no kind there is no extension to add.
    FileName = BuildFileName(m_directory, name, kind ? kind->extension : QString());
    accept();
}

void TLocalFile::CancelActionExecute()
{
    reject();
}

void TLocalFile::done(int result)
{
    // done runs for accept, reject and closing alike, so a running search is stopped and the
    // search controls reset before the window ends.
    if (SearchRunning()) {
        m_search->Cancel();
        m_sliceTimer->stop();
        EndSearch();
    }
    TModalForm::done(result);
}

void TLocalFile::NewFolderActionExecute()
{
    // When the folder cannot be made, nothing changes in the list.
    LocalFileList->CreateNewFolder();
}

void TLocalFile::RenameFolderActionExecute()
{
    const QString current = LocalFileList->CurrentPath();
    // Only the current item is judged; a drive or system folder opens no editor.
    if (current.isEmpty() || IsProtectedType(ItemTypeName(current)))
        return;
    LocalFileList->EditCurrent();
}

void TLocalFile::RecycleBinActionExecute()
{
    const QStringList items = LocalFileList->SelectedPaths();
    if (items.isEmpty())
        return;
    SetBusy(true);
    // Items go one by one in list order; SetBusy wraps the loop in the wait cursor and Refresh
    // re-applies the filter afterwards.
    for (const QString &item : items)
        Orvik_File::RecycleItem(item, true, false, false);
    LocalFileList->Refresh();
    SetBusy(false);
}

void TLocalFile::DeleteActionExecute()
{
    const QString last = LocalFileList->CurrentPath();
    // The current item is checked before asking, so a protected current item ends the action
    // without a question.
    if (last.isEmpty() || IsProtectedType(ItemTypeName(last)))
        return;
    const auto answer = Ask(QMessageBox::Warning,
                            QStringLiteral("All selected files will be deleted.\nNeed to confirm your decision."),
                            QMessageBox::Yes | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;

    SetBusy(true);
    QString failure;
    for (const QString &item : LocalFileList->SelectedPaths()) {
        const QString type = ItemTypeName(item);
        // Every item is judged, not only the last one selected.
        if (IsProtectedType(type))
            continue;
        const QFileInfo info(item);
        if (info.isSymLink()) {
            // Only the link goes; what it points to stays untouched.
            QFile::remove(item);
        } else if (type == QLatin1String(FileFolderType) && info.isDir()) {
            // Only an item typed "File folder" that really is a folder is removed together with
            // its contents.
            QDir(item).removeRecursively();
        } else if (info.isFile()) {
            try {
                // The first exception ends the loop; its message is shown after the list is
                // refreshed and the cursor restored.
                Orvik_File::DeleteFilePermanently(item);
            } catch (const std::exception &e) {
                failure = QString::fromLocal8Bit(e.what());
                break;
            }
        } else if (info.exists()) {
            // Entries that exist but are neither a link, a file folder nor a regular file go
            // through QFile::remove.
            QFile::remove(item);
        }
    }
    LocalFileList->Refresh();
    SetBusy(false);
    if (!failure.isEmpty())
        Ask(QMessageBox::Critical, failure, QMessageBox::Ok);
}

void TLocalFile::DirectoryUpActionExecute()
{
    // The list's folder is preferred; m_directory serves when the list has none.
    QDir folder(LocalFileList->Folder().isEmpty() ? m_directory : LocalFileList->Folder());
    // At "/", or when the parent cannot be entered, nothing moves.
    if (folder.isRoot() || !folder.cdUp())
        return;
    GoToFolder(folder.absolutePath());
}

void TLocalFile::HistoryStep(bool forward)
{
    // Set before the step because GoToFolder changes the tree's current index at once, and
    // ShellTreeChange reads the flag in that same call.
    HistoryProcess = true;
    if (forward ? HistoryDataSet.Forward() : HistoryDataSet.Back())
        GoToFolder(HistoryDataSet.Current()); // a folder that is gone is passed over silently
    // The step is over; folders chosen afterwards enter the history again.
    HistoryProcess = false;
}

void TLocalFile::BackFolderActionExecute()
{
    HistoryStep(false);
}

void TLocalFile::ForwardFolderActionExecute()
{
    HistoryStep(true);
}

void TLocalFile::ClearInformationActionExecute()
{
    SetBusy(true);
    StatusLabel->setText(ProcessingStatus);
    // With HistoryProcess false, "/" becomes a new history entry unless the tree is already there.
    GoToFolder(QStringLiteral("/"));
    HistoryProcess = false;
    SetBusy(false);
}

void TLocalFile::PrepareToSearchActionExecute()
{
    // The action toggles: the search panel with the results pages, or the folder tree again.
    const bool show = SearchPanel->isHidden();
    SearchPanel->setVisible(show);
    FolderArea->setCurrentWidget(show ? static_cast<QWidget *>(SearchResultsPages) : ShellTree);
    HeadingLabel->setText(show ? QStringLiteral("Search results") : QStringLiteral("Folder selection"));
    if (show)
        SearchEdit->setFocus();
}

void TLocalFile::SearchFileButtonClick()
{
    // A second press while running acts as Stop.
    if (SearchRunning()) {
        // A second press stops the search; what was found so far is kept.
        m_search->Cancel();
        m_sliceTimer->stop();
        EndSearch();
        return;
    }
    SetSearchLamp(true);
    SearchResultsMemo->Clear();
    StatusLabel->setText(QStringLiteral("Search"));
    SetBusy(true);
    // The text is kept so the list can be filtered by it once the search ends.
    m_searchPattern = SearchEdit->text();
    // The search runs in m_directory, which follows the last picked item's folder.
    if (!m_search->Start(m_directory, m_searchPattern, SubdirectoriesCheckBox->isChecked())) {
        SetSearchLamp(false);
        SetBusy(false);
        StatusLabel->setText(ProcessingStatus);
        Ask(QMessageBox::Critical, QStringLiteral("Invalid search criteria."), QMessageBox::Ok);
        return;
    }
    SearchFileButton->setText(QStringLiteral("Stop"));
}

void TLocalFile::SearchFinished(const QStringList &files, bool truncated)
{
    // The results are copied and added from index 0 by the slice timer.
    m_found = files;
    m_foundIndex = 0;
    m_truncated = truncated;
    if (files.isEmpty()) {
        ResultCountLabel->setText(QStringLiteral("Results: 0 of 0"));
        EndSearch();
        // After any search, the list shows the current folder filtered by the search pattern.
        LocalFileList->SetFilter(m_searchPattern);
        return;
    }
    m_sliceTimer->start();
}

void TLocalFile::AddSearchSlice()
{
    const int count = int(m_found.size());
    // 600 files are added as 0-249, 250-499 and 500-599.
    const int end = std::min(count, m_foundIndex + SearchSliceSize);
    for (; m_foundIndex < end; ++m_foundIndex) {
        SearchResultsMemo->AddLine(m_found.at(m_foundIndex), SearchLineColor);
        if (m_foundIndex >= 1)
            SearchProgressBar->setValue(qRound(double(m_foundIndex) / count * 100.0));
        // The count shown is 1-based: after index 0 it reads "Results: 1 of 600".
        ResultCountLabel->setText(QStringLiteral("Results: %1 of %2").arg(m_foundIndex + 1).arg(count));
    }
    SearchResultsMemo->ScrollToEnd();
    // More results remain, so the timer keeps running.
    if (m_foundIndex < count)
        return;
    m_sliceTimer->stop();
    if (m_truncated)
        SearchResultsMemo->AddLine(QStringLiteral("The search stopped after %1 files.").arg(count), SearchLineColor);
    EndSearch();
    LocalFileList->SetFilter(m_searchPattern);
}

void TLocalFile::EndSearch()
{
    // The list is released; EndSearch also runs after a cancel, which drops results not yet added.
    m_found.clear();
    SearchProgressBar->setValue(0);
    SetSearchLamp(false);
    SetBusy(false);
    StatusLabel->setText(ProcessingStatus);
    SearchFileButton->setText(QStringLiteral("Search"));
}

void TLocalFile::SetSearchLamp(bool lit)
{
    SearchLamp->setLit(lit);
}

void TLocalFile::SetBusy(bool busy)
{
    if (busy) {
        // True, true, false keeps the wait cursor until the last false; a false with no busy
        // period left is ignored.
        if (m_busy++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busy > 0) {
        if (--m_busy == 0)
            QApplication::restoreOverrideCursor();
    }
}

void TLocalFile::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in the search field starts or stops the search instead of reaching the default OK
    // button.
    if (enter && SearchEdit->hasFocus()) {
        SearchFileButtonClick();
        return;
    }
    TModalForm::keyPressEvent(event);
}

bool TLocalFile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ShellTree->viewport()) {
        // A click in the tree starts a fresh navigation, so it enters the history again.
        if (event->type() == QEvent::MouseButtonPress)
            HistoryProcess = false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel)
            m_revealFolder = false; // the operator takes the tree over
    }
    // Nothing is consumed; every event goes on to the base filter.
    return TModalForm::eventFilter(watched, event);
}

QString AskFileName(int functionIndex)
{
    // Without a window nothing is shown and the answer is empty.
    if (!LocalFile)
        return {};
    // FunctionIndex is set before Execute, because the showing reads it; -1 becomes 65535 through
    // quint16, for which FileKind has no kind.
    LocalFile->FunctionIndex = quint16(functionIndex);
    // FileName counts only when Execute reports acceptance; otherwise the answer is empty.
    return LocalFile->Execute() ? LocalFile->FileName : QString();
}
