/*
 * Checks the local file window, TLocalFile, and the plain functions and classes behind it: the
 * table of file kinds, file name building, folder history, pattern parsing, file collection and
 * the background search. initTestCase points HOME and the XDG folders at a temporary home for the
 * whole run, and cleanupTestCase puts the old values back. Around each test, init builds a fresh
 * window and a work folder inside that home, and cleanup destroys them. init also replaces the
 * window's Ask hook, so each question is recorded in m_questions and answered at once with
 * m_answer instead of showing a dialog.
 */
#include "WindowControl.h"
#include "MultiTest.h"

#include "data/FileManagerKinds.h"
#include "data/FileManagerController.h"
#include "data/FileManagerSearch.h"
#include "data/FileManagerUnit.h"
#include "widgets/IndicatorLamp.h"
#include "support/Orvik_File.h"
#include "widgets/RichTextPane.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileSystemModel>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <unistd.h>

using namespace FileManager;

namespace {

// True only when the file opens and every byte is written, so a short write counts as failure. An
// empty array writes 0 of 0 bytes and still succeeds, leaving an empty file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, so a missing file and an empty file read back
// alike.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One question the window put through its Ask hook: the icon it asked with and the text it showed.
struct Question {
    QMessageBox::Icon icon;
    QString text;
};

} // namespace

class TestLocalFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void buildFileName_data();
    void buildFileName();
    void okAction_data();
    void okAction();
    void selectingSetsNameAndFolder();
    void firstShowingStartsInDocuments();
    void firstShowingKeepsDefaultName_data();
    void firstShowingKeepsDefaultName();
    void laterShowingHighlightsNoUnnamedFile();
    void typingReplacesDefaultBaseName_data();
    void typingReplacesDefaultBaseName();
    void firstShowingRevealsDocumentsInTree();
    void historyBackAndForward();
    void windowHistory();
    void newFolderAndRename();
    void typeNames_data();
    void typeNames();
    void protectedItemsAreLeftAlone();
    void permanentDelete_data();
    void permanentDelete();
    void recycleBinMovesToTrash();
    void collectFiles_data();
    void collectFiles();
    void searchPatterns_data();
    void searchPatterns();
    void searchCancelLetsANewSearchStart();
    void searchInWindow();
    void invalidSearch_data();
    void invalidSearch();
    void viewStylesAndControlPanel();

private:
    // Shows the window on the given folder and waits for the list to read it.
    void showAt(const QString &folder);
    // Makes the window the active one, as the operator's window is.
    void activate();
    // home/Documents with the given entries (a trailing '/' makes a folder).
    QString makeDocuments(const QStringList &entries);
    // Keeps trying to select path in the list for up to 5 seconds and returns false if it never
    // succeeds.
    bool selectInList(const QString &path);
    // The window's control of that name.
    template <class T>
    T *control(const char *name) { return FindControl<T>(m_window.get(), name); }

    // Lives for the whole run and holds every per-test work folder, so it must outlive m_dir.
    std::unique_ptr<QTemporaryDir> m_home;
    // The environment values found at start, put back by cleanupTestCase.
    QByteArray m_oldHome, m_oldData, m_oldConfig;
    // A new folder for each test, made inside the home by init and removed by cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TLocalFile> m_window;
    // Questions the window asked during the current test, in the order asked; init clears it.
    QList<Question> m_questions;
    // What the Ask hook returns; init resets it to Cancel before each test.
    QMessageBox::StandardButton m_answer = QMessageBox::Cancel;
};

void TestLocalFile::initTestCase()
{
    // A home of our own: the starting folder, the trash and the settings all
    // stay inside it, on the same file system as the test folders.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The old values are read before qputenv overwrites them, so cleanupTestCase can restore them.
    m_oldHome = qgetenv("HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_home->path().toLocal8Bit());
    // The trash lives under this folder, at data/Trash/files, which is where
    // recycleBinMovesToTrash looks for moved files.
    qputenv("XDG_DATA_HOME", (m_home->path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + "/config").toLocal8Bit());
}

void TestLocalFile::cleanupTestCase()
{
    qputenv("HOME", m_oldHome);
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

void TestLocalFile::init()
{
    // QTemporaryDir replaces the XXXXXX with a unique suffix, and placing the folder under the
    // home keeps it on the same file system as the trash.
    m_dir = std::make_unique<QTemporaryDir>(m_home->path() + "/work-XXXXXX");
    QVERIFY(m_dir->isValid());
    m_window = std::make_unique<TLocalFile>();
    m_questions.clear();
    m_answer = QMessageBox::Cancel;
    // The hook answers at once, so no test ever blocks on a modal question.
    m_window->Ask = [this](QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons) {
        m_questions.append({icon, text});
        return m_answer;
    };
}

void TestLocalFile::cleanup()
{
    // The window goes first, so it no longer shows the work folder when that folder is deleted.
    m_window.reset();
    m_dir.reset();
}

void TestLocalFile::showAt(const QString &folder)
{
    m_window->show();
    QVERIFY(m_window->GoToFolder(folder));
    QCOMPARE(m_window->Directory(), folder);
    // The spy is made only after GoToFolder, so the load signal may already have gone by; the row
    // count check below covers that case.
    QSignalSpy loaded(control<TFileListView>("LocalFileList"), &TFileListView::FolderLoaded);
    // The model reads folders on a thread of its own; wait until ours is read.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.contains({folder}) || control<TFileListView>("LocalFileList")->Model()->rowCount(
                                 control<TFileListView>("LocalFileList")->Model()->index(folder)) > 0,
                             5000);
}

void TestLocalFile::activate()
{
    // Several tests rely on focus and key presses, and the window must be active for those to
    // reach it.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

QString TestLocalFile::makeDocuments(const QStringList &entries)
{
    const QString documents = m_home->filePath(QStringLiteral("Documents"));
    // Any Documents folder left by an earlier test is removed first, so only the given entries
    // exist. With an empty list the folder is left absent, but its path is still returned.
    QDir(documents).removeRecursively();
    for (const QString &e : entries) {
        const QString path = documents + QLatin1Char('/') + e;
        // A plain file holds its own entry name as its contents. Any failure to create a folder or
        // write a file returns an empty string, which callers treat as failure.
        if (e.endsWith(QLatin1Char('/')) ? !QDir().mkpath(path)
                                         : !(QDir().mkpath(documents) && writeFile(path, e.toUtf8())))
            return QString();
    }
    return documents;
}

bool TestLocalFile::selectInList(const QString &path)
{
    // The item may still be on its way into the model.
    return QTest::qWaitFor([&] { return control<TFileListView>("LocalFileList")->SelectPath(path); }, 5000);
}

void TestLocalFile::kinds_data()
{
    // Each row gives a kind index and what the window should show for it. Index 0 and index 21 lie
    // outside the table, and for them the window falls back to the "LFM" caption, the "*" filter
    // and a "Save" button.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");      // default name; empty and read-only for load kinds
    QTest::addColumn<QString>("extension"); // ensured on OK

    QTest::newRow("1") << 1 << "Load ping data" << "*.prd" << "Load" << "" << "";
    QTest::newRow("2") << 2 << "Save ping data" << "*.prd" << "Save" << "PingData.prd" << ".prd";
    QTest::newRow("3") << 3 << "Load tracert data" << "*.trd" << "Load" << "" << "";
    QTest::newRow("4") << 4 << "Save tracert data" << "*.trd" << "Save" << "TracertData.trd" << ".trd";
    QTest::newRow("5") << 5 << "Export report to PDF" << "*.pdf" << "Save" << "Report.pdf" << ".pdf";
    QTest::newRow("6") << 6 << "Export report to HTML" << "*.html" << "Save" << "Report.html" << ".html";
    QTest::newRow("7") << 7 << "Save rich text" << "*.rtf" << "Save" << "Report.rtf" << ".rtf";
    QTest::newRow("8") << 8 << "Export report to text" << "*.txt" << "Save" << "Report.txt" << ".txt";
    QTest::newRow("9") << 9 << "Load address data" << "*.asi" << "Load" << "" << ".asi";
    QTest::newRow("10") << 10 << "Save address data" << "*.asi" << "Save" << "AddressInfo.asi" << ".asi";
    QTest::newRow("11") << 11 << "Load trafic data" << "*.ita" << "Load" << "" << ".ita";
    QTest::newRow("12") << 12 << "Save trafic data" << "*.ita" << "Save" << "AddressInfo.ita" << ".ita";
    QTest::newRow("13") << 13 << "Load cmd results" << "*.cri" << "Load" << "" << ".cri";
    QTest::newRow("14") << 14 << "Save cmd results" << "*.cri" << "Save" << "CmdInfo.cri" << ".cri";
    QTest::newRow("15") << 15 << "Load TCP results" << "*.pcr" << "Load" << "" << ".pcr";
    QTest::newRow("16") << 16 << "Save TCP results" << "*.pcr" << "Save" << "TCPInfo.pcr" << ".pcr";
    QTest::newRow("0: none") << 0 << "LFM" << "*" << "Save" << "" << "";
    QTest::newRow("17") << 17 << "Export results to CSV" << "*.csv" << "Save" << "Results.csv" << ".csv";
    QTest::newRow("18") << 18 << "Export results to JSON" << "*.json" << "Save" << "Results.json" << ".json";
    QTest::newRow("19") << 19 << "Load route monitor data" << "*.rmd" << "Load" << "" << ".rmd";
    QTest::newRow("20") << 20 << "Save route monitor data" << "*.rmd" << "Save" << "RouteMonitor.rmd" << ".rmd";
    QTest::newRow("21: none") << 21 << "LFM" << "*" << "Save" << "" << "";
}

void TestLocalFile::kinds()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QString, extension);

    const TFileKind *kind = FileKind(index);
    // FileKind gives a kind only for indexes 1 to 20 and null outside that range.
    QCOMPARE(kind != nullptr, index >= 1 && index <= 20);
    if (kind) {
        QCOMPARE(kind->index, index);
        QCOMPARE(kind->extension, extension);
        // A kind counts as a load kind when its button reads "Load". A load kind's name field is
        // not editable.
        const bool load = label == QLatin1String("Load");
        QCOMPARE(kind->nameEditable, !load);
        // For example, kind 1 with filter "*.prd" must have the hint "Select [*.prd] file".
        if (load)
            QCOMPARE(kind->hint, QStringLiteral("Select [%1] file").arg(filter));
    }

    // What a showing puts into the window's controls.
    control<QLineEdit>("FileNameEdit")->setText(QStringLiteral("left over"));
    // The "left over" text set just above must be replaced by InitProperties with the kind's
    // default name, which is empty for load kinds.
    m_window->FunctionIndex = quint16(index);
    m_window->InitProperties();
    QCOMPARE(m_window->windowTitle(), caption);
    QCOMPARE(control<TFileListView>("LocalFileList")->Filter(), filter);
    QCOMPARE(control<QPushButton>("OKButton")->text(), label);
    // The name, read-only state and hint are checked only for kinds found in the table.
    if (kind) {
        QCOMPARE(control<QLineEdit>("FileNameEdit")->text(), name);
        QCOMPARE(control<QLineEdit>("FileNameEdit")->isReadOnly(), !kind->nameEditable);
        QCOMPARE(control<QLabel>("HintLabel")->text(), kind->hint);
    }
}

void TestLocalFile::buildFileName_data()
{
    // The extension is added unless the name already contains it anywhere, and the match is
    // case-sensitive. So "x.dat" with ".prd" becomes "/data/x.dat.prd", while "a.prd.old" is kept
    // as it is. A trailing separator on the folder is not doubled, and an extension inside the
    // folder name does not count.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default name") << "/data" << "PingData.prd" << ".prd" << "/data/PingData.prd";
    QTest::newRow("extension appended") << "/data" << "trace1" << ".trd" << "/data/trace1.trd";
    QTest::newRow("contained anywhere") << "/data" << "a.prd.old" << ".prd" << "/data/a.prd.old";
    QTest::newRow("other extension kept") << "/data" << "x.dat" << ".prd" << "/data/x.dat.prd";
    QTest::newRow("case-sensitive") << "/data" << "x.PRD" << ".prd" << "/data/x.PRD.prd";
    QTest::newRow("root folder") << "/" << "x" << ".prd" << "/x.prd";
    QTest::newRow("trailing separator") << "/data/" << "x.prd" << ".prd" << "/data/x.prd";
    QTest::newRow("folder name does not count") << "/my.prd files" << "x" << ".prd" << "/my.prd files/x.prd";
    QTest::newRow("empty name, save kind") << "/data" << "" << ".prd" << "/data/.prd";
    QTest::newRow("empty name, load kind") << "/data" << "" << "" << "/data/";
    QTest::newRow("load kind, no extension rule") << "/data" << "x.dat" << "" << "/data/x.dat";
}

void TestLocalFile::buildFileName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(BuildFileName(folder, name, extension), expected);
}

void TestLocalFile::okAction_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    // An empty name always brings one warning question. For a save kind, Yes gives the folder plus
    // "/" plus the extension, for example ".prd" for kind 2; for a load kind, Yes gives just the
    // folder and "/". No leaves the window open.
    QTest::addColumn<QString>("expected"); // after the folder and '/'; "-" = stays open

    QTest::newRow("default name") << 2 << "PingData.prd" << int(QMessageBox::No) << "PingData.prd";
    QTest::newRow("typed without extension") << 4 << "trace1" << int(QMessageBox::No) << "trace1.trd";
    QTest::newRow("empty, Yes, save kind") << 2 << "" << int(QMessageBox::Yes) << ".prd";
    QTest::newRow("empty, Yes, load kind") << 1 << "" << int(QMessageBox::Yes) << "";
    QTest::newRow("empty, No") << 2 << "" << int(QMessageBox::No) << "-";
}

void TestLocalFile::okAction()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QString, expected);

    m_window->FunctionIndex = quint16(kind);
    // FunctionIndex is set before the window is shown, because showing applies the kind.
    showAt(m_dir->path());
    // The name is typed after showing, since showing fills in the kind's default name.
    control<QLineEdit>("FileNameEdit")->setText(name);
    m_answer = QMessageBox::StandardButton(answer);
    // Enter in the list is OK.
    QTest::keyClick(control<TFileListView>("LocalFileList")->CurrentView(), Qt::Key_Return);

    if (name.isEmpty()) {
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].icon, QMessageBox::Warning);
        QCOMPARE(m_questions[0].text, QStringLiteral("No file selected.\nDo you want to continue?"));
    } else {
        QVERIFY(m_questions.isEmpty());
    }
    // When the window stays open, no file name has been set.
    if (expected == QLatin1String("-")) {
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window->FileName.isEmpty());
    } else {
        // Accepting hides the window, sets the dialog result to Accepted and stores the full path
        // in FileName.
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_window->result(), int(QDialog::Accepted));
        QCOMPARE(m_window->FileName, m_dir->path() + QLatin1Char('/') + expected);
    }
}

void TestLocalFile::selectingSetsNameAndFolder()
{
    const QString file = m_dir->filePath(QStringLiteral("run.prd"));
    const QString folder = m_dir->filePath(QStringLiteral("sub"));
    // The file is written with five bytes, so the reported size must be "5".
    QVERIFY(writeFile(file, "12345"));
    QVERIFY(QDir().mkdir(folder));
    m_window->FunctionIndex = 1;
    showAt(m_dir->path());

    // Selecting a file fills in its name, the folder label and the Orvik_File globals for name,
    // size and type.
    QVERIFY(selectInList(file));
    QCOMPARE(control<QLineEdit>("FileNameEdit")->text(), QStringLiteral("run.prd"));
    QCOMPARE(control<QLabel>("DirectoryLabel")->text(), m_dir->path());
    QCOMPARE(Orvik_File::LocalFileName, file);
    QCOMPARE(Orvik_File::LocalFileSize, QStringLiteral("5"));
    QVERIFY(!Orvik_File::LocalFileType.isEmpty());

    // Selecting a folder clears the name field and reports the type as FileFolderType.
    QVERIFY(selectInList(folder));
    QVERIFY(control<QLineEdit>("FileNameEdit")->text().isEmpty());
    QCOMPARE(Orvik_File::LocalFileType, QString::fromLatin1(FileFolderType));

    // A load: the file chosen in the list is the answer.
    QVERIFY(selectInList(file));
    control<QAction>("OKAction")->trigger();
    QCOMPARE(m_window->FileName, file);
}

void TestLocalFile::firstShowingStartsInDocuments()
{
    const QString documents = m_home->filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents));
    // A window of its own, built after Documents exists, so that its first showing finds that
    // folder.
    TLocalFile fresh;
    fresh.show();
    QCOMPARE(fresh.Directory(), documents);
    // Later showings keep the folder the window was left in.
    QVERIFY(fresh.GoToFolder(m_dir->path()));
    fresh.hide();
    fresh.show();
    QCOMPARE(fresh.Directory(), m_dir->path());
    // With Documents gone, the next new window falls back to the home folder.
    QVERIFY(QDir(documents).removeRecursively());

    TLocalFile noDocuments;
    noDocuments.show();
    QCOMPARE(noDocuments.Directory(), m_home->path());
}

void TestLocalFile::firstShowingKeepsDefaultName_data()
{
    QTest::addColumn<QStringList>("entries"); // of the documents folder; a trailing '/' makes a folder

    // One row has subfolders listed before the file; in the other, a result file is the first item
    // in the list.
    QTest::newRow("subfolders listed first") << QStringList{"Reports/", "Traces/", "old.prd"};
    QTest::newRow("a result file listed first") << QStringList{"old.prd", "older.prd"};
}

// Kind 2 saves ping data under the default name "PingData.prd". Once the list has filled, that
// name must still be there and nothing must be selected, so Return saves under it instead of over
// a listed file.
void TestLocalFile::firstShowingKeepsDefaultName()
{
    QFETCH(QStringList, entries);
    const QString documents = makeDocuments(entries);
    QVERIFY(!documents.isEmpty());
    m_window->FunctionIndex = 2;
    m_window->show();
    activate();
    const QFileSystemModel *model = control<TFileListView>("LocalFileList")->Model();
    // The wait ends when the model has read every entry made in Documents.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(model->index(documents)), int(entries.size()), 5000);
    QTest::qWait(100); // whatever the list does once it holds its items

    QCOMPARE(control<QLineEdit>("FileNameEdit")->text(), QStringLiteral("PingData.prd"));
    QVERIFY(control<TFileListView>("LocalFileList")->SelectedPaths().isEmpty());
    const QString pictures = qEnvironmentVariable("ORVIK_PICTURE_DIR");
    // A screenshot is taken only when the variable is set, and only for the row with three
    // entries.
    if (!pictures.isEmpty() && entries.size() > 2) // the screen as the operator sees it
        m_window->screen()->grabWindow(0).save(pictures + QStringLiteral("/file-window-first-save.png"));
    // Enter saves under the default name, not over a listed file.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_window->FileName, documents + QStringLiteral("/PingData.prd"));
    QVERIFY(m_questions.isEmpty());
}

void TestLocalFile::laterShowingHighlightsNoUnnamedFile()
{
    const QString file = m_dir->filePath(QStringLiteral("run.prd"));
    QVERIFY(writeFile(file, "x"));
    m_window->FunctionIndex = 1;
    showAt(m_dir->path());
    QVERIFY(selectInList(file));
    QCOMPARE(control<QLineEdit>("FileNameEdit")->text(), QStringLiteral("run.prd"));
    control<QAction>("CancelAction")->trigger();

    // Each later showing starts from its kind's name, with nothing picked in the list.
    for (int kind : {1, 2}) {
        m_window->FunctionIndex = quint16(kind);
        m_window->show();
        activate();
        // A short pause lets any delayed selection happen before the checks.
        QTest::qWait(50);
        QCOMPARE(control<QLineEdit>("FileNameEdit")->text(), FileKind(kind)->defaultName);
        QVERIFY(control<TFileListView>("LocalFileList")->SelectedPaths().isEmpty());
        control<QAction>("CancelAction")->trigger();
    }
}

void TestLocalFile::typingReplacesDefaultBaseName_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // after the folder and '/'

    // The typed base name gets the kind's extension; for example, kind 7 with "pane1" must give
    // "pane1.rtf". This result shows that the typing replaced the default name instead of adding
    // to it.
    QTest::newRow("pane text") << 7 << "pane1" << "pane1.rtf";
    QTest::newRow("ping data") << 2 << "run" << "run.prd";
    QTest::newRow("console results") << 14 << "cmd" << "cmd.cri";
}

void TestLocalFile::typingReplacesDefaultBaseName()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    m_window->FunctionIndex = quint16(kind);
    showAt(m_dir->path());
    activate();
    // The operator types straight away, wherever the window put the keyboard.
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_window->FileName, m_dir->filePath(expected));
}

void TestLocalFile::firstShowingRevealsDocumentsInTree()
{
    // Enough neighbours that the documents folder lies far below the top of the tree.
    for (int i = 0; i < 60; ++i)
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')))));
    const QString documents = makeDocuments({"Reports/", "old.prd"});
    QVERIFY(!documents.isEmpty());
    m_window->FunctionIndex = 2;
    // A fixed size gives a known viewport for the visibility check below.
    m_window->resize(900, 600);
    m_window->show();
    activate();

    QTreeView *tree = control<QTreeView>("ShellTree");
    // The Documents folder must be the tree's current item, must be selected and must lie fully
    // inside the visible viewport.
    const auto revealed = [&] {
        const QModelIndex current = tree->currentIndex();
        return current.isValid() && tree->selectionModel()->isSelected(current)
            && static_cast<QFileSystemModel *>(tree->model())->filePath(current) == documents
            && tree->viewport()->rect().contains(tree->visualRect(current));
    };
    QTRY_VERIFY_WITH_TIMEOUT(revealed(), 5000);
    // Still in view once the tree has read and sorted the folders around it.
    QTest::qWait(500);
    QVERIFY(revealed());
    QCOMPARE(m_window->Directory(), documents);
}

void TestLocalFile::historyBackAndForward()
{
    // An empty history refuses both Back and Forward.
    TFolderHistory h;
    QVERIFY(!h.Back());
    QVERIFY(!h.Forward());
    for (const char *f : {"A", "B", "C"})
        h.Append(QLatin1String(f));
    // Forward fails at the newest entry, and Back fails at the oldest, leaving Current unchanged.
    QVERIFY(!h.Forward());
    QVERIFY(h.Back());
    QCOMPARE(h.Current(), QStringLiteral("B"));
    QVERIFY(h.Back());
    QCOMPARE(h.Current(), QStringLiteral("A"));
    QVERIFY(!h.Back());
    QCOMPARE(h.Current(), QStringLiteral("A"));
    QVERIFY(h.Forward());
    QCOMPARE(h.Current(), QStringLiteral("B"));
    // Appending after going back keeps the entries after the current one. From B, Append("D")
    // gives A, B, C, D with D current, and Back then goes to C.
    h.Append(QStringLiteral("D"));
    QCOMPARE(h.Entries(), QStringList({"A", "B", "C", "D"}));
    QCOMPARE(h.Current(), QStringLiteral("D"));
    QVERIFY(h.Back());
    QCOMPARE(h.Current(), QStringLiteral("C"));
}

void TestLocalFile::windowHistory()
{
    QStringList f;
    for (const char *name : {"A", "B", "C", "D"}) {
        f << m_dir->filePath(QLatin1String(name));
        QVERIFY(QDir().mkdir(f.last()));
    }
    m_window->show();
    // Showing the window may already have recorded folders, so only the entries after this count
    // are compared.
    const int before = int(m_window->Controller()->History.Entries().size());
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_window->GoToFolder(f[i]));

    control<QAction>("BackFolderAction")->trigger();
    QCOMPARE(m_window->Directory(), f[1]);
    control<QAction>("BackFolderAction")->trigger();
    QCOMPARE(m_window->Directory(), f[0]);
    QCOMPARE(control<TFileListView>("LocalFileList")->Folder(), f[0]);
    QCOMPARE(control<QLabel>("DirectoryLabel")->text(), f[0]);
    control<QAction>("ForwardFolderAction")->trigger();
    QCOMPARE(m_window->Directory(), f[1]);
    QVERIFY(m_window->GoToFolder(f[3]));
    // Going to D from B appends it after C, so the history after "before" is A, B, C, D.
    QCOMPARE(m_window->Controller()->History.Entries().mid(before), f);

    // A folder that has gone is passed over without a complaint.
    QVERIFY(QDir(f[2]).removeRecursively());
    // With C removed, the first Back leaves the window at D and the second Back reaches B, with no
    // question asked.
    control<QAction>("BackFolderAction")->trigger();
    QCOMPARE(m_window->Directory(), f[3]);
    control<QAction>("BackFolderAction")->trigger();
    QCOMPARE(m_window->Directory(), f[1]);

    // The root folder.
    control<QAction>("ClearInformationAction")->trigger();
    QCOMPARE(m_window->Directory(), QStringLiteral("/"));
    QCOMPARE(m_window->Controller()->History.Current(), QStringLiteral("/"));
    // Going up from the root stays at "/"; going up from A reaches the work folder that contains
    // it.
    control<QAction>("DirectoryUpAction")->trigger();
    QCOMPARE(m_window->Directory(), QStringLiteral("/"));
    QVERIFY(m_window->GoToFolder(f[0]));
    control<QAction>("DirectoryUpAction")->trigger();
    QCOMPARE(m_window->Directory(), m_dir->path());
}

void TestLocalFile::newFolderAndRename()
{
    showAt(m_dir->path());
    activate();
    // The first new folder is named "New folder" and the next one "New folder (2)", so a name that
    // is taken gets a counter.
    control<QAction>("NewFolderAction")->trigger();
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("New folder"))).isDir());
    // Escape closes the name editor the new folder leaves open and keeps the name as it is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // leave the name as it is
    control<QAction>("NewFolderAction")->trigger();
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("New folder (2)"))).isDir());

    // The name editor opened by Rename; Enter renames and keeps the window open.
    QVERIFY(selectInList(m_dir->filePath(QStringLiteral("New folder"))));
    control<QAction>("RenameFolderAction")->trigger();
    // Rename opens an editor that takes the focus, and the list reports that it is editing.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(control<TFileListView>("LocalFileList")->IsEditing());
    editor->setText(QStringLiteral("Renamed"));
    // Return in the name editor renames the folder; it does not act as OK, so the window stays
    // open.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(m_window->isVisible());
    QTRY_VERIFY(QFileInfo(m_dir->filePath(QStringLiteral("Renamed"))).isDir());
    QVERIFY(m_questions.isEmpty());
}

void TestLocalFile::typeNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");

    QTest::newRow("root") << "/" << LocalDiskType;
    QTest::newRow("/proc") << "/proc" << SystemFolderType;
    QTest::newRow("/etc") << "/etc" << SystemFolderType;
    QTest::newRow("/usr") << "/usr" << SystemFolderType;
    QTest::newRow("below /usr") << "/usr/share" << SystemFolderType;
    QTest::newRow("/sys") << "/sys" << SystemFolderType;
    QTest::newRow("/home itself") << "/home" << SystemFolderType;
    QTest::newRow("/etc by a relative path") << "/tmp/../etc" << SystemFolderType;
    // The "@dir" marker stands for the work folder and is replaced when the test runs, because
    // init makes that folder only after the data function has run.
    QTest::newRow("a user folder") << "@dir" << FileFolderType;
}

void TestLocalFile::typeNames()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    if (path == QLatin1String("@dir"))
        path = m_dir->path();
    // "/tmp/../etc" is typed like "/etc", so the path is resolved before it is classified.
    QCOMPARE(ItemTypeName(path), type);
    // Every type except FileFolderType counts as protected.
    QCOMPARE(IsProtectedType(type), type != QLatin1String(FileFolderType));
}

void TestLocalFile::protectedItemsAreLeftAlone()
{
    // Every question is answered Cancel, so nothing can go even if the guard failed.
    m_answer = QMessageBox::Cancel;
    showAt(QStringLiteral("/"));
    // On the protected /etc, Delete and Rename must do nothing at all: no question, no name
    // editor, and the folder still in place.
    QVERIFY(selectInList(QStringLiteral("/etc")));
    control<QAction>("DeleteAction")->trigger();
    control<QAction>("RenameFolderAction")->trigger();
    QVERIFY(m_questions.isEmpty());
    QVERIFY(!control<TFileListView>("LocalFileList")->IsEditing());
    QVERIFY(QFileInfo(QStringLiteral("/etc")).isDir());
}

void TestLocalFile::permanentDelete_data()
{
    QTest::addColumn<QString>("item");   // file, folder or link
    QTest::addColumn<int>("answer");

    QTest::newRow("file") << "file" << int(QMessageBox::Yes);
    QTest::newRow("file, cancelled") << "file" << int(QMessageBox::Cancel);
    QTest::newRow("folder with contents") << "folder" << int(QMessageBox::Yes);
    QTest::newRow("link to a file") << "link" << int(QMessageBox::Yes);
}

void TestLocalFile::permanentDelete()
{
    QFETCH(QString, item);
    QFETCH(int, answer);

    // 10000 bytes of 'S', kept to compare against after the delete.
    const QByteArray secret(10000, 'S');
    // The data tag goes into the name, so each row has its own outside file.
    const QString outside = m_home->filePath(QStringLiteral("outside-%1").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(outside, secret));
    const QString path = m_dir->filePath(QStringLiteral("victim"));
    QString keeper; // a second name of the file's contents, to see them after the delete
    if (item == QLatin1String("file")) {
        QVERIFY(writeFile(path, secret));
        keeper = m_dir->filePath(QStringLiteral(".keeper"));
        // A hard link keeps the file's contents reachable after "victim" is deleted.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(keeper).constData()), 0);
    } else if (item == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + "/deeper"));
        QVERIFY(writeFile(path + "/deeper/x.prd", secret));
    } else {
        // For the link row, "victim" is a symbolic link to the outside file.
        QVERIFY(QFile::link(outside, path));
    }

    showAt(m_dir->path());
    QVERIFY(selectInList(path));
    m_answer = QMessageBox::StandardButton(answer);
    control<QAction>("DeleteAction")->trigger();

    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions[0].text, QStringLiteral("All selected files will be deleted.\nNeed to confirm your decision."));
    // Any answer other than Yes must leave the file unchanged.
    if (answer != QMessageBox::Yes) {
        QCOMPARE(readFile(path), secret);
        return;
    }
    // exists follows links, so a dangling link would also fail it; the isSymLink check makes sure
    // the link itself is gone.
    QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    if (!keeper.isEmpty()) {
        // Same size, other bytes: the contents were overwritten before the name went.
        const QByteArray after = readFile(keeper);
        QCOMPARE(after.size(), secret.size());
        // The contents reached through the hard link keep their size but no longer match the
        // original bytes.
        QVERIFY(after != secret);
    }
    // A link goes alone: what it points to is untouched.
    QCOMPARE(readFile(outside), secret);
}

void TestLocalFile::recycleBinMovesToTrash()
{
    const QString a = m_dir->filePath(QStringLiteral("a.prd"));
    const QString b = m_dir->filePath(QStringLiteral("b.prd"));
    QVERIFY(writeFile(a, "a"));
    QVERIFY(writeFile(b, "b"));
    showAt(m_dir->path());
    QVERIFY(selectInList(a));
    // Both files are selected, so one action must move both.
    QVERIFY(control<TFileListView>("LocalFileList")->AddToSelection(b));
    control<QAction>("RecycleBinAction")->trigger();

    // Moving to the trash asks nothing, and the contents arrive unchanged in the trash's files
    // folder under the temporary data home.
    QVERIFY(m_questions.isEmpty());
    QVERIFY(!QFileInfo::exists(a));
    QVERIFY(!QFileInfo::exists(b));
    const QString trash = m_home->filePath(QStringLiteral("data/Trash/files"));
    QCOMPARE(readFile(trash + "/a.prd"), QByteArray("a"));
    QCOMPARE(readFile(trash + "/b.prd"), QByteArray("b"));
}

void TestLocalFile::collectFiles_data()
{
    // Patterns are separated by ";". The rows show that hidden files and hidden folders are
    // searched, that matching ignores case ("d.PRD" matches "*.prd"), and that an exact name is
    // found in any subfolder.
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one folder") << "*.prd" << false << QStringList{".hidden.prd", "a.prd"};
    QTest::newRow("subfolders, hidden, any case, no links")
        << "*.prd" << true << QStringList{".hidden.prd", ".sub/e.prd", "a.prd", "sub/c.prd", "sub/deeper/d.PRD"};
    QTest::newRow("two patterns") << "a*;*.trd" << false << QStringList{"a.prd", "b.trd"};
    QTest::newRow("exact name") << "c.prd" << true << QStringList{"sub/c.prd"};
    QTest::newRow("nothing") << "*.none" << true << QStringList{};
}

void TestLocalFile::collectFiles()
{
    QFETCH(QString, patterns);
    QFETCH(bool, subfolders);
    QFETCH(QStringList, expected);

    const QString root = m_dir->path();
    QVERIFY(QDir().mkpath(root + "/sub/deeper"));
    QVERIFY(QDir().mkpath(root + "/.sub"));
    for (const char *f : {"a.prd", ".hidden.prd", "b.trd", "sub/c.prd", "sub/deeper/d.PRD", ".sub/e.prd"})
        QVERIFY(writeFile(root + QLatin1Char('/') + QLatin1String(f), "x"));
    // A link to sub: if it were followed, a second copy of c.prd would show up under link.
    QVERIFY(QFile::link(root + "/sub", root + "/link"));

    // Last argument is the limit on results; 1000 is far above the six files made here.
    const std::atomic<bool> cancel(false);
    QStringList got = CollectFiles(root, SearchPatterns(patterns), subfolders, cancel, 1000);
    for (QString &g : got)
        g = QDir(root).relativeFilePath(g);
    // Both lists are sorted, so only the set of files counts, not the order they were found in.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);

    // The limit bounds the answer; a cancelled search collects nothing more.
    QCOMPARE(CollectFiles(root, {QStringLiteral("*")}, true, cancel, 2).size(), 2);
    const std::atomic<bool> cancelled(true);
    QVERIFY(CollectFiles(root, {QStringLiteral("*")}, true, cancelled, 1000).isEmpty());
}

void TestLocalFile::searchPatterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("patterns");

    QTest::newRow("one") << "*.prd" << QStringList{"*.prd"};
    QTest::newRow("two, blanks") << " *.prd ; ping* " << QStringList{"*.prd", "ping*"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks only") << "  ;  " << QStringList{};
    QTest::newRow("path") << "../*.prd" << QStringList{};
}

void TestLocalFile::searchPatterns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, patterns);
    QCOMPARE(SearchPatterns(text), patterns);
}

void TestLocalFile::searchCancelLetsANewSearchStart()
{
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("x.prd")), "x"));
    TFileSearchController search;
    QSignalSpy finished(&search, &TFileSearchController::Finished);
    // "*.none" matches nothing, so only the running state matters here.
    QVERIFY(search.Start(m_dir->path(), QStringLiteral("*.none"), true));
    // A second start is refused while a search runs.
    QVERIFY(!search.Start(m_dir->path(), QStringLiteral("*.prd"), true)); // one at a time
    search.Cancel();
    // Cancel stops the search right away, so a new one can start at once.
    QVERIFY(!search.Running());
    QVERIFY(search.Start(m_dir->path(), QStringLiteral("*.prd"), true));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QTest::qWait(50); // nothing more arrives from the cancelled one
    QCOMPARE(finished.size(), 1);
    // Finished carries the found paths as its first argument, and only the second search reports
    // any.
    QCOMPARE(finished[0][0].toStringList(), QStringList{m_dir->filePath(QStringLiteral("x.prd"))});
}

void TestLocalFile::searchInWindow()
{
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("sub"))));
    QStringList files;
    // Six hundred files f000 to f599 in sub; the zero padding makes their name order match the
    // order they were made in.
    for (int i = 0; i < 600; ++i) {
        files << m_dir->filePath(QStringLiteral("sub/f%1.trd").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(writeFile(files.last(), "x"));
    }
    // other.prd lies in the searched folder but does not match "*.trd", so it must not show up in
    // the results.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("other.prd")), "x"));
    showAt(m_dir->path());

    // This action shows the search panel and switches the folder area to the results pages.
    control<QAction>("PrepareToSearchAction")->trigger();
    QVERIFY(!control<QWidget>("SearchPanel")->isHidden());
    QCOMPARE(control<QStackedWidget>("FolderArea")->currentWidget(), control<QTabWidget>("SearchResultsPages"));
    QCOMPARE(control<QLabel>("HeadingLabel")->text(), QStringLiteral("Search results"));

    control<QLineEdit>("SearchEdit")->setText(QStringLiteral("*.trd"));
    control<QCheckBox>("SubdirectoriesCheckBox")->setChecked(true);
    // Enter in the pattern field starts the search and leaves the window open.
    QTest::keyClick(control<QLineEdit>("SearchEdit"), Qt::Key_Return);
    QVERIFY(m_window->isVisible());
    // While the search runs, the lamp is on and the status reads "Search".
    QVERIFY(control<TIndicatorLamp>("SearchLamp")->isEnabled());
    QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Search"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->SearchRunning(), 10000);

    // The results appear one path per line, in name order, and the count label reads "Results: 600
    // of 600".
    QCOMPARE(control<TRichTextPane>("SearchResultsMemo")->Text(), files.join(QLatin1Char('\n')));
    QCOMPARE(control<QLabel>("ResultCountLabel")->text(), QStringLiteral("Results: 600 of 600"));
    // After the search, the progress bar is back at 0, the lamp is off, and the list filter is set
    // to the search pattern.
    QCOMPARE(control<QProgressBar>("SearchProgressBar")->value(), 0);
    QVERIFY(!control<TIndicatorLamp>("SearchLamp")->isEnabled());
    QCOMPARE(control<QLabel>("StatusLabel")->text(), QStringLiteral("Processing status"));
    QCOMPARE(control<TFileListView>("LocalFileList")->Filter(), QStringLiteral("*.trd"));
    QVERIFY(m_questions.isEmpty());

    // A second trigger hides the panel and brings back the folder tree and its heading.
    control<QAction>("PrepareToSearchAction")->trigger();
    QVERIFY(control<QWidget>("SearchPanel")->isHidden());
    QCOMPARE(control<QStackedWidget>("FolderArea")->currentWidget(), control<QTreeView>("ShellTree"));
    QCOMPARE(control<QLabel>("HeadingLabel")->text(), QStringLiteral("Folder selection"));
}

void TestLocalFile::invalidSearch_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("pattern");

    // The rows are an empty pattern, a pattern with a path, and a folder that is removed while the
    // window shows it.
    QTest::newRow("empty pattern") << "" << "";
    QTest::newRow("pattern with a path") << "" << "sub/*.prd";
    QTest::newRow("folder gone") << "gone" << "*.prd";
}

void TestLocalFile::invalidSearch()
{
    QFETCH(QString, folder);
    QFETCH(QString, pattern);
    const QString gone = m_dir->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(gone));
    // The "gone" folder is made for every row so that showAt can open it; only its own row then
    // removes it.
    showAt(folder.isEmpty() ? m_dir->path() : gone);
    if (!folder.isEmpty())
        QVERIFY(QDir().rmdir(gone));

    control<QLineEdit>("SearchEdit")->setText(pattern);
    control<QPushButton>("SearchFileButton")->click();
    // Each case gives one critical question. No search runs, the lamp stays off and no busy cursor
    // is left behind.
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions[0].icon, QMessageBox::Critical);
    QCOMPARE(m_questions[0].text, QStringLiteral("Invalid search criteria."));
    QVERIFY(!m_window->SearchRunning());
    QVERIFY(!control<TIndicatorLamp>("SearchLamp")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestLocalFile::viewStylesAndControlPanel()
{
    showAt(m_dir->path());
    const struct {
        QAction *action;
        TFileListView::ViewStyle style;
        const char *view;
    } styles[] = {
        {control<QAction>("FileListAsIconAction"), TFileListView::vsIcon, "LocalFileListIcons"},
        {control<QAction>("FileListAsSmallIconAction"), TFileListView::vsSmallIcon, "LocalFileListIcons"},
        {control<QAction>("FileListAsListAction"), TFileListView::vsList, "LocalFileListIcons"},
        {control<QAction>("FileListAsReportAction"), TFileListView::vsReport, "LocalFileListReport"},
    };
    for (const auto &s : styles) {
        s.action->trigger();
        QCOMPARE(control<TFileListView>("LocalFileList")->Style(), s.style);
        QCOMPARE(control<TFileListView>("LocalFileList")->CurrentView()->objectName(), QLatin1String(s.view));
        QVERIFY(control<TFileListView>("LocalFileList")->CurrentView()->isVisible());
    }
    auto *icons = control<TFileListView>("LocalFileList")->findChild<QListView *>(QStringLiteral("LocalFileListIcons"));
    control<QAction>("FileListAsIconAction")->trigger();
    // The shared view switches to icon mode for the icon style, and to list mode with
    // top-to-bottom flow for the list style.
    QCOMPARE(icons->viewMode(), QListView::IconMode);
    control<QAction>("FileListAsListAction")->trigger();
    QCOMPARE(icons->viewMode(), QListView::ListMode);
    QCOMPARE(icons->flow(), QListView::TopToBottom);

    // The control panel starts out shown, and each trigger of this action toggles it.
    QVERIFY(control<QAction>("ControlPanelView")->isChecked());
    control<QAction>("ControlPanelView")->trigger();
    QVERIFY(control<QWidget>("ControlPanel")->isHidden());
    control<QAction>("ControlPanelView")->trigger();
    QVERIFY(!control<QWidget>("ControlPanel")->isHidden());
}

ORVIK_REGISTER_TEST(TestLocalFile)
#include "tst_localfile.moc"
