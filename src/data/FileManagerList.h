#pragma once
#include <QWidget>

class QAbstractItemView;
class QFileSystemModel;
class QItemSelectionModel;
class QListView;
class QModelIndex;
class QStackedLayout;
class QTreeView;

// The file list of the file window: the items of one folder, hidden ones
// included, filtered by wildcard patterns (folders always shown), in one of
// four view styles that share one model and one selection.
class TFileListView : public QWidget {
    Q_OBJECT
public:
    enum ViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

    explicit TFileListView(QWidget *parent = nullptr);

    void SetViewStyle(ViewStyle style);
    ViewStyle Style() const { return m_style; }

    // Shows the folder's items; false when it cannot be shown.
    bool SetFolder(const QString &folder);
    QString Folder() const { return m_folder; }

    // Wildcard patterns separated by ';' ("*.prd", "*").
    void SetFilter(const QString &patterns);
    QString Filter() const { return m_filter; }

    // Paths of the selected items in list order; the item with the focus
    // (the last one selected) is CurrentPath.
    QStringList SelectedPaths() const;
    QString CurrentPath() const;
    // Makes the item current and the only selected one; false when it is not in the folder.
    bool SelectPath(const QString &path);
    // Adds the item to the selection and makes it current.
    bool AddToSelection(const QString &path);
    // Leaves no item selected or current.
    void ClearSelection();

    // Creates a folder "New folder" (numbered when taken) and opens its name for editing.
    QString CreateNewFolder();
    // Opens the current item's name for editing; false when there is none.
    bool EditCurrent();
    bool IsEditing() const;

    // Reads the folder again.
    void Refresh();

    QFileSystemModel *Model() const { return m_model; }
    QAbstractItemView *CurrentView() const;

signals:
    // The current item was picked: it became selected by click, keyboard or program.
    void ItemSelected(const QString &path);
    void ItemClicked(const QString &path);
    void FolderOpened(const QString &path);
    void FileOpened(const QString &path);
    void ContextMenuAt(const QPoint &globalPos);
    void FolderLoaded(const QString &folder);

private:
    QString pathOf(const QModelIndex &index) const;
    QModelIndex indexOf(const QString &path) const;
    void wireView(QAbstractItemView *view);

    QFileSystemModel *m_model;
    QItemSelectionModel *m_selection;
    QListView *m_iconView;
    QTreeView *m_reportView;
    QStackedLayout *m_stack;
    ViewStyle m_style = vsReport;
    QString m_folder;
    QString m_filter = QStringLiteral("*");
};
