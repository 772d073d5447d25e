#pragma once
// The interface between the browser widget and the browser engine. The engine
// is a large library: it lives in a plugin of ours (orvik-webengine) that is
// loaded the first time a browser is shown, so a program that never shows a
// page never loads it.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <functional>

class QWidget;

// The browser's navigation commands.
enum class TWebAction { Back, Forward, Reload, Stop };

// One engine view with its page.
class IWebView {
public:
    virtual ~IWebView() = default;
    // The view's widget (a child of the parent given when it was made).
    virtual QWidget *Widget() = 0;
    // Shows a page text of the program, served from memory.
    virtual void LoadPage(const QByteArray &html) = 0;
    virtual void Load(const QUrl &url) = 0;
    virtual QUrl Url() const = 0;
    // Runs script in the document: in a world of its own, or in the page's
    // own world (mainWorld).
    virtual void RunJavaScript(const QString &script, bool mainWorld,
                               const std::function<void(const QVariant &)> &callback) = 0;
    virtual void Trigger(TWebAction action) = 0;
    // Shows the page in a print preview, from which it can be printed.
    virtual void PrintPreview() = 0;
};

// What the view tells its owner.
struct TWebViewEvents {
    std::function<void()> LoadStarted;
    std::function<void(bool ok, const QString &error)> LoadFinished; // error: why it failed, when the engine says
    std::function<void()> NewWindowBlocked; // a page's attempt to open a window, cancelled
};

class IWebEngineBackend {
public:
    virtual ~IWebEngineBackend() = default;
    virtual IWebView *CreateView(QWidget *parent, const TWebViewEvents &events) = 0;
    // Lets the program's pages load the scripts, style sheets and pictures
    // of folder under the page scheme's path prefix/ (e.g. a map library).
    virtual void ServeFolder(const QString &prefix, const QString &folder) = 0;
};

#define OrvikWebEngineBackend_iid "org.orvik.ping.WebEngineBackend/1.2"
Q_DECLARE_INTERFACE(IWebEngineBackend, OrvikWebEngineBackend_iid)
