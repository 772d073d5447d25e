#include "app/WindowSet.h"

#include <QAction>

#include "address/RegionUnit.h"
#include "address/ScanAddressesUnit.h"
#include "app/MainMenuUnit.h"
#include "console/DOSConsoleUnit.h"
#include "data/FileManagerUnit.h"
#include "data/PingDataUnit.h"
#include "data/TraceDataUnit.h"
#include "geo/GeolocationDataUnit.h"
#include "geo/GeolocationUnit.h"
#include "netmon/NetUnit.h"
#include "report/ReportUnit.h"
#include "settings/PingSystemSettingsUnit.h"
#include "support/AboutUsUnit.h"
#include "support/ContactUnit.h"
#include "support/HelpUnit.h"
#include "support/SelectColorUnit.h"
#include "support/UpdateUnit.h"
#include "tcp/TCPMonitorUnit.h"
#include "trace/TraceAddressUnit.h"

namespace {

QList<QObject *> madeSoFar;
QList<std::function<void()>> resets;
QList<QObject *> dataModules;

// Tool windows belong to the main window; data modules stand alone.
template <class T>
void window(TFirstUse<T> &global, std::function<void(T *)> wire = {})
{
    global.SetFactory([wire] {
        T *made = new T(MainMenuForm);
        madeSoFar << made;
        if (wire)
            wire(made);
        return made;
    });
    resets << [&global] { global.Reset(); };
}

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

// The main window's help, update, contact and about actions, which tool
// windows offer in their Help menus.
QList<QAction *> helpActions()
{
    QList<QAction *> help;
    for (const char *name : {"HelpInformationAction", "CheckForUpdatesAction", "ContactUsAction", "AboutOrvikAction"})
        help << MainMenuForm->findChild<QAction *>(QLatin1String(name));
    return help;
}

} // namespace

QList<QObject *> CreateWindowSet()
{
    madeSoFar.clear();
    MainMenuForm = new TMainMenuForm;
    madeSoFar << MainMenuForm;
    // The rest of the set, in the order the program lists it; each is made
    // when first used.
    module(PingDataModule);
    window(RegionForm);
    window(ReportForm);
    window<TNetForm>(NetForm, [](TNetForm *form) { form->SetHelpActions(helpActions()); });
    window<TTraceAddressForm>(TraceAddressForm, [](TTraceAddressForm *form) {
        form->ChooseRegion = [] { RegionForm->Execute(); };
        form->SetHelpActions(helpActions());
    });
    window(SystemSettings);
    window(LocalFile);
    window(AddressCheckForm);
    window(GeolocationForm);
    module(GeolocationData);
    module(TraceDataModule);
    window(AboutUsForm);
    window(ContactForm);
    window(HelpForm);
    window(UpgradeForm);
    window(TCPMonitorForm);
    window(DOSConsoleForm);
    window(ColorForm);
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
    qDeleteAll(dataModules);
    dataModules.clear();
    for (const auto &reset : std::as_const(resets))
        reset();
    resets.clear();
    madeSoFar.clear();
}
