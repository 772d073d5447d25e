// The console window, offscreen: its controls, keys and panels, a run
// through it, the preset list, colours and font, files and the report.
#include "ExportReadBack.h"
#include "FileWindowAnswer.h"
#include "MultiTest.h"
#include "WindowControl.h"

#include "console/DOSConsoleController.h"
#include "console/DOSConsoleUnit.h"
#include "data/ResultTable.h"
#include "widgets/IndicatorLamp.h"
#include "widgets/PlainTextPane.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

// Each test builds and shows a new form. Cleanup waits up to five seconds for any command to end
// before deleting the form.
class TestConsoleWindow : public QObject {
    Q_OBJECT

    TDOSConsoleForm *m_form = nullptr;
    QTemporaryDir m_dir;

    // Finds a child of the form by name, typed as T. act and memo are shorthands for an action and
    // for the console pane's text.
    template <class T = QWidget>
    T *control(const char *name)
    {
        return FindControl<T>(m_form, name);
    }
    QAction *act(const char *name) { return control<QAction>(name); }
    QString memo() { return control<TPlainTextPane>("ConsoleMemo")->Text(); }

private slots:
    void init()
    {
        m_form = new TDOSConsoleForm;
        // The form must be shown: Qt's isVisible is false for every child of a hidden window, so
        // the panel checks would mean nothing.
        m_form->show();
    }

    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->Controller()->CommandAlive(), 5000);
        delete m_form;
        m_form = nullptr;
    }

    void startState()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Cmd Monitor"));
        QVERIFY(!control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QVERIFY(!control<TIndicatorLamp>("ConnectIndicator")->isLit());
        // Before any run, the counter label reads a plain "0" rather than "n of m".
        QCOMPARE(control<QLabel>("CmdNoLabel")->text(), QStringLiteral("0"));
        QCOMPARE(control<QComboBox>("FontName")->currentText(), QStringLiteral("Lucida Console"));
        QCOMPARE(control<QComboBox>("FontSize")->currentText(), QStringLiteral("10"));
        auto *list = control<QListWidget>("CommandsList");
        // Twenty presets. Entry 6 ends with a space, and presetList shows that the space is copied
        // with it.
        QCOMPARE(list->count(), 20);
        QCOMPARE(list->item(6)->text(), QStringLiteral("GPResult "));
        auto *memoPane = control<TPlainTextPane>("ConsoleMemo");
        QVERIFY(memoPane->isReadOnly());
        QCOMPARE(memoPane->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(memoPane->palette().color(QPalette::Text), QColor(0x00, 0x80, 0x80));
        QCOMPARE(m_form->Controller()->Results()->objectName(), QStringLiteral("CmdDataSet"));

        // "Preview commands" shows and hides the preset list and the parameters.
        QVERIFY(!control("CommandsPanel")->isVisible());
        QVERIFY(!control("ParamsPanel")->isVisible());
        control<QCheckBox>("PreviewCommands")->setChecked(true);
        QVERIFY(control("CommandsPanel")->isVisible());
        QVERIFY(control("ParamsPanel")->isVisible());
        control<QCheckBox>("PreviewCommands")->setChecked(false);
        QVERIFY(!control("CommandsPanel")->isVisible());
        QVERIFY(!control("ParamsPanel")->isVisible());
    }

    void keys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::newRow("load") << "LoadAction" << "Ctrl+L";
        // An empty key means the action has no shortcut, since an empty QKeySequence turns into an
        // empty string.
        QTest::newRow("save has none") << "SaveAction" << "";
        QTest::newRow("refresh") << "RefreshAction" << "F5";
        QTest::newRow("report") << "ReportAction" << "Ctrl+P";
        QTest::newRow("close") << "CloseAction" << "Alt+X";
        QTest::newRow("prompt") << "DOSConsoleAction" << "Alt+C";
        QTest::newRow("execute") << "ExecuteCommandsAction" << "F9";
        QTest::newRow("stop") << "StopProcessAction" << "Esc";
        QTest::newRow("text colour") << "SelectTextColorAction" << "Alt+T";
        QTest::newRow("background") << "SelectBgAction" << "Alt+B";
    }

    void keys()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        // Looked up directly with findChild, so a missing action fails on the QVERIFY here.
        QAction *a = m_form->findChild<QAction *>(action);
        QVERIFY(a);
        QCOMPARE(a->shortcut().toString(), key);
        QVERIFY(a->isEnabled());
    }

    // F9 runs the command and its parameters; the edit empties, the lamp
    // lights, and no second run starts meanwhile.
    void runThroughWindow()
    {
        auto *command = control<QLineEdit>("CommandEdit");
        control<QCheckBox>("PreviewCommands")->setChecked(true);
        // The parameters go in their own edit, which is only visible while the preview box is
        // checked.
        control<QLineEdit>("ParamsEdit")->setText(QStringLiteral("-c \"sleep 0.3; echo done\""));
        command->setText(QStringLiteral("sh"));
        // Return in the command edit starts the run. Right after, the edit is empty, the lamp is
        // lit, and Execute is disabled for as long as the run lasts.
        QTest::keyClick(command, Qt::Key_Return);
        QCOMPARE(command->text(), QString());
        QVERIFY(control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QVERIFY(!act("ExecuteCommandsAction")->isEnabled());
        // The sleep keeps the run alive long enough for the checks just above.
        QTRY_VERIFY_WITH_TIMEOUT(memo().endsWith(QLatin1String("done\n\n> Process complete")), 10000);
        QVERIFY(act("ExecuteCommandsAction")->isEnabled());
        // The lamp stays lit after the run ends; only Execute is enabled again.
        QVERIFY(control<TIndicatorLamp>("ProcessIndicator")->isLit());
        QCOMPARE(control<QLabel>("CmdNoLabel")->text(), QStringLiteral("1 of 1"));

        // Nothing without a command, even with parameters.
        act("ExecuteCommandsAction")->trigger();
        QVERIFY(!m_form->Controller()->Running());
        QCOMPARE(m_form->Controller()->Results()->RecordCount(), 1);

        // Prior previews the row.
        act("PriorAction")->trigger();
        // Prior previews the only row, and CommandLabel shows the command and its parameters
        // joined by one space.
        QCOMPARE(control<QLabel>("CommandLabel")->text(), QStringLiteral("sh -c \"sleep 0.3; echo done\""));
    }

    // A click or a key on the list copies the preset, blank included; Enter runs it.
    void presetList()
    {
        auto *list = control<QListWidget>("CommandsList");
        control<QCheckBox>("PreviewCommands")->setChecked(true);
        const QRect item = list->visualItemRect(list->item(6));
        // The click goes to the viewport, at the centre of item 6's rectangle, because the list
        // takes mouse events there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QCOMPARE(control<QLineEdit>("CommandEdit")->text(), QStringLiteral("GPResult "));
        list->setCurrentRow(19);
        // Down on row 19, the last, keeps the selection there, and the key still copies that row,
        // so the edit changes from "GPResult " to "WhoAMI".
        QTest::keyClick(list, Qt::Key_Down); // stays on the last, copies it on release
        QCOMPARE(control<QLineEdit>("CommandEdit")->text(), QStringLiteral("WhoAMI"));
        // Enter on the list runs the copied preset. With no parameters, the prompt line is ">
        // WhoAMI " with a trailing space.
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(memo().endsWith(QLatin1String("> Process complete")), 10000);
        QVERIFY(memo().contains(QLatin1String("> WhoAMI ")));
    }

    void colours()
    {
        QColor offered;
        QColor answer;
        // The stub records the colour offered, then cancels while answer is invalid or returns
        // answer.
        m_form->PickColor = [&](QColor &c) {
            offered = c;
            if (!answer.isValid())
                return false;
            c = answer;
            return true;
        };
        auto *pane = control<TPlainTextPane>("ConsoleMemo");
        pane->AddLine(QStringLiteral("text"), TDOSConsoleController::HeaderColor);

        act("SelectTextColorAction")->trigger(); // cancelled
        // The dialog is offered the current text colour, and cancelling leaves the pane's colour
        // as it was.
        QCOMPARE(offered, QColor(0x00, 0x80, 0x80));
        QCOMPARE(pane->palette().color(QPalette::Text), QColor(0x00, 0x80, 0x80));
        answer = QColor(Qt::yellow);
        act("SelectTextColorAction")->trigger();
        QCOMPARE(pane->palette().color(QPalette::Text), QColor(Qt::yellow));
        // The chosen colour reaches the controller's TextColor as well as the pane's palette.
        QCOMPARE(m_form->Controller()->TextColor, TColor(255, 255, 0));
        QTextCursor cursor(pane->document());
        cursor.movePosition(QTextCursor::End);
        // The last character, added earlier in HeaderColor, is now yellow, so existing text is
        // recoloured as well.
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::yellow));
        answer = QColor(Qt::darkBlue);
        act("SelectBgAction")->trigger();
        // The background dialog is offered the current black base. The new colour is set on both
        // the pane and MemoPanel around it.
        QCOMPARE(offered, QColor(Qt::black));
        QCOMPARE(pane->palette().color(QPalette::Base), QColor(Qt::darkBlue));
        QCOMPARE(control("MemoPanel")->palette().color(QPalette::Window), QColor(Qt::darkBlue));

        // Refresh: black and teal again, the first font, the size kept.
        control<QComboBox>("FontName")->setCurrentIndex(1);
        control<QComboBox>("FontSize")->setCurrentIndex(4);
        // FontSize index 4 is 16 points, and FontName index 1 is Courier New.
        QCOMPARE(pane->font().pointSize(), 16);
        QCOMPARE(pane->font().families().value(0), QStringLiteral("Courier New"));
        // Refresh puts back black and teal and the first font, keeps the 16-point size, and
        // empties the pane.
        act("RefreshAction")->trigger();
        QCOMPARE(pane->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(pane->palette().color(QPalette::Text), QColor(0x00, 0x80, 0x80));
        QCOMPARE(control<QComboBox>("FontName")->currentIndex(), 0);
        QCOMPARE(pane->font().families().value(0), QStringLiteral("Lucida Console"));
        QCOMPARE(pane->font().pointSize(), 16);
        QCOMPARE(pane->Text(), QString());
    }

    void filesAndReport()
    {
        QList<int> asked;
        QString answer = m_dir.filePath(QStringLiteral("runs.cri"));
        // The stub records the index of each request and always answers the same path, so save and
        // load use one file.
        m_form->ChooseFile = [&](int index) {
            asked << index;
            return answer;
        };
        auto *command = control<QLineEdit>("CommandEdit");
        command->setText(QStringLiteral("echo saved"));
        act("ExecuteCommandsAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->Controller()->Running(), 10000);
        const QString shown = memo();
        act("SaveAction")->trigger();
        act("RefreshAction")->trigger();
        act("LoadAction")->trigger();
        // Save asks with index 14 and Load with 13. Refresh asks for nothing, because there are
        // only two entries.
        QCOMPARE(asked, (QList<int>{14, 13}));
        QCOMPARE(m_form->Controller()->Results()->RecordCount(), 1);
        // The loaded row puts back exactly the text shown before saving.
        QCOMPARE(memo(), shown);

        int reports = 0;
        // OpenReport is replaced by a counter, so the report action opens nothing.
        m_form->OpenReport = [&reports] { ++reports; };
        act("ReportAction")->trigger();
        QCOMPARE(reports, 1);
    }

    // The exports of the File menu hold the command output as the text a
    // reader sees, non-ASCII included (not base64), and the console says
    // where each file was written.
    void exportsHoldPlainText()
    {
        UseFileWindow();
        m_form->ChooseFile = AskFileName;
        // Latin, CJK and a symbol together make a base64 or Latin-1 export differ from the
        // expected text.
        const QString words = QStringLiteral("Größe 東京 ✓, done");
        control<QLineEdit>("CommandEdit")->setText(QStringLiteral("echo ") + words);
        act("ExecuteCommandsAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->Controller()->Running(), 10000);
        TResultTable *t = m_form->Controller()->Results();
        QCOMPARE(t->RecordCount(), 1);
        // Results is stored as bytes and decoded here as UTF-8.
        const QString output = QString::fromUtf8(t->Value(0, t->FieldIndex(QStringLiteral("Results"))).toByteArray());
        QVERIFY2(output.contains(words + QLatin1Char('\n')), qPrintable(output));

        // Before each export, the file window is answered with this folder and a name. QTRY polls
        // because the pane names the written file only after the export ends.
        for (const char *kind : {"Csv", "Json"}) {
            const QString name = QStringLiteral("cmd.") + QString::fromLatin1(kind).toLower();
            AnswerFileWindow(m_dir.path(), name);
            act(qPrintable(QStringLiteral("ExportCmd%1Action").arg(QLatin1String(kind))))->trigger();
            const QString told = QStringLiteral("Cmd results written to ") + m_dir.filePath(name);
            QTRY_VERIFY2(memo().contains(told), qPrintable(memo()));
        }
        // Both files are read back. The CSV part has a header row and one data row, and the third
        // column is Results.
        const QJsonObject back = ReadExportsBack(m_dir.filePath(QStringLiteral("cmd.csv")), m_dir.filePath(QStringLiteral("cmd.json")));
        QVERIFY(!back.isEmpty());
        const QJsonArray csv = back.value(QStringLiteral("csv")).toArray();
        QCOMPARE(csv.size(), 2);
        QCOMPARE(csv.at(0).toArray().at(2).toString(), QStringLiteral("Results"));
        QCOMPARE(csv.at(1).toArray().at(2).toString(), output);
        QCOMPARE(back.value(QStringLiteral("json")).toArray().at(0).toObject().value(QStringLiteral("Results")).toString(),
                 output);
    }

    // Esc stops the run and leaves the window open; closing the window ends
    // a run in progress.
    void escStopsCloseEnds()
    {
        auto *command = control<QLineEdit>("CommandEdit");
        command->setText(QStringLiteral("sleep 300"));
        act("ExecuteCommandsAction")->trigger();
        QVERIFY(m_form->Controller()->Running());
        m_form->activateWindow();
        // The window must be active for the Esc shortcut to reach the stop action.
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        command->setFocus();
        QTest::keyClick(command, Qt::Key_Escape);
        QVERIFY(!m_form->Controller()->Running());
        QVERIFY(m_form->isVisible());
        QVERIFY(memo().contains(QLatin1String("> Process terminated ... ")));

        command->setText(QStringLiteral("sleep 300"));
        act("ExecuteCommandsAction")->trigger();
        QVERIFY(m_form->Controller()->Running());
        // Close hides the form and ends the command still running, which adds the terminated
        // notice.
        act("CloseAction")->trigger();
        QVERIFY(!m_form->isVisible());
        QVERIFY(!m_form->Controller()->Running());
        QVERIFY(memo().contains(QLatin1String("> Process terminated ... ")));
    }
};

ORVIK_REGISTER_TEST(TestConsoleWindow)
#include "tst_consolewindow.moc"
