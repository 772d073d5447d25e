#include "app/WindowSet.h"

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
QList<QObject *> dataModules;
}

QList<QObject *> CreateWindowSet()
{
    QList<QObject *> set;
    // Tool windows belong to the main window; data modules stand alone.
    const auto window = [&set](auto *&global, auto *created) {
        global = created;
        set << created;
    };
    const auto module = [&set](auto *&global, auto *created) {
        global = created;
        set << created;
        dataModules << created;
    };

    window(MainMenuForm, new TMainMenuForm);
    QWidget *main = MainMenuForm;
    module(PingDataModule, new TPingDataModule);
    window(RegionForm, new TRegionForm(main));
    window(ReportForm, new TReportForm(main));
    window(NetForm, new TNetForm(main));
    window(TraceAddressForm, new TTraceAddressForm(main));
    window(SystemSettings, new TSystemSettings(main));
    window(LocalFile, new TLocalFile(main));
    window(AddressCheckForm, new TAddressCheckForm(main));
    window(GeolocationForm, new TGeolocationForm(main));
    module(GeolocationData, new TGeolocationData);
    module(TraceDataModule, new TTraceDataModule);
    window(AboutUsForm, new TAboutUsForm(main));
    window(ContactForm, new TContactForm(main));
    window(HelpForm, new THelpForm(main));
    window(UpgradeForm, new TUpgradeForm(main));
    window(TCPMonitorForm, new TTCPMonitorForm(main));
    window(DOSConsoleForm, new TDOSConsoleForm(main));
    window(ColorForm, new TColorForm(main));
    return set;
}

void DestroyWindowSet()
{
    delete MainMenuForm; // takes its tool windows with it
    qDeleteAll(dataModules);
    dataModules.clear();
    MainMenuForm = nullptr;
    PingDataModule = nullptr;
    RegionForm = nullptr;
    ReportForm = nullptr;
    NetForm = nullptr;
    TraceAddressForm = nullptr;
    SystemSettings = nullptr;
    LocalFile = nullptr;
    AddressCheckForm = nullptr;
    GeolocationForm = nullptr;
    GeolocationData = nullptr;
    TraceDataModule = nullptr;
    AboutUsForm = nullptr;
    ContactForm = nullptr;
    HelpForm = nullptr;
    UpgradeForm = nullptr;
    TCPMonitorForm = nullptr;
    DOSConsoleForm = nullptr;
    ColorForm = nullptr;
}
