#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QSplitter;
class TResultTable;
class TRichTextPane;
class TWebBrowser;

// The trace map window: the located hops of the trace table on a map, with
// every hop's location data in the router memo beside it.
class TGeolocationForm : public TModalForm {
    Q_OBJECT
public:
    explicit TGeolocationForm(QWidget *parent = nullptr);

    bool WebPageInfo = false;
    bool DownloadPage = false;
    // The values of the hop being processed.
    QString AddressLatitude, AddressLongitude, AddressURL, IPv4Address, IPv6Address, CountryCode, CountryName;

    QLabel *TitleLabel = nullptr;
    QCheckBox *FlagCheck = nullptr;
    TWebBrowser *WebBrowser = nullptr;
    QSplitter *MainSplitter = nullptr;
    QLabel *AddressInfoLabel = nullptr;
    TRichTextPane *AddressMemo = nullptr;
    QLabel *StatusLabel = nullptr;
    QProgressBar *PingProgressBar = nullptr;

    // Busy cursor until the page has loaded, then shows the window modally.
    bool Execute() override;

    // Builds the trace page over the trace table (TraceDataModule->TraceData
    // unless another is given) and loads it.
    void TraceResultsGeolocation();
    void SetTraceTable(TResultTable *table) { m_table = table; }
    // Loads a page text into the browser.
    void AddressesGeolocation(const QString &page);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void WebBrowserDocumentComplete();

    TResultTable *m_table = nullptr;
    bool m_busyCursor = false;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TGeolocationForm> GeolocationForm;
