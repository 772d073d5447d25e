/*
 * The modal window that shows the trace hops on a map in a web browser pane, beside an address
 * memo, with a progress bar below. Each time the program shows it, showEvent runs FormShow, which
 * builds the trace page from the hop table through MapPages::BuildTracePage, appends the page's
 * memo lines and loads the page. Execute sets a wait cursor that lasts until the browser reports
 * the document complete or the dialog closes, whichever comes first. The constructor also sets
 * ShowTraceMap, so a finished trace geolocation opens this window.
 */
#include "geo/GeolocationUnit.h"
#include "data/ResultTable.h"
#include "data/TraceDataUnit.h"
#include "geo/GeolocationDataUnit.h"
#include "geo/MapPages.h"
#include "geo/WebBrowser.h"
#include "settings/ServiceSettingsStore.h"
#include "widgets/RichTextPane.h"
#include "widgets/WindowParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

TFirstUse<TGeolocationForm> GeolocationForm;

TGeolocationForm::TGeolocationForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("GeolocationForm"));
    setWindowTitle(QStringLiteral("SGL"));
    setMinimumSize(520, 320);
    resize(980, 620);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 4, 8, 4);
    TitleLabel = new QLabel(QStringLiteral("Localization of the routers"), top);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FlagCheck = new QCheckBox(QStringLiteral("Using the flag"), top);
    FlagCheck->setObjectName(QStringLiteral("FlagCheck"));
    // Created but hidden, and no code in this file shows it.
    FlagCheck->setVisible(false);
    topLayout->addWidget(TitleLabel);
    topLayout->addStretch();
    topLayout->addWidget(FlagCheck);

    MainSplitter = new QSplitter(Qt::Horizontal, this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    WebBrowser = new TWebBrowser(MainSplitter);
    auto *right = new QWidget(MainSplitter);
    right->setObjectName(QStringLiteral("AddressPanel"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    AddressInfoLabel = new QLabel(QStringLiteral("Address information"), right);
    AddressInfoLabel->setObjectName(QStringLiteral("AddressInfoLabel"));
    AddressMemo = new TRichTextPane(right);
    AddressMemo->setObjectName(QStringLiteral("AddressMemo"));
    AddressMemo->setReadOnly(true);
    AddressMemo->setLineWrapMode(QTextEdit::NoWrap);
    rightLayout->addWidget(AddressInfoLabel);
    rightLayout->addWidget(AddressMemo);
    MainSplitter->addWidget(WebBrowser);
    MainSplitter->addWidget(right);
    // Resizing shares space between browser and memo pane about 3 to 1, starting from 700 and 280
    // pixels.
    MainSplitter->setStretchFactor(0, 3);
    MainSplitter->setStretchFactor(1, 1);
    MainSplitter->setSizes({700, 280});

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 4, 8, 4);
    StatusLabel = new QLabel(QStringLiteral("Process status"), bottom);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    PingProgressBar = new QProgressBar(bottom);
    PingProgressBar->setObjectName(QStringLiteral("PingProgressBar"));
    // Takes the percent values from BuildTracePage's callback and is reset to 0 once the page has
    // been handed to the browser.
    PingProgressBar->setRange(0, 100);
    PingProgressBar->setValue(0);
    bottomLayout->addWidget(StatusLabel);
    bottomLayout->addWidget(PingProgressBar, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(MainSplitter, 1);
    layout->addWidget(bottom);

    connect(WebBrowser, &TWebBrowser::DocumentComplete, this, &TGeolocationForm::WebBrowserDocumentComplete);

    // The trace geolocation opens this window once every hop is located.
    TGeolocationData::ShowTraceMap = [] {
        // The global form is fetched each time the map is to be shown, and nothing happens when
        // that yields null.
        if (TGeolocationForm *form = GeolocationForm)
            form->Execute();
    };
}

bool TGeolocationForm::Execute()
{
    // Pops every override cursor the application has stacked, so only the wait cursor is active
    // and a single restore removes it.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Records that this form owns the wait cursor, so it is restored once, by whichever comes
    // first of WebBrowserDocumentComplete or the end of exec.
    m_busyCursor = true;
    CentreOnScreen(this);
    // Blocks in a modal loop until the window closes; the page is built and loaded from showEvent
    // during that loop.
    const bool ok = exec() == QDialog::Accepted;
    if (m_busyCursor) {
        m_busyCursor = false;
        QApplication::restoreOverrideCursor();
    }
    return ok;
}

void TGeolocationForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show the program asks for rebuilds the page.
    if (!event->spontaneous())
        FormShow();
}

void TGeolocationForm::FormShow()
{
    TraceResultsGeolocation();
}

void TGeolocationForm::TraceResultsGeolocation()
{
    // The form's own table wins, then the global trace module's hop table; with neither, nothing
    // is built.
    TResultTable *table = m_table ? m_table : (TraceDataModule ? TraceDataModule->TraceData : nullptr);
    if (!table)
        return;
    const TServiceSettings services = ServiceSettingsStore().Value();
    // The module's template was fixed when the module was made; only without the module is one
    // built from the current settings.
    const QString pageTemplate = GeolocationData ? GeolocationData->GoogleMap
                                                 : MapPages::MapTemplate(true, services);
    const MapPages::TTracePage page = MapPages::BuildTracePage(
        *table, pageTemplate, services.MarkerImage,
        [this](int percent) { PingProgressBar->setValue(percent); });
    // The hop being processed, as the memo block shows it: the last record's.
    if (table->RecordCount() > 0) {
        // Only the last record is read; with an empty table these members keep their previous
        // values.
        const int last = table->RecordCount() - 1;
        auto value = [&](const char *name) {
            return table->Value(last, table->FieldIndex(QLatin1String(name))).toString();
        };
        AddressURL = value("ResultAddress");
        IPv4Address = value("ResultIPv4");
        IPv6Address = value("ResultIPv6");
        CountryCode = value("CountryCode");
        CountryName = value("CountryName");
        AddressLatitude = value("Latitude");
        AddressLongitude = value("Longitude");
    }
    // The lines are appended, not replaced, so each show adds the page's lines after the memo's
    // earlier text.
    for (const QString &line : page.Memo)
        AddressMemo->AddLine(line, PaneColors().Results);
    AddressMemo->ScrollToEnd();
    AddressesGeolocation(page.Page);
    PingProgressBar->setValue(0);
}

void TGeolocationForm::AddressesGeolocation(const QString &page)
{
    WebBrowser->LoadPage(page);
    WebPageInfo = false;
}

void TGeolocationForm::WebBrowserDocumentComplete()
{
    // The same guard as in Execute, so a second completed document restores nothing.
    if (m_busyCursor) {
        m_busyCursor = false;
        QApplication::restoreOverrideCursor();
    }
}
