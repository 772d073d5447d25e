#pragma once
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class IWebView;

// An embedded web browser. The browser engine is loaded and its view made the
// first time the widget is shown (until then the program carries no browser
// in memory), and what was asked of it before is done then. Pages made by the
// program are loaded from memory through a URL scheme of our own (any size,
// no file, no network address for the page itself); attempts of a page to
// open a new window are cancelled. Pages share one profile that keeps
// nothing on disk.
class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // Sets what the engine needs of the application; call once before the
    // application object is made. Cheap: the engine itself is not loaded.
    static void PrepareApplication();
    static const char PageScheme[]; // "orvik-page"
    // Whether the engine plugin has been loaded, and why it could not be.
    static bool EngineLoaded();
    static QString EngineError();

    bool ViewCreated() const { return m_view != nullptr; }
    // Makes the engine view now when it is not yet; false when the engine
    // cannot be loaded (the widget then shows why).
    bool CreateView();

    // Shows a page text of the program.
    void LoadPage(const QString &html);
    // Shows the page at an address as the operator typed it (a missing scheme
    // is completed the way a browser's address bar does).
    void Navigate(const QString &address);
    // The address of the document shown; empty before anything was loaded.
    QUrl Url() const;
    bool IsLoading() const { return m_loading; }
    // Why the last load failed (the engine shows its own page about it then);
    // empty when it succeeded or is still running.
    QString LoadError() const { return m_loadError; }

    // History and loading; nothing before the view exists.
    void Back();
    void Forward();
    void Reload();
    void Stop();
    // The engine's print preview of the document.
    void PrintPreview();

    // Runs script in the document, in a world of its own away from the
    // page's scripts (or in the page's own world when mainWorld); callback
    // gets the result (invalid without a document).
    void RunJavaScript(const QString &script, const std::function<void(const QVariant &)> &callback,
                       bool mainWorld = false);

    // New-window attempts cancelled so far.
    int BlockedWindows() const { return m_blockedWindows; }

signals:
    // The document finished loading (ok false when it failed).
    void DocumentComplete(bool ok);
    void NewWindowBlocked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runPending();

    IWebView *m_view = nullptr;
    std::function<void()> m_pending; // the last load asked before the view existed
    bool m_loading = false;
    QString m_loadError;
    int m_blockedWindows = 0;
};
