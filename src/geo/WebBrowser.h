#pragma once
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class QWebEngineView;
class QWebEnginePage;

// An embedded web browser. Its engine view is made the first time the widget
// is shown (until then the program carries no browser in memory), and what
// was asked of it before is done then. Pages made by the program are loaded
// from memory through a URL scheme of our own (any size, no file, no
// network address for the page itself); attempts of a page to open a new
// window are cancelled. Pages share one profile that keeps nothing on disk.
class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // Registers the URL scheme of program pages and sets what the engine
    // needs of the application; call once before the application object is
    // made.
    static void RegisterScheme();
    static const char PageScheme[]; // "orvik-page"

    bool ViewCreated() const { return m_view != nullptr; }
    // The engine view, made now when it is not yet.
    QWebEngineView *View();

    // Shows a page text of the program.
    void LoadPage(const QString &html);
    // Shows the page at an address as the operator typed it (a missing scheme
    // is completed the way a browser's address bar does).
    void Navigate(const QString &address);
    // The address of the document shown; empty before anything was loaded.
    QUrl Url() const;
    bool IsLoading() const { return m_loading; }

    // Runs script in the document, in a world of its own away from the
    // page's scripts; callback gets the result (invalid without a document).
    void RunJavaScript(const QString &script, const std::function<void(const QVariant &)> &callback);

    // New-window attempts cancelled so far.
    int BlockedWindows() const { return m_blockedWindows; }

signals:
    // The document finished loading (ok false when it failed).
    void DocumentComplete(bool ok);
    void NewWindowBlocked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createView();
    void runPending();

    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    QString m_pageId;          // this browser's page in the scheme handler
    std::function<void()> m_pending; // the last load asked before the view existed
    bool m_loading = false;
    int m_blockedWindows = 0;
};
