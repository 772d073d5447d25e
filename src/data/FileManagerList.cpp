/*
 * Shows one folder's items in a widget that stacks a list view (icon, small icon and list styles)
 * and a report tree over one QFileSystemModel and one selection model, so changing style keeps the
 * selection and current item. SetFolder points both views' root index at the folder; the
 * path-based calls turn paths into model indexes and accept only indexes whose parent is that
 * root. View signals become path signals: clicks, double clicks split into folder or file,
 * context-menu requests in global coordinates, and selection of the current item. The views never
 * start editing by themselves; only CreateNewFolder and EditCurrent open a name editor.
 */
#include "data/FileManagerList.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QStackedLayout>
#include <QTreeView>
#include <algorithm>

TFileListView::TFileListView(QWidget *parent)
    : QWidget(parent)
    , m_model(new QFileSystemModel(this))
    , m_iconView(new QListView(this))
    , m_reportView(new QTreeView(this))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("LocalFileList"));
    // Hidden and system entries are listed; '.' and '..' are not, and AllDirs keeps folders
    // whatever the name patterns.
    m_model->setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Entries that fail the patterns are removed from the list rather than shown disabled.
    m_model->setNameFilterDisables(false);
    // Not read-only, so a name edited in a view renames the item on disk.
    m_model->setReadOnly(false);

    m_iconView->setObjectName(QStringLiteral("LocalFileListIcons"));
    m_iconView->setModel(m_model);
    m_reportView->setObjectName(QStringLiteral("LocalFileListReport"));
    m_reportView->setModel(m_model);
    // One selection for every view style.
    m_selection = m_reportView->selectionModel();
    QItemSelectionModel *own = m_iconView->selectionModel();
    m_iconView->setSelectionModel(m_selection);
    delete own;

    // The report shows one flat level: no root decoration, no expanding, with the name column
    // taking the spare width.
    m_reportView->setRootIsDecorated(false);
    m_reportView->setItemsExpandable(false);
    m_reportView->setUniformRowHeights(true);
    m_reportView->setSortingEnabled(true);
    m_reportView->sortByColumn(0, Qt::AscendingOrder);
    m_reportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_reportView->header()->setStretchLastSection(false);
    m_reportView->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    // Both views get the same selection mode, edit triggers and signal forwarding.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_iconView), static_cast<QAbstractItemView *>(m_reportView)})
        wireView(view);

    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_iconView);
    m_stack->addWidget(m_reportView);

    // A pick selects the current item (click, keyboard, program); the current
    // item a view takes by itself when it gets the focus is not selected.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex current = m_selection->currentIndex();
        // Only an index directly in the shown folder and actually selected is reported, so a
        // current index the view set by itself on focus emits nothing.
        if (current.isValid() && current.parent() == m_reportView->rootIndex() && m_selection->isSelected(current))
            emit ItemSelected(pathOf(current));
    });
    // The model's end of loading a folder is passed on unchanged as FolderLoaded.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, &TFileListView::FolderLoaded);

    // Needed although m_style starts as vsReport: the stack would otherwise show the icon view,
    // the first widget added.
    SetViewStyle(vsReport);
}

void TFileListView::wireView(QAbstractItemView *view)
{
    // Shift and Ctrl extend the selection, which SelectedPaths then reads.
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Renaming goes through the window, which refuses drives and system folders.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        // The request position is in viewport coordinates, so it is mapped from the viewport, not
        // the view.
        emit ContextMenuAt(view->viewport()->mapToGlobal(pos));
    });
    connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        emit ItemClicked(pathOf(index));
    });
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const QString path = pathOf(index);
        // A double click in the report can land on any column; column 0 carries the item for
        // isDir.
        if (m_model->isDir(index.siblingAtColumn(0)))
            emit FolderOpened(path);
        else
            emit FileOpened(path);
    });
}

void TFileListView::SetViewStyle(ViewStyle style)
{
    m_style = style;
    // vsReport leaves the list view's settings as they were, since the report tree is shown
    // instead; vsList has no grid and flows top to bottom, so wrapping gives columns.
    switch (style) {
    case vsIcon:
        m_iconView->setViewMode(QListView::IconMode);
        m_iconView->setIconSize(QSize(48, 48));
        m_iconView->setGridSize(QSize(104, 84));
        m_iconView->setFlow(QListView::LeftToRight);
        m_iconView->setWrapping(true);
        m_iconView->setWordWrap(true);
        m_iconView->setMovement(QListView::Static);
        break;
    case vsSmallIcon:
    case vsList:
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setIconSize(QSize(16, 16));
        m_iconView->setGridSize(style == vsSmallIcon ? QSize(180, 22) : QSize());
        m_iconView->setFlow(style == vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
        m_iconView->setWrapping(true);
        m_iconView->setWordWrap(false);
        m_iconView->setMovement(QListView::Static);
        break;
    case vsReport:
        break;
    }
    m_iconView->setResizeMode(QListView::Adjust);
    QAbstractItemView *shown = style == vsReport ? static_cast<QAbstractItemView *>(m_reportView) : m_iconView;
    // The focus is read before switching, so keyboard focus moves to the view now shown.
    const bool hadFocus = m_stack->currentWidget() && m_stack->currentWidget()->hasFocus();
    m_stack->setCurrentWidget(shown);
    // The shared current item is scrolled into view in the newly shown view.
    if (m_selection->currentIndex().isValid())
        shown->scrollTo(m_selection->currentIndex());
    if (hadFocus)
        shown->setFocus();
}

QAbstractItemView *TFileListView::CurrentView() const
{
    return m_style == vsReport ? static_cast<QAbstractItemView *>(m_reportView) : m_iconView;
}

bool TFileListView::SetFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // The folder must be readable and enterable; an empty path is refused before QFileInfo is
    // trusted.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    const QString path = info.absoluteFilePath();
    // setRootPath makes the model load and watch the folder; index(path) is only looked up after
    // it.
    m_model->setRootPath(path);
    const QModelIndex root = m_model->index(path);
    if (!root.isValid())
        return false;
    // The selection is cleared before the roots change, so nothing from the previous folder stays
    // selected or current.
    m_selection->clear();
    m_iconView->setRootIndex(root);
    m_reportView->setRootIndex(root);
    // m_folder changes only on success, so a refused folder leaves the list as it was.
    m_folder = path;
    return true;
}

void TFileListView::SetFilter(const QString &patterns)
{
    QStringList filters;
    // " *.prd ; ;*.trd" gives ["*.prd", "*.trd"]; an all-blank text gives no patterns, and the
    // model then lists every item.
    for (const QString &p : patterns.split(QLatin1Char(';'))) {
        if (!p.trimmed().isEmpty())
            filters << p.trimmed();
    }
    // The raw text is kept so Refresh can apply it again.
    m_filter = patterns;
    m_model->setNameFilters(filters);
}

QString TFileListView::pathOf(const QModelIndex &index) const
{
    // Any column's index is mapped to column 0, whose file path is the item's.
    return index.isValid() ? m_model->filePath(index.siblingAtColumn(0)) : QString();
}

QModelIndex TFileListView::indexOf(const QString &path) const
{
    const QModelIndex index = m_model->index(QFileInfo(path).absoluteFilePath());
    // Only items directly in the shown folder are accepted; a deeper or foreign path gives an
    // invalid index.
    if (!index.isValid() || index.parent() != m_reportView->rootIndex())
        return {};
    return index;
}

QStringList TFileListView::SelectedPaths() const
{
    QModelIndexList rows;
    const QModelIndex root = m_reportView->rootIndex();
    for (const QModelIndex &i : m_selection->selectedIndexes()) {
        // With whole-row selection there is one index per column; keeping column 0 gives one per
        // row, and the root test drops anything outside the folder.
        if (i.column() == 0 && i.parent() == root)
            rows << i;
    }
    // The rows are sorted into the model's row order, which the report view's sorting sets, so the
    // paths come in list order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex &i : std::as_const(rows))
        paths << pathOf(i);
    return paths;
}

QString TFileListView::CurrentPath() const
{
    const QModelIndex current = m_selection->currentIndex();
    // The current item wins when it lies in the folder; otherwise the last selected item in list
    // order is used, or empty when none.
    if (current.isValid() && current.parent() == m_reportView->rootIndex())
        return pathOf(current);
    const QStringList selected = SelectedPaths();
    return selected.isEmpty() ? QString() : selected.last();
}

bool TFileListView::SelectPath(const QString &path)
{
    const QModelIndex index = indexOf(path);
    if (!index.isValid())
        return false;
    // The item becomes current and the only selection, which fires selectionChanged and so
    // ItemSelected.
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    CurrentView()->scrollTo(index);
    return true;
}

bool TFileListView::AddToSelection(const QString &path)
{
    const QModelIndex index = indexOf(path);
    if (!index.isValid())
        return false;
    // Select keeps the existing selection and adds this row.
    m_selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

void TFileListView::ClearSelection()
{
    m_selection->clear();
}

QString TFileListView::CreateNewFolder()
{
    if (m_folder.isEmpty())
        return {};
    const QDir dir(m_folder);
    QString name = QStringLiteral("New folder");
    // The first free name is taken: "New folder", then "New folder (2)", "(3)" and so on up to
    // "(9999)".
    for (int n = 2; dir.exists(name) && n < 10000; ++n)
        name = QStringLiteral("New folder (%1)").arg(n);
    // mkdir goes through the model so the new row appears at once; an invalid index means the
    // folder was not made and the call returns empty.
    const QModelIndex index = m_model->mkdir(m_model->index(m_folder), name);
    if (!index.isValid())
        return {};
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    CurrentView()->scrollTo(index);
    // edit() opens the editor even though the views have NoEditTriggers, since it is called
    // explicitly.
    CurrentView()->edit(index);
    return pathOf(index);
}

bool TFileListView::EditCurrent()
{
    const QModelIndex current = m_selection->currentIndex();
    // Without a current item in the shown folder nothing is opened.
    if (!current.isValid() || current.parent() != m_reportView->rootIndex())
        return false;
    CurrentView()->scrollTo(current);
    // The editor is opened on column 0 so the name is edited whichever column was current.
    CurrentView()->edit(current.siblingAtColumn(0));
    return true;
}

bool TFileListView::IsEditing() const
{
    const QWidget *focus = QApplication::focusWidget();
    const QAbstractItemView *view = CurrentView();
    // An item editor is a child of the viewport, so focus on such a child, rather than on the view
    // itself, means a name is being edited.
    return focus && focus != view && view->viewport()->isAncestorOf(focus);
}

void TFileListView::Refresh()
{
    // Changes on disk reach the model through its file watcher; applying the
    // filter again makes it sort and filter what it holds anew.
    SetFilter(m_filter);
}
