/*
 * Hosts a web page view from a browser engine that is loaded as a plugin. The plugin is looked up
 * once per process, and the result, success or failure, is kept in two file-level variables shared
 * by every browser widget. The view itself is created only when the widget is first shown.
 * LoadPage and Navigate store their request as a pending action that runs as soon as a view
 * exists, so they may be called before the widget is shown. Load events from the view update the
 * loading state and the error text, and are passed on as signals.
 */
#include "geo/WebBrowser.h"
#include "geo/MapPages.h"
#include "geo/WebEngineBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPluginLoader>
#include <QVBoxLayout>

const char TWebBrowser::PageScheme[] = "orvik-page";

namespace {

IWebEngineBackend *backend = nullptr;
QString backendError;

// Beside an installed program in <prefix>/lib/orvik-ping, else where the
// build put it.
QStringList pluginCandidates()
{
    const QString name = QStringLiteral("orvik-webengine.so");
    return {
        QCoreApplication::applicationDirPath() + QStringLiteral("/../" ORVIK_PLUGIN_SUBDIR "/") + name,
        QStringLiteral(ORVIK_PLUGIN_INSTALL_DIR "/") + name,
        QStringLiteral(ORVIK_PLUGIN_BUILD_DIR "/") + name,
    };
}

IWebEngineBackend *loadBackend()
{
    // A failure is remembered in backendError, so later calls return null at once without
    // searching again.
    if (backend || !backendError.isEmpty())
        return backend;
    QStringList tried;
    // Candidates are tried in order, and the first one that yields the engine interface is used.
    // Files that do not exist are skipped without a note.
    for (const QString &file : pluginCandidates()) {
        if (!QFile::exists(file))
            continue;
        QPluginLoader loader(file);
        if (QObject *instance = loader.instance()) {
            backend = qobject_cast<IWebEngineBackend *>(instance);
            if (backend) {
                // The map pages draw with Leaflet when there is no map key.
                backend->ServeFolder(QLatin1String(MapPages::LeafletPath), QLatin1String(MapPages::LeafletFolder));
                return backend;
            }
        }
        // Each candidate that exists but does not give the engine is noted with the loader's
        // reason, and the notes are joined into one message below.
        tried << QDir::cleanPath(file) + QStringLiteral(": ") + loader.errorString();
    }
    backendError = tried.isEmpty() ? QStringLiteral("The browser engine plugin orvik-webengine.so was not found")
                                   : QStringLiteral("The browser engine could not be loaded: ") + tried.join("; ");
    return nullptr;
}

} // namespace

void TWebBrowser::PrepareApplication()
{
    // The engine shares its GL contexts with the window system's; that must
    // be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool TWebBrowser::EngineLoaded()
{
    return backend != nullptr;
}

QString TWebBrowser::EngineError()
{
    return backendError;
}

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WebBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TWebBrowser::~TWebBrowser()
{
    delete m_view;
}

bool TWebBrowser::CreateView()
{
    if (m_view)
        return true;
    IWebEngineBackend *engine = loadBackend();
    if (!engine) {
        // The error label is added only once, found by its object name, however often the widget
        // is shown.
        if (!findChild<QLabel *>(QStringLiteral("EngineError"))) {
            auto *label = new QLabel(backendError, this);
            label->setObjectName(QStringLiteral("EngineError"));
            label->setWordWrap(true);
            layout()->addWidget(label);
        }
        return false;
    }
    TWebViewEvents events;
    events.LoadStarted = [this] {
        m_loading = true;
        m_loadError.clear();
    };
    events.LoadFinished = [this](bool ok, const QString &error) {
        m_loading = false;
        // A failed load with no reason from the engine still gets a message, so m_loadError is
        // never empty after a failure.
        m_loadError = ok ? QString() : error.isEmpty() ? QStringLiteral("The page could not be loaded") : error;
        emit DocumentComplete(ok);
    };
    events.NewWindowBlocked = [this] {
        ++m_blockedWindows;
        emit NewWindowBlocked();
    };
    m_view = engine->CreateView(this, events);
    layout()->addWidget(m_view->Widget());
    return true;
}

void TWebBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    CreateView();
    runPending();
}

void TWebBrowser::runPending()
{
    if (m_pending && m_view) {
        // The action is moved out and cleared before it runs, so an action set while it runs is
        // kept for the next call.
        auto pending = std::move(m_pending);
        m_pending = nullptr;
        pending();
    }
}

void TWebBrowser::LoadPage(const QString &html)
{
    // The page is converted to UTF-8 at the time of the call. Only the latest request is kept, so
    // a LoadPage or Navigate made before the view exists replaces any earlier one.
    m_pending = [this, bytes = html.toUtf8()] {
        m_loading = true;
        m_view->LoadPage(bytes);
    };
    // A hidden widget gets no view here; the request then waits for showEvent.
    if (isVisible())
        CreateView();
    runPending();
}

void TWebBrowser::Navigate(const QString &address)
{
    // The address is trimmed and read as user input, so a bare host name becomes a full URL.
    m_pending = [this, url = QUrl::fromUserInput(address.trimmed())] {
        m_loading = true;
        m_view->Load(url);
    };
    if (isVisible())
        CreateView();
    runPending();
}

QUrl TWebBrowser::Url() const
{
    return m_view ? m_view->Url() : QUrl();
}

void TWebBrowser::RunJavaScript(const QString &script, const std::function<void(const QVariant &)> &callback,
                                bool mainWorld)
{
    // Without a view the callback still runs, with an invalid QVariant, so a caller waiting on it
    // always gets an answer.
    if (!m_view) {
        if (callback)
            callback(QVariant());
        return;
    }
    m_view->RunJavaScript(script, mainWorld, callback);
}

void TWebBrowser::Back()
{
    if (m_view)
        m_view->Trigger(TWebAction::Back);
}

void TWebBrowser::Forward()
{
    if (m_view)
        m_view->Trigger(TWebAction::Forward);
}

void TWebBrowser::Reload()
{
    if (m_view)
        m_view->Trigger(TWebAction::Reload);
}

void TWebBrowser::Stop()
{
    if (m_view)
        m_view->Trigger(TWebAction::Stop);
}

void TWebBrowser::PrintPreview()
{
    if (m_view)
        m_view->PrintPreview();
}
