/*
 * Builds the program's windows and data modules: the main window is made at once, and every other
 * global gets a factory that makes its object on first use, wires it to the main window and the
 * shared report window, and records it. Three lists in the unnamed namespace hold the shared
 * state: madeSoFar keeps each object in the order it was made, dataModules keeps the objects made
 * without a parent, and resets keeps one Reset callback per global. CreateWindowSet must run
 * before any global is used, because the window factories parent on MainMenuForm. DestroyWindowSet
 * deletes the main window with its children, then the modules, and finally calls every Reset.
 */
#include "app/WindowSet.h"

#include <QAction>
#include <type_traits>

#include "address/AddressCheckController.h"
#include "address/RegionUnit.h"
#include "address/ScanAddressesUnit.h"
#include "app/MainMenuUnit.h"
#include "console/DOSConsoleController.h"
#include "console/DOSConsoleUnit.h"
#include "data/FileManagerUnit.h"
#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "geo/GeolocationDataUnit.h"
#include "geo/GeolocationUnit.h"
#include "app/HelpBrowser.h"
#include "netmon/NetUnit.h"
#include "report/ReportUnit.h"
#include "settings/PingSystemSettingsUnit.h"
#include "assist/AboutUsUnit.h"
#include "assist/ContactUnit.h"
#include "assist/HelpUnit.h"
#include "assist/SelectColorUnit.h"
#include "assist/UpdateUnit.h"
#include "tcp/TCPMonitorController.h"
#include "tcp/TCPMonitorUnit.h"
#include "trace/TraceAddressUnit.h"

namespace {

// Grows as globals are first used, so WindowSetMade can return more than CreateWindowSet did.
QList<QObject *> madeSoFar;
// Holds one entry per registered global; DestroyWindowSet runs them only after every object has
// been deleted.
QList<std::function<void()>> resets;
// Objects made without a parent, which no widget deletes; DestroyWindowSet deletes them itself.
QList<QObject *> dataModules;

// The main window's help, update, contact and about actions, which the
// tool windows offer in their Help menus.
QList<QAction *> mainHelpActions()
{
    // If findChild finds no action by a name, a null pointer is added to the list.
    QList<QAction *> help;
    for (const char *name : {"HelpInformationAction", "CheckForUpdatesAction", "ContactUsAction", "AboutOrvikAction"})
        help << MainMenuForm->findChild<QAction *>(QLatin1String(name));
    return help;
}

// Tool windows belong to the main window; data modules stand alone.
template <class T>
void window(TFirstUse<T> &global, std::function<void(T *)> wire = {})
{
    // The factory holds its own copy of wire, so the callback outlives this call and runs whenever
    // the global makes its object.
    global.SetFactory([wire] {
        // The main window is the parent, so deleting MainMenuForm in DestroyWindowSet also deletes
        // this window.
        T *made = new T(MainMenuForm);
        madeSoFar << made;
        // Every tool window reports its focused pane, takes the colours over,
        // chooses files through the file window and offers the main window's
        // help actions.
        if constexpr (std::is_base_of_v<TModalForm, T>) {
            QObject::connect(made, &TModalForm::PaneFocused, MainMenuForm, &TMainMenuForm::SetEditingPane);
            made->ChooseFile = AskFileName;
            made->SetHelpActions(mainHelpActions());
            made->SetPaneColors(MainMenuForm->Controller()->Colors);
            // The line above passes the current colours, and this connection passes every later
            // change.
            QObject::connect(MainMenuForm->Controller(), &TPingController::ColorsChanged, made, &TModalForm::SetPaneColors);
        }
        // wire is empty unless the caller passed one, and it runs after the common wiring.
        if (wire)
            wire(made);
        return made;
    });
    // The lambda captures the global by reference; the globals live at namespace scope, so the
    // reference stays valid for the whole run.
    resets << [&global] { global.Reset(); };
}

// Data modules have no parent, so they go into dataModules as well as madeSoFar.
template <class T>
void module(TFirstUse<T> &global)
{
    global.SetFactory([] {
        T *made = new T;
        madeSoFar << made;
        dataModules << made;
        return made;
    });
    resets << [&global] { global.Reset(); };
}

// Runs an action of a window by its name.
std::function<void()> trigger(QObject *window, const char *action)
{
    // The action is looked up each time the callback runs, not when it is made. A missing action
    // does nothing.
    return [window, action] {
        if (auto *a = window->findChild<QAction *>(QLatin1String(action)))
            a->trigger();
    };
}

// The key is set before Execute and picks the report's caller: 1 main results, 2 trace, 3 net, 4
// address check, 5 console, 6 TCP monitor, 7 route monitor.
void openReport(quint16 key)
{
    ReportForm->ReportKey = key;
    ReportForm->Execute();
}

} // namespace

QList<QObject *> CreateWindowSet()
{
    // Only the main window is made here; every other entry is added later by a factory.
    madeSoFar.clear();
    MainMenuForm = new TMainMenuForm;
    madeSoFar << MainMenuForm;
    // The rest of the set, in the order the program lists it; each is made
    // when first used.
    module(PingDataModule);
    window(RegionForm);
    // This wiring dereferences PingDataModule and TraceDataModule, which are made on first use, so
    // making the report window can make those modules too.
    window<TReportForm>(ReportForm, [](TReportForm *form) {
        form->SetDataSource(QStringLiteral("AddressesDB"), PingDataModule->AddressDataSet);
        // Key 1 loads and saves through the main window's own actions.
        form->SetCallerActions(1, trigger(MainMenuForm, "LoadResultsAddressesAction"),
                               trigger(MainMenuForm, "SaveResultsAction"));
        form->SetDataSource(QStringLiteral("InterfaceDB"), PingDataModule->InterfaceDataSet);
        form->SetDataSource(QStringLiteral("NetDB"), PingDataModule->NetDataSet);
        form->SetDataSource(QStringLiteral("TracertDB"), TraceDataModule->TraceData);
        // The trace window's load and save are the route monitor's in its mode.
        for (quint16 key : {2, 7})
            form->SetCallerActions(
                key, [] { TraceAddressForm->LoadTraceResultsActionExecute(); },
                [] { TraceAddressForm->SaveResultsActionExecute(); });
    });
    window<TNetForm>(NetForm, [](TNetForm *form) {
        // The report window is shared, so each tool window registers its load and save under its
        // key just before opening the report.
        form->OpenReport = [form] {
            ReportForm->SetCallerActions(3, trigger(form, "LoadAction"), trigger(form, "SaveAction"));
            openReport(3);
        };
    });
    window<TTraceAddressForm>(TraceAddressForm, [](TTraceAddressForm *form) {
        form->ChooseRegion = [] { RegionForm->Execute(); };
        // Only asks for the geolocation window so that it gets made; the result is discarded.
        form->PrepareMap = [] { GeolocationForm.get(); };
        form->OpenReport = [form] {
            // Outside route-monitor mode, the report uses the TracertDB source set when the report
            // window was made.
            if (!form->RouteMonitorMode()) {
                openReport(2);
                return;
            }
            // The route table is attached again on each opening, just before key 7 is shown.
            ReportForm->SetDataSource(QStringLiteral("RouteMonitorDB"), form->RouteReportTable());
            openReport(7);
        };
    });
    window(SystemSettings);
    window(LocalFile);
    window<TAddressCheckForm>(AddressCheckForm, [](TAddressCheckForm *form) {
        form->TraceAddress = [](const QString &address) {
            TraceAddressForm->SetAddress(address);
            TraceAddressForm->Execute();
        };
        form->OpenReport = [form] {
            ReportForm->SetDataSource(QStringLiteral("NetCalculatorDB"), form->Controller()->IPDataSet);
            ReportForm->SetCallerActions(4, trigger(form, "LoadAction"), trigger(form, "SaveAction"));
            openReport(4);
        };
    });
    window(GeolocationForm);
    module(GeolocationData);
    module(TraceDataModule);
    window(AboutUsForm);
    window(ContactForm);
    // Without this browser, the help window shows only its note that there is no browser.
    window<THelpForm>(HelpForm, [](THelpForm *form) { form->SetBrowser(std::make_unique<TWebHelpBrowser>()); });
    window(UpgradeForm);
    window<TTCPMonitorForm>(TCPMonitorForm, [](TTCPMonitorForm *form) {
        form->OpenReport = [form] {
            ReportForm->SetDataSource(QStringLiteral("TCPDBDataset"), form->Controller()->Results());
            ReportForm->SetCallerActions(6, trigger(form, "LoadAction"), trigger(form, "SaveAction"));
            openReport(6);
        };
    });
    window<TDOSConsoleForm>(DOSConsoleForm, [](TDOSConsoleForm *form) {
        form->PickColor = AskColorWindow;
        // The console shares the main window's SaveTextAction instead of having a save action of
        // its own.
        form->SetSharedSave(MainMenuForm->findChild<QAction *>(QStringLiteral("SaveTextAction")));
        form->OpenReport = [form] {
            ReportForm->SetDataSource(QStringLiteral("DOSDataset"), form->Controller()->Results());
            ReportForm->SetCallerActions(5, trigger(form, "LoadAction"), trigger(form, "SaveAction"));
            openReport(5);
        };
    });
    window(ColorForm);
    // This normally holds only the main window, unless some factory already ran during the wiring
    // above.
    return madeSoFar;
}

QList<QObject *> WindowSetMade()
{
    return madeSoFar;
}

void DestroyWindowSet()
{
    delete MainMenuForm; // takes its tool windows with it
    MainMenuForm = nullptr;
    // The modules have no parent, so deleting the main window does not delete them.
    qDeleteAll(dataModules);
    dataModules.clear();
    // The resets run last, after all the deletes above.
    for (const auto &reset : std::as_const(resets))
        reset();
    // With resets and madeSoFar cleared, a later CreateWindowSet registers each global afresh and
    // does not run old callbacks twice.
    resets.clear();
    madeSoFar.clear();
}
