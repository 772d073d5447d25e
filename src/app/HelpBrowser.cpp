/*
 * Adapts the program's web browser widget to the help window's browser interface. Each navigation
 * call goes straight to the wrapped browser, and the browser's document-complete signal is passed
 * on to the LoadFinished callback when one is set.
 */
#include "app/HelpBrowser.h"
#include "geo/WebBrowser.h"

TWebHelpBrowser::TWebHelpBrowser()
    : m_browser(new TWebBrowser)
{
    m_loaded = QObject::connect(m_browser, &TWebBrowser::DocumentComplete, m_browser, [this](bool ok) {
        if (LoadFinished)
            LoadFinished(ok);
    });
}

TWebHelpBrowser::~TWebHelpBrowser()
{
    // The lambda captures this, so the connection is cut here and a late DocumentComplete cannot
    // reach a destroyed object.
    QObject::disconnect(m_loaded);
}

QWidget *TWebHelpBrowser::Widget()
{
    return m_browser;
}

void TWebHelpBrowser::Open(const QUrl &url)
{
    m_browser->Navigate(url.toString());
}

void TWebHelpBrowser::Back()
{
    m_browser->Back();
}

void TWebHelpBrowser::Forward()
{
    m_browser->Forward();
}

void TWebHelpBrowser::Reload()
{
    m_browser->Reload();
}

void TWebHelpBrowser::Stop()
{
    m_browser->Stop();
}

void TWebHelpBrowser::PrintPreview()
{
    m_browser->PrintPreview();
}

bool TWebHelpBrowser::IsLoading() const
{
    return m_browser->IsLoading();
}

QUrl TWebHelpBrowser::Url() const
{
    return m_browser->Url();
}
