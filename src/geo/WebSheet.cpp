#include "geo/WebSheet.h"
#include "geo/DocumentInfo.h"
#include "geo/MapPages.h"
#include "geo/WebBrowser.h"
#include "settings/ServiceSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/Orvik_Net.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace WebSheet {

namespace {

// The document lookups' worker lives as long as the application, so a
// report whose browser went away meanwhile still ends with its done.
TBackgroundWorker *lookupWorker()
{
    static QPointer<TBackgroundWorker> worker;
    if (!worker)
        worker = new TBackgroundWorker(QCoreApplication::instance());
    return worker;
}

} // namespace

int ResultsGeolocation(TWebBrowser *browser, const TResultTable &addresses)
{
    if (!browser)
        return 0;
    const TServiceSettings services = ServiceSettingsStore().Value();
    int located = 0;
    const QString page = MapPages::BuildAddressPage(addresses, MapPages::PingGeolocation(), services.MarkerImage, &located);
    browser->LoadPage(page);
    return located;
}

void WebDocumentSystemInformation(TWebBrowser *browser, IRichPane *pane, std::function<void()> done)
{
    if (!browser) {
        if (done)
            done();
        return;
    }
    const QPointer<TWebBrowser> guard(browser);
    const auto report = [guard, pane, done](TDocumentInfo info) {
        if (!guard) {
            if (done)
                done();
            return;
        }
        // The lookups block on the name service: they run on the worker and
        // the lines are written back here.
        lookupWorker()->Run<TDocumentInfo>(
            [info]() mutable {
                ResolveDocumentHost(info);
                return info;
            },
            [guard, pane, done](TDocumentInfo info) {
                if (guard) {
                    WebDocument::DomainReadable = info.Domain.has_value();
                    WebDocument::CurrentDomain = info.Domain.value_or(QString());
                    for (const QString &line : DocumentInformationLines(info))
                        Orvik_Net::WriteReport(pane, line);
                }
                if (done)
                    done();
            });
    };
    // A page that could not be loaded leaves the engine's own page about it,
    // whose items are the engine's: the report tells the address and why.
    if (!browser->LoadError().isEmpty()) {
        report(TDocumentInfo::FailedLoad(browser->Url(), browser->LoadError()));
        return;
    }
    browser->RunJavaScript(DocumentInfoScript(), [report](const QVariant &result) {
        report(TDocumentInfo::FromJson(result.toJsonObject()));
    });
}

void PreviewAddress(TWebBrowser *browser, QLineEdit *addressEdit, IRichPane *pane, std::function<void()> done)
{
    if (!browser || !addressEdit) {
        if (done)
            done();
        return;
    }
    const TServiceSettings services = ServiceSettingsStore().Value();
    if (addressEdit->text().isEmpty())
        addressEdit->setText(services.PreviewAddress);

    // Waits once for the document (or the time-out), then reports; lives
    // as a child of the browser and ends itself.
    auto *wait = new QObject(browser);
    auto fired = std::make_shared<bool>(false);
    auto finish = [wait, pane, done, fired] {
        if (*fired)
            return;
        *fired = true;
        auto *browser = qobject_cast<TWebBrowser *>(wait->parent());
        wait->deleteLater();
        WebDocumentSystemInformation(browser, pane, done);
    };
    auto *timer = new QTimer(wait);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, wait, finish);
    QObject::connect(browser, &TWebBrowser::DocumentComplete, wait, finish);
    timer->start(qMax(1000, services.TotalTimeout));
    browser->Navigate(addressEdit->text());
}

} // namespace WebSheet
