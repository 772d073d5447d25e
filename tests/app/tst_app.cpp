// Start-up, the window set and the main window frame.
#include "WindowControl.h"
#include "MultiTest.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "settings/PingSettings.h"
#include "settings/PingSettingsStore.h"
#include "settings/PingSystemSettingsUnit.h"
#include "address/RegionUnit.h"
#include "address/AddressCheckController.h"
#include "address/ScanAddressesUnit.h"
#include "console/DOSConsoleController.h"
#include "tcp/TCPMonitorController.h"
#include "console/DOSConsoleUnit.h"
#include "data/FileManagerUnit.h"
#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "geo/GeolocationDataUnit.h"
#include "geo/GeolocationUnit.h"
#include "netmon/NetUnit.h"
#include "report/ReportUnit.h"
#include "assist/AboutUsUnit.h"
#include "assist/ContactUnit.h"
#include "assist/HelpUnit.h"
#include "assist/SelectColorUnit.h"
#include "assist/UpdateUnit.h"
#include "tcp/TCPMonitorUnit.h"
#include "trace/TraceAddressUnit.h"
#include "widgets/IndicatorLamp.h"
#include "support/Orvik_Edit.h"
#include "support/Orvik_Net.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Qt Test runs these private slots in declaration order, and several tests rely on it:
// windowSetOnFirstUse must see only the start-up objects, creationValues must run before
// settingsTakeOver changes the fields, and unwritableSettingsFolder rebuilds the window set last.
class TestApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Holds the list CreateWindowSet returns; it is replaced when unwritableSettingsFolder
    // rebuilds the set.
    QList<QObject *> m_set;

    // findChild searches all descendants of the main window and gives nullptr when no action has
    // that object name, so callers check the result where a missing action matters.
    QAction *act(const char *name) { return MainMenuForm->findChild<QAction *>(QLatin1String(name)); }
    template <class T>
    T *child(const char *name)
    {
        // The same recursive lookup for any child type; the name must be the child's objectName,
        // not its caption.
        return MainMenuForm->findChild<T *>(QLatin1String(name));
    }

    // Actions a key press on the main window can reach: the window's own and
    // those of its main menu.
    QList<QAction *> reachable(const QKeySequence &key)
    {
        // Starts from the actions added to the window itself, which can fire by key even when no
        // menu shows them.
        QList<QAction *> all = MainMenuForm->actions();
        // A std::function is used so the lambda can call itself through the captured reference to
        // walk; an entry that opens a submenu is descended into rather than collected.
        const std::function<void(QMenu *)> walk = [&](QMenu *menu) {
            for (QAction *a : menu->actions()) {
                if (a->menu())
                    walk(a->menu());
                else
                    all << a;
            }
        };
        // Relies on every menu bar entry carrying a menu, since walk reads its actions directly.
        for (QAction *top : MainMenuForm->menuBar()->actions())
            walk(top->menu());
        // An action can be both on the window and in a menu, so the contains check keeps it once;
        // only the primary shortcut is compared.
        QList<QAction *> hits;
        for (QAction *a : all)
            if (a->shortcut() == key && !hits.contains(a))
                hits << a;
        // For example, Ctrl+Alt+S is the key of both SystemSettingsAction and SaveTextAction in
        // the key table, yet only the first is reachable here, so one action comes back.
        return hits;
    }

private slots:
    // XDG_CONFIG_HOME must point at the temporary folder before CreateWindowSet, because the show
    // step writes the settings file there on this first start; firstStartWritesSettings checks
    // that path.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_set = CreateWindowSet();
        MainMenuForm->show();
        // Waiting for exposure lets the show step finish, so the settings file, focus and panel
        // states exist before any test reads them.
        QVERIFY(QTest::qWaitForWindowExposed(MainMenuForm));
    }

    // Destroys whichever window set exists at the end, including the one rebuilt by
    // unwritableSettingsFolder.
    void cleanupTestCase() { DestroyWindowSet(); }

    // Start-up makes the main window and what its show step needs; every
    // other window and data module is made on first use, once, with its
    // caption, the windows owned by the main window.
    void windowSetOnFirstUse()
    {
        // At this point only the start-up objects exist, so the list must be exactly these three
        // names.
        QStringList made;
        for (QObject *o : WindowSetMade())
            made << o->objectName();
        QCOMPARE(made, (QStringList{"MainMenuForm", "PingDataModule", "TraceDataModule"}));
        QVERIFY(!SystemSettings.Created() && !LocalFile.Created() && !GeolocationForm.Created());

        // Each entry's use function creates the object on first call and returns it afterwards;
        // the window flag says whether it must be a widget.
        const struct {
            std::function<QObject *()> use;
            const char *name;
            QString caption;
            bool window;
        } set[] = {
            {[] { return RegionForm.get(); }, "RegionForm", "", true},
            {[] { return ReportForm.get(); }, "ReportForm", "Tavi Report", true},
            {[] { return NetForm.get(); }, "NetForm", "Zud Ivoravu", true},
            {[] { return TraceAddressForm.get(); }, "TraceAddressForm", QStringLiteral("\u0422racert "), true},
            {[] { return SystemSettings.get(); }, "SystemSettings", "", true},
            {[] { return LocalFile.get(); }, "LocalFile", "LFM", true},
            {[] { return AddressCheckForm.get(); }, "AddressCheckForm", "Net Calculator", true},
            {[] { return GeolocationForm.get(); }, "GeolocationForm", "SGL", true},
            {[] { return GeolocationData.get(); }, "GeolocationData", "", false},
            {[] { return AboutUsForm.get(); }, "AboutUsForm", "About Us", true},
            {[] { return ContactForm.get(); }, "ContactForm", "", true},
            {[] { return HelpForm.get(); }, "HelpForm", "Help", true},
            {[] { return UpgradeForm.get(); }, "UpgradeForm", "", true},
            {[] { return TCPMonitorForm.get(); }, "TCPMonitorForm", "TCP Monitor", true},
            {[] { return DOSConsoleForm.get(); }, "DOSConsoleForm", "Cmd Monitor", true},
            {[] { return ColorForm.get(); }, "ColorForm", "ColorForm", true},
        };
        // Each object is fetched twice: the second call must return the same pointer, and
        // WindowSetMade must hold it exactly once, which shows creation happens only on first use.
        for (const auto &e : set) {
            QObject *first = e.use();
            QVERIFY2(first, e.name);
            QCOMPARE(first->objectName(), QLatin1String(e.name));
            QCOMPARE(e.use(), first);
            QCOMPARE(WindowSetMade().count(first), 1);
            auto *w = qobject_cast<QWidget *>(first);
            QCOMPARE(w != nullptr, e.window);
            if (w) {
                QCOMPARE(w->windowTitle(), e.caption);
                // Windows must be children of the main window, so destroying the main window takes
                // them with it.
                QCOMPARE(w->parentWidget(), static_cast<QWidget *>(MainMenuForm));
                // Tool windows stay hidden until an action opens them.
                QVERIFY(!w->isVisible());
            }
        }
        // The three start-up objects plus the sixteen table entries give 19 made objects.
        QCOMPARE(WindowSetMade().size(), 19);
    }

    // These are the controller's creation values, not the stored settings: the timeout is 1000
    // here, while the stored TimeOut is 4000 and reaches the fields only through settingsTakeOver.
    void creationValues()
    {
        const TPingRunFields &f = MainMenuForm->Controller()->Fields;
        QCOMPARE(f.Ping_No, 0);
        QCOMPARE(f.Retries_No, 100);
        QCOMPARE(f.PingTimeOut, 1000);
        QCOMPARE(f.PingPacketSize, 32);
        QCOMPARE(f.ErrorMsg, QStringLiteral("N/A"));
        // The stamped and plain debug colours must differ so the two kinds of pane line can be
        // told apart.
        QVERIFY(MainMenuForm->Controller()->Colors.StampedDebug != MainMenuForm->Controller()->Colors.Debug);
        const QTimer *ping = MainMenuForm->Controller()->PingTimer();
        const auto *connect = child<QTimer>("ConnectTimer");
        const auto *process = child<QTimer>("ProcessTimer");
        // All three timers tick every 300 ms, but after start-up only ConnectTimer is running.
        QVERIFY(ping->interval() == 300 && !ping->isActive());
        QVERIFY(connect->interval() == 300 && connect->isActive());
        QVERIFY(process->interval() == 300 && !process->isActive());
        QVERIFY(child<QPushButton>("StartPingButton")->isVisible() && !child<QPushButton>("StopPingButton")->isVisible());
        QVERIFY(!child<QWidget>("AddressPanel")->isVisible());
        QVERIFY(child<QLineEdit>("AddressEdit")->hasFocus());
        QVERIFY(MainMenuForm->minimumWidth() == 900 && MainMenuForm->minimumHeight() == 620);
    }

    // Each row is named after its action so a failing row names the action; Ctrl+Alt+S and
    // Ctrl+Alt+P each appear on two actions, which sharedKeys resolves.
    void actionKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("category");
        const struct { const char *n, *k, *c; } rows[] = {
            {"AddressMonitoringAction", "F9", "[ ORVIK PING ]"},
            {"PingAction", "Alt+P", "[ ORVIK PING ]"},
            {"StandardPingAction", "F10", "[ ORVIK PING ]"},
            {"AddressesListPingAction", "Ctrl+Alt+R", "[ ORVIK PING ]"},
            {"ResultsGeolocationAction", "Alt+G", "[ ORVIK PING ]"},
            {"LoadAddressesListAction", "Ctrl+Alt+L", "[ ORVIK FILES ]"},
            {"PreviewAddressesAction", "Alt+V", "[ ORVIK PING ]"},
            {"LoadResultsAddressesAction", "Ctrl+L", "[ ORVIK FILES ]"},
            {"TraceAddressAction", "Ctrl+Alt+T", "[ MODULES ]"},
            {"NetControlExecuteAction", "Ctrl+Alt+N", "[ MODULES ]"},
            {"SaveResultsAction", "Ctrl+S", "[ ORVIK FILES ]"},
            {"SystemSettingsAction", "Ctrl+Alt+S", "[ MODULES ]"},
            {"PortScanerAction", "Ctrl+Alt+P", "[ MODULES ]"},
            {"SaveTextAction", "Ctrl+Alt+S", "[ ORVIK FILES ]"},
            {"RefreshAction", "F5", "[ ORVIK FILES ]"},
            {"CreateReportAction", "Ctrl+P", "[ ORVIK FILES ]"},
            {"CloseApplicationAction", "Alt+X", "[ ORVIK FILES ]"},
            {"ProcessAction", "Ctrl+Alt+P", "[ ORVIK PING ]"},
            {"StopProcessAction", "Esc", "[ ORVIK PING ]"},
            {"AddressInfoAction", "Alt+Ins", "[ ORVIK PING ]"},
            {"EditUndo", "Ctrl+Z", "[ EDIT ]"},
            {"EditCut", "Ctrl+X", "[ EDIT ]"},
            {"EditCopy", "Ctrl+C", "[ EDIT ]"},
            {"EditPaste", "Ctrl+V", "[ EDIT ]"},
            {"EditDelete", "Del", "[ EDIT ]"},
            {"EditSelectAll", "Ctrl+A", "[ EDIT ]"},
            {"HelpInformationAction", "F1", "[ HELP ]"},
            {"CheckForUpdatesAction", "F2", "[ HELP ]"},
            {"ContactUsAction", "F3", "[ HELP ]"},
            {"AboutOrvikAction", "F4", "[ HELP ]"},
            {"NetworkCalculatorAction", "Ctrl+Alt+C", "[ MODULES ]"},
            {"NetConsoleAction", "Ctrl+Alt+D", "[ MODULES ]"},
        };
        for (const auto &r : rows)
            QTest::newRow(r.n) << r.n << r.k << r.c;
    }

    void actionKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, category);
        QAction *a = act(name.toLatin1());
        QVERIFY(a);
        // PortableText gives the same key names on every platform and locale, such as "Ctrl" and
        // "Esc".
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), key);
        // The category is a dynamic property set on the action, read back as a string.
        QCOMPARE(a->property("category").toString(), category);
    }

    void menuOrder()
    {
        QStringList tops;
        for (QAction *a : MainMenuForm->menuBar()->actions())
            tops << a->text();
        // Only the Help caption carries an ampersand, so the comparison includes it; the other
        // captions are compared as they are written.
        QCOMPARE(tops, (QStringList{"File", "Edit", "View", "Analuze", "Tools", "&Help"}));

        const auto entries = [](QMenu *m) {
            QStringList s;
            for (QAction *a : m->actions())
                s << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return s;
        };
        // Index 3 is the fourth menu bar entry, the one captioned "Analuze"; separators appear as
        // "-" and trailing spaces in captions count.
        QMenu *analyze = MainMenuForm->menuBar()->actions().at(3)->menu();
        QCOMPARE(entries(analyze),
                 (QStringList{"Address range [ OFF ] ... ", "-", QStringLiteral("\u0410ddress monitoring ..."),
                              "Ping address ...", "-", "Address information ... ", "Address list ping ... ", "-",
                              "Preview address ... ", "Address geolocation ...", "-"}));
        // The monitoring entry's first character must be the code point U+0410, not an ASCII A,
        // matching the escaped caption in the list above.
        QCOMPARE(act("AddressMonitoringAction")->text().at(0).unicode(), ushort(0x0410));
        // AddressRange is not in the key table, so its F8 key is checked here.
        QCOMPARE(act("AddressRange")->shortcut(), QKeySequence(Qt::Key_F8));
    }

    // Two pairs of actions share a key; the one with a main-menu entry wins.
    void sharedKeys()
    {
        // Each shared key reaches only one action, so the duplicate owner (SaveTextAction,
        // ProcessAction) cannot fire from the main window.
        QCOMPARE(reachable(QKeySequence(QStringLiteral("Ctrl+Alt+S"))), QList<QAction *>{act("SystemSettingsAction")});
        QCOMPARE(reachable(QKeySequence(QStringLiteral("Ctrl+Alt+P"))), QList<QAction *>{act("PortScanerAction")});

        bool saw = false;
        // The zero-delay timer fires inside the dialog's own event loop, which the key press
        // starts and which blocks keyClick; it records whether the settings dialog is the active
        // modal widget and rejects it so keyClick can return.
        QTimer::singleShot(0, this, [&] {
            saw = QApplication::activeModalWidget() == SystemSettings;
            SystemSettings->reject();
        });
        QTest::keyClick(MainMenuForm, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(saw);
    }

    // Each action is triggered twice so the panels end visible again for the tests after this one.
    void viewTogglesPanels()
    {
        QAction *control = act("ControlPanelView");
        QAction *status = act("StatusBarView");
        QVERIFY(control->isChecked() && status->isChecked());
        control->trigger();
        status->trigger();
        QVERIFY(!child<QWidget>("RzPanel16")->isVisible());
        QVERIFY(!child<QWidget>("BottomPanel")->isVisible());
        control->trigger();
        status->trigger();
        QVERIFY(child<QWidget>("RzPanel16")->isVisible());
        QVERIFY(child<QWidget>("BottomPanel")->isVisible());
    }

    // The tool bar's buttons: their captions and hints, each following the
    // enabled state of the action it runs (RzBmpButton2 runs nothing).
    void toolBar_data()
    {
        // An empty action column means the button runs no action and must stay disabled.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("action");
        QTest::newRow("load") << "LoadPackageButton" << "Load" << "" << "LoadResultsAddressesAction";
        QTest::newRow("save") << "SaveMessageButton" << "Save" << "" << "SaveResultsAction";
        QTest::newRow("report") << "RzBmpButton1" << "Report" << "" << "CreateReportAction";
        QTest::newRow("list ping") << "RzBmpButton3" << "" << "" << "AddressesListPingAction";
        QTest::newRow("standard ping") << "RzBmpButton8" << "" << "" << "StandardPingAction";
        QTest::newRow("process report") << "RzBmpButton2" << "" << "Process report ..." << "";
        QTest::newRow("trace") << "TraceRootButton" << "" << "Tracert ... " << "TraceAddressAction";
        QTest::newRow("data case") << "RzBmpButton5" << "" << "Data case ..." << "AddressInfoAction";
        QTest::newRow("preview") << "PostponedStartButton" << "" << "" << "PreviewAddressesAction";
        QTest::newRow("calculator") << "RzBmpButton9" << "" << "Net calculator ... " << "NetworkCalculatorAction";
        QTest::newRow("interfaces") << "RzBmpButton4" << "" << "" << "NetControlExecuteAction";
        QTest::newRow("console") << "RzBmpButton6" << "" << "Cmd monitoring ... " << "NetConsoleAction";
        QTest::newRow("tcp") << "NetControlToolsButton" << "" << "" << "PortScanerAction";
        QTest::newRow("refresh") << "PackageButton" << "Refresh" << "" << "NewPingAction";
        QTest::newRow("process") << "RzBmpButton7" << "Process" << "" << "ProcessAction";
        QTest::newRow("stop") << "DeleteButton" << "Stop" << "" << "StopProcessAction";
    }
    void toolBar()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, action);
        // The qPrintable buffer lives until the end of this statement, which covers the lookup.
        auto *b = child<QToolButton>(qPrintable(button));
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->toolTip(), hint);
        if (action.isEmpty()) {
            QVERIFY(!b->isEnabled());
            return;
        }
        QAction *a = act(qPrintable(action));
        QVERIFY(a);
        // Flipping the action's enabled state and restoring it shows that the button follows the
        // action, and leaves the action as later tests expect.
        const bool was = a->isEnabled();
        QCOMPARE(b->isEnabled(), was);
        a->setEnabled(!was);
        QCOMPARE(b->isEnabled(), !was);
        a->setEnabled(was);
        QCOMPARE(b->isEnabled(), was);
    }

    // The show step wrote the standard settings on this first start and read them back.
    void firstStartWritesSettings()
    {
        // The file lies under the temporary folder set in initTestCase, with the
        // Telmar/OrvikPing/System sub-path.
        QVERIFY(QFile::exists(PingSettingsFileName()));
        QVERIFY(PingSettingsFileName().startsWith(m_config.path() + "/Telmar/OrvikPing/System/"));
        QCOMPARE(PingSettingsStore().Value().TimeOut, 4000);
        QCOMPARE(PingSettingsStore().Value().NBSaut, 30);
        // A successful first start writes nothing to the pane; compare unwritableSettingsFolder,
        // where one line appears.
        QVERIFY(child<TRichTextPane>("DebugMemo")->Text().isEmpty());
    }

    // OK in the settings window hands the colours and numbers to the main window.
    void settingsTakeOver()
    {
        // The controls are set before the dialog opens; the zero-delay timer then accepts it
        // inside its modal loop.
        FindControl<TColorComboBox>(SystemSettings.get(), "PingErrorColor")->SetSelectedColor(TColor(0, 0, 255));
        FindControl<QLineEdit>(SystemSettings.get(), "PingNo")->setText(QStringLiteral("250"));
        // A non-numeric retries entry is expected to give 4 retries in the fields, not to keep the
        // creation value of 100.
        FindControl<QLineEdit>(SystemSettings.get(), "PingRetries")->setText(QStringLiteral("x"));
        QTimer::singleShot(0, this, [] { SystemSettings->accept(); });
        act("SystemSettingsAction")->trigger();
        QCOMPARE(MainMenuForm->Controller()->Colors.Error, TColor(0, 0, 255));
        const TPingRunFields &f = MainMenuForm->Controller()->Fields;
        QCOMPARE(f.Ping_No, 250);
        QCOMPARE(f.Retries_No, 4);
        // The timeout comes from the stored settings, 4000, replacing the creation value of 1000.
        QCOMPARE(f.PingTimeOut, 4000);
    }

    // "Tracert address" opens the trace route window on the address box's text.
    void traceActionOpensTraceWindow()
    {
        child<QLineEdit>("AddressEdit")->setText(QStringLiteral("dest.orvik.test"));
        QString seen;
        // Runs once the trace dialog is modal, reads the address it was opened with and closes it;
        // QTRY_COMPARE waits for the value.
        QTimer::singleShot(0, this, [&seen] {
            seen = TraceAddressForm->Address();
            TraceAddressForm->reject();
        });
        act("TraceAddressAction")->trigger();
        QTRY_COMPARE(seen, QStringLiteral("dest.orvik.test"));
    }

    // The report actions open the report window with their key, bound to
    // their window's table.
    void reportActionsOpenTheirReports()
    {
        // Each case pairs an action with the report key it must set, a data source name in the
        // report window and the table that name must be bound to; the keys are not listed in
        // numeric order.
        const struct {
            std::function<QAction *()> action;
            int key;
            const char *source;
            std::function<TResultTable *()> table;
        } cases[] = {
            {[this] { return act("CreateReportAction"); }, 1, "AddressesDB", [] { return PingDataModule->AddressDataSet; }},
            {[] { return TraceAddressForm->findChild<QAction *>(QStringLiteral("ReportAction")); }, 2, "TracertDB",
             [] { return TraceDataModule->TraceData; }},
            {[] { return AddressCheckForm->findChild<QAction *>(QStringLiteral("ReportAction")); }, 4, "NetCalculatorDB",
             [] { return AddressCheckForm->Controller()->IPDataSet; }},
            {[] { return NetForm->findChild<QAction *>(QStringLiteral("ReportAction")); }, 3, "NetDB",
             [] { return PingDataModule->NetDataSet; }},
            {[] { return DOSConsoleForm->findChild<QAction *>(QStringLiteral("ReportAction")); }, 5, "DOSDataset",
             [] { return DOSConsoleForm->Controller()->Results(); }},
            {[] { return TCPMonitorForm->findChild<QAction *>(QStringLiteral("ReportAction")); }, 6, "TCPDBDataset",
             [] { return TCPMonitorForm->Controller()->Results(); }},
        };
        for (const auto &c : cases) {
            // Both values are reset per case so a value left by the previous case cannot pass.
            int key = 0;
            TResultTable *bound = nullptr;
            QTimer::singleShot(0, this, [&] {
                key = ReportForm->ReportKey;
                bound = ReportForm->DataSource(QLatin1String(c.source));
                ReportForm->reject();
            });
            c.action()->trigger();
            QTRY_COMPARE(key, c.key);
            // Pointer equality shows the report reads the window's own table rather than a copy.
            QCOMPARE(bound, c.table());
        }
        // In its route monitor mode the trace window's report is the monitor's.
        QAction *mode = TraceAddressForm->findChild<QAction *>(QStringLiteral("RouteMonitorAction"));
        // Triggering the mode action switches the trace window into route monitor mode; the second
        // trigger below switches it back.
        mode->trigger();
        int key = 0;
        TResultTable *bound = nullptr;
        QTimer::singleShot(0, this, [&] {
            key = ReportForm->ReportKey;
            bound = ReportForm->DataSource(QStringLiteral("RouteMonitorDB"));
            ReportForm->reject();
        });
        TraceAddressForm->findChild<QAction *>(QStringLiteral("ReportAction"))->trigger();
        QTRY_COMPARE(key, 7);
        QCOMPARE(bound, TraceAddressForm->RouteReportTable());
        mode->trigger();
    }

    void editCommandsOnFocusedBox()
    {
        // The edit actions work on the widget with focus, so the box is focused first.
        QLineEdit *edit = child<QLineEdit>("AddressEdit");
        edit->setFocus();
        edit->setText(QStringLiteral("lab-host"));
        act("EditSelectAll")->trigger();
        QCOMPARE(edit->selectedText(), QStringLiteral("lab-host"));
        act("EditDelete")->trigger();
        QVERIFY(edit->text().isEmpty());
        // Undo restores the text removed by Delete, showing both went through the box's own edit
        // history.
        act("EditUndo")->trigger();
        QCOMPARE(edit->text(), QStringLiteral("lab-host"));
    }

    // A configuration folder that cannot be made: the program still starts,
    // with the standard values, and says so once in the results pane.
    void unwritableSettingsFolder()
    {
        // The set is destroyed and rebuilt with XDG_CONFIG_HOME under /proc/self, where no folder
        // can be made, so storing the settings fails.
        DestroyWindowSet();
        qputenv("XDG_CONFIG_HOME", "/proc/self/orvik-no-such-folder");
        m_set = CreateWindowSet();
        MainMenuForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainMenuForm));
        // Loading falls back to the standard values, so TimeOut is 4000 as on a normal first
        // start.
        QCOMPARE(PingSettingsStore().Value().TimeOut, 4000);
        const QString text = child<TRichTextPane>("DebugMemo")->Text();
        // The failure is reported once and names the folder that could not be used.
        QCOMPARE(text.count(QStringLiteral("could not be stored")), 1);
        QVERIFY2(text.contains(QStringLiteral("/proc/self/orvik-no-such-folder")), qPrintable(text));
        // The environment is restored for anything started afterwards; cleanupTestCase destroys
        // this rebuilt set.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }
};

ORVIK_REGISTER_TEST(TestApp)
#include "tst_app.moc"
