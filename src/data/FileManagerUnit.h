#pragma once
#include "support/FirstUse.h"
#include "data/FileManagerKinds.h"
#include "data/FileManagerList.h"
#include "widgets/ModalForm.h"

#include <QMessageBox>
#include <functional>

class QAction;
class QActionGroup;
class QCheckBox;
class QFileSystemModel;
class QLabel;
class TIndicatorLamp;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QTimer;
class QTreeView;
class TRichTextPane;
namespace FileManager { class TFileSearch; }

// The file window every caller asks for a file name: the caller sets
// FunctionIndex, calls Execute and reads FileName. A small file manager with a
// folder tree, a filtered file list, folder history, new folder, rename, trash,
// permanent delete and a file search.
class TLocalFile : public TModalForm {
    Q_OBJECT
public:
    explicit TLocalFile(QWidget *parent = nullptr);
    ~TLocalFile() override;

    quint16 FunctionIndex = 0;   // kind of file asked for (1..18)
    QString FileName;            // the chosen full path; empty unless closed with OK
    FileManager::TFolderHistory HistoryDataSet;
    bool HistoryProcess = false; // true while a history step moves the tree

    // Asks a question or shows a message; returns the button pressed. Tests
    // replace it to answer without a window.
    using AskFunction = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons)>;
    AskFunction Ask;

    // Goes to the folder: tree, list and DirectoryLabel follow and the folder
    // enters the history (unless HistoryProcess). False, with nothing changed,
    // when the folder cannot be entered.
    bool GoToFolder(const QString &folder);
    // The folder OK uses (shown by DirectoryLabel).
    QString Directory() const { return m_directory; }
    bool SearchRunning() const;

    // Actions.
    QAction *OKAction;
    QAction *CancelAction;
    QAction *CloseAction;
    QAction *NewFolderAction;
    QAction *RenameFolderAction;
    QAction *PrepareToSearchAction;
    QAction *NewSearchAction;
    QAction *RecycleBinAction;
    QAction *DeleteAction;
    QAction *DirectoryUpAction;
    QAction *BackFolderAction;
    QAction *ForwardFolderAction;
    QAction *ClearInformationAction;
    QAction *FileListAsIconAction;
    QAction *FileListAsSmallIconAction;
    QAction *FileListAsListAction;
    QAction *FileListAsReportAction;
    QAction *ControlPanelView;

    // Controls.
    QWidget *ControlPanel;
    QLabel *HeadingLabel;
    QStackedWidget *FolderArea;
    QTreeView *ShellTree;
    QTabWidget *SearchResultsPages;
    TRichTextPane *SearchResultsMemo;
    QProgressBar *SearchProgressBar;
    QTableWidget *SearchResultsGrid;
    QWidget *SearchPanel;
    QLineEdit *SearchEdit;
    QPushButton *SearchFileButton;
    QCheckBox *SubdirectoriesCheckBox;
    TIndicatorLamp *SearchLamp;
    QLabel *ResultCountLabel;
    QLabel *HintLabel;
    TFileListView *LocalFileList;
    QLabel *DirectoryLabel;
    QLineEdit *FileNameEdit;
    QPushButton *OKButton;
    QPushButton *CancelButton;
    QLabel *StatusLabel;

public slots:
    void InitProperties();
    void OKActionExecute();
    void CancelActionExecute();
    void NewFolderActionExecute();
    void RenameFolderActionExecute();
    void PrepareToSearchActionExecute();
    void RecycleBinActionExecute();
    void DeleteActionExecute();
    void DirectoryUpActionExecute();
    void BackFolderActionExecute();
    void ForwardFolderActionExecute();
    void ClearInformationActionExecute();
    void SearchFileButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void ShellTreeChange(const QString &folder);
    void LocalFileListSelectItem(const QString &path);
    void HistoryStep(bool forward);
    void RevealTreeFolder();
    void SearchFinished(const QStringList &files, bool truncated);
    void AddSearchSlice();
    void EndSearch();
    void SetSearchLamp(bool lit);
    void SetBusy(bool busy);
    void BuildActions();
    void BuildControls();

    QFileSystemModel *m_treeModel;
    FileManager::TFileSearch *m_search;
    QTimer *m_sliceTimer;
    QTimer *m_revealTimer;
    bool m_revealFolder = false; // keep the tree's current folder in view
    QString m_directory;
    bool m_shownBefore = false;
    int m_busy = 0;
    // Search results being added to the pane, a slice at a time.
    QStringList m_found;
    int m_foundIndex = 0;
    QString m_searchPattern;
    bool m_truncated = false;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TLocalFile> LocalFile;

// Asks the file window for a file of the kind functionIndex: the chosen path,
// or empty when the operator cancelled or the program has no file window.
QString AskFileName(int functionIndex);
