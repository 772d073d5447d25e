// The browser engine behind TWebBrowser, built as a plugin so that it is
// loaded only when a browser is first shown.
#include "geo/WebEngineBackend.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QEventLoop>
#include <QObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <unistd.h>

namespace {

const char PageScheme[] = "orvik-page";

// The content type of a file served from a folder; empty for kinds that are
// not served.
QByteArray servedType(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("js"))
        return QByteArrayLiteral("text/javascript;charset=utf-8");
    if (suffix == QLatin1String("css"))
        return QByteArrayLiteral("text/css;charset=utf-8");
    if (suffix == QLatin1String("png"))
        return QByteArrayLiteral("image/png");
    return {};
}

// Serves the program's pages from memory ("orvik-page:<id>") and the files
// of the served folders ("orvik-page:<prefix>/<file>").
class TPageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void SetPage(const QString &id, const QByteArray &html) { m_pages.insert(id, html); }
    void RemovePage(const QString &id) { m_pages.remove(id); }
    void ServeFolder(const QString &prefix, const QString &folder) { m_folders.insert(prefix, folder); }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QString path = job->requestUrl().path();
        const auto it = m_pages.constFind(path);
        if (it != m_pages.constEnd()) {
            auto *buffer = new QBuffer(job);
            buffer->setData(*it);
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
            return;
        }
        QByteArray type;
        const QString file = servedFile(path, &type);
        if (!file.isEmpty()) {
            auto *device = new QFile(file, job);
            if (device->open(QIODevice::ReadOnly)) {
                job->reply(type, device);
                return;
            }
        }
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }

private:
    // The file that path names in a served folder: a script, style sheet or
    // picture inside that folder, never above it. Empty when there is none.
    QString servedFile(const QString &path, QByteArray *type) const
    {
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        const auto folder = m_folders.constFind(path.left(slash));
        if (slash <= 0 || folder == m_folders.constEnd())
            return {};
        const QString root = QFileInfo(*folder).canonicalFilePath();
        const QString file = QFileInfo(*folder + path.mid(slash)).canonicalFilePath();
        *type = servedType(file);
        if (root.isEmpty() || !file.startsWith(root + QLatin1Char('/')) || type->isEmpty() || !QFileInfo(file).isFile())
            return {};
        return file;
    }

    QHash<QString, QByteArray> m_pages;
    QHash<QString, QString> m_folders;
};

// Refuses every new window a page asks for.
class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(QWebEngineProfile *profile, std::function<void()> blocked)
        : QWebEnginePage(profile), m_blocked(std::move(blocked))
    {
    }

protected:
    QWebEnginePage *createWindow(WebWindowType) override
    {
        if (m_blocked)
            m_blocked();
        return nullptr;
    }

private:
    std::function<void()> m_blocked;
};

TPageSchemeHandler *schemeHandler = nullptr;
int pageCounter = 0;

// The profile of all views, made with the first one: kept in memory only.
QWebEngineProfile *browserProfile()
{
    static QWebEngineProfile *profile = nullptr;
    if (profile)
        return profile;
    // The engine reads both before its first profile exists. Its sandbox
    // cannot run as root; only then is it switched off.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QWebEngineUrlScheme scheme(PageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);

    profile = new QWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
    schemeHandler = new TPageSchemeHandler(profile);
    profile->installUrlSchemeHandler(PageScheme, schemeHandler);
    return profile;
}

class TEngineView : public IWebView {
public:
    TEngineView(QWidget *parent, const TWebViewEvents &events)
        : m_id(QStringLiteral("page%1").arg(++pageCounter))
    {
        QWebEngineProfile *profile = browserProfile();
        m_page = new TBrowserPage(profile, events.NewWindowBlocked);
        m_view = new QWebEngineView(parent);
        m_view->setObjectName(QStringLiteral("WebBrowserView"));
        m_view->setPage(m_page);
        if (events.LoadStarted)
            QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, events.LoadStarted);
        // The end of a load with its error: the page says why only after its
        // loadFinished.
        if (events.LoadFinished)
            QObject::connect(m_page, &QWebEnginePage::loadingChanged, m_view,
                             [finished = events.LoadFinished](const QWebEngineLoadingInfo &info) {
                                 switch (info.status()) {
                                 case QWebEngineLoadingInfo::LoadStartedStatus:
                                     break;
                                 case QWebEngineLoadingInfo::LoadSucceededStatus:
                                     finished(true, QString());
                                     break;
                                 case QWebEngineLoadingInfo::LoadStoppedStatus:
                                 case QWebEngineLoadingInfo::LoadFailedStatus:
                                     finished(false, info.errorString());
                                     break;
                                 }
                             });
    }
    ~TEngineView() override
    {
        if (schemeHandler)
            schemeHandler->RemovePage(m_id);
        delete m_view; // before the page it shows
        delete m_page;
    }

    QWidget *Widget() override { return m_view; }

    void LoadPage(const QByteArray &html) override
    {
        schemeHandler->SetPage(m_id, html);
        QUrl url;
        url.setScheme(QLatin1String(PageScheme));
        url.setPath(m_id);
        m_page->load(url);
    }

    void Load(const QUrl &url) override { m_page->load(url); }
    QUrl Url() const override { return m_page->url(); }

    void RunJavaScript(const QString &script, bool mainWorld,
                       const std::function<void(const QVariant &)> &callback) override
    {
        m_page->runJavaScript(script, mainWorld ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld,
                              callback);
    }

    void Trigger(TWebAction action) override
    {
        switch (action) {
        case TWebAction::Back:
            m_view->triggerPageAction(QWebEnginePage::Back);
            break;
        case TWebAction::Forward:
            m_view->triggerPageAction(QWebEnginePage::Forward);
            break;
        case TWebAction::Reload:
            m_view->triggerPageAction(QWebEnginePage::Reload);
            break;
        case TWebAction::Stop:
            m_view->triggerPageAction(QWebEnginePage::Stop);
            break;
        }
    }

    void PrintPreview() override
    {
        QPrintPreviewDialog preview(m_view);
        // The preview asks for the pages at once; the engine prints them in
        // the background, so the request waits for its end.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, m_view, [this](QPrinter *printer) {
            QEventLoop loop;
            QObject::connect(m_view, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
            m_view->print(printer);
            loop.exec();
        });
        preview.exec();
    }

private:
    QString m_id; // this view's page in the scheme handler
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
};

} // namespace

class TWebEngineBackend : public QObject, public IWebEngineBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OrvikWebEngineBackend_iid)
    Q_INTERFACES(IWebEngineBackend)
public:
    IWebView *CreateView(QWidget *parent, const TWebViewEvents &events) override
    {
        return new TEngineView(parent, events);
    }

    void ServeFolder(const QString &prefix, const QString &folder) override
    {
        browserProfile();
        schemeHandler->ServeFolder(prefix, folder);
    }
};

#include "WebEnginePlugin.moc"
