#include "geo/WebBrowser.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <unistd.h>

const char TWebBrowser::PageScheme[] = "orvik-page";

namespace {

// Serves the program's pages from memory: "orvik-page:<id>".
class TPageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void SetPage(const QString &id, const QByteArray &html) { m_pages.insert(id, html); }
    void RemovePage(const QString &id) { m_pages.remove(id); }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const auto it = m_pages.constFind(job->requestUrl().path());
        if (it == m_pages.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(*it);
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
    }

private:
    QHash<QString, QByteArray> m_pages;
};

// Refuses every new window a page asks for.
class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(QWebEngineProfile *profile, std::function<void()> blocked, QObject *parent)
        : QWebEnginePage(profile, parent), m_blocked(std::move(blocked))
    {
    }

protected:
    QWebEnginePage *createWindow(WebWindowType) override
    {
        m_blocked();
        return nullptr;
    }

private:
    std::function<void()> m_blocked;
};

TPageSchemeHandler *schemeHandler = nullptr;

// The profile of all browsers, made with the first view: kept in memory only.
QWebEngineProfile *browserProfile()
{
    static QWebEngineProfile *profile = nullptr;
    if (profile)
        return profile;
    // The engine's sandbox cannot run as root; only then is it switched off.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    profile = new QWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
    schemeHandler = new TPageSchemeHandler(profile);
    profile->installUrlSchemeHandler(TWebBrowser::PageScheme, schemeHandler);
    return profile;
}

int pageCounter = 0;

} // namespace

void TWebBrowser::RegisterScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The engine shares its GL contexts with the window system's; that must
    // be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme(PageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WebBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pageId = QStringLiteral("page%1").arg(++pageCounter);
}

TWebBrowser::~TWebBrowser()
{
    if (schemeHandler)
        schemeHandler->RemovePage(m_pageId);
    delete m_view; // before the page it shows
    delete m_page;
}

QWebEngineView *TWebBrowser::View()
{
    if (!m_view)
        createView();
    return m_view;
}

void TWebBrowser::createView()
{
    QWebEngineProfile *profile = browserProfile();
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowserView"));
    m_page = new TBrowserPage(profile, [this] {
        ++m_blockedWindows;
        emit NewWindowBlocked();
    }, nullptr);
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        emit DocumentComplete(ok);
    });
    layout()->addWidget(m_view);
}

void TWebBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_view)
        createView();
    runPending();
}

void TWebBrowser::runPending()
{
    if (m_pending && m_view) {
        auto pending = std::move(m_pending);
        m_pending = nullptr;
        pending();
    }
}

void TWebBrowser::LoadPage(const QString &html)
{
    m_pending = [this, bytes = html.toUtf8()] {
        schemeHandler->SetPage(m_pageId, bytes);
        QUrl url;
        url.setScheme(QLatin1String(PageScheme));
        url.setPath(m_pageId);
        m_loading = true;
        m_page->load(url);
    };
    if (isVisible() && !m_view)
        createView();
    runPending();
}

void TWebBrowser::Navigate(const QString &address)
{
    m_pending = [this, url = QUrl::fromUserInput(address.trimmed())] {
        m_loading = true;
        m_page->load(url);
    };
    if (isVisible() && !m_view)
        createView();
    runPending();
}

QUrl TWebBrowser::Url() const
{
    return m_page ? m_page->url() : QUrl();
}

void TWebBrowser::RunJavaScript(const QString &script, const std::function<void(const QVariant &)> &callback)
{
    if (!m_page) {
        if (callback)
            callback(QVariant());
        return;
    }
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, callback);
}
