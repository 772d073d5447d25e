#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

#include <QUrl>
#include <functional>
#include <memory>

class QLabel;
class QTimer;

// What the help window asks of its browser. The program gives it its web
// browser (app/HelpBrowser.h) when the window is made.
class IHelpBrowser {
public:
    virtual ~IHelpBrowser() = default;
    virtual QWidget *Widget() = 0;
    virtual void Open(const QUrl &url) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    virtual void PrintPreview() = 0;
    virtual bool IsLoading() const = 0;
    virtual QUrl Url() const = 0;
    // Called when a load ends; ok false when the page could not be loaded.
    std::function<void(bool ok)> LoadFinished;
};

// The help window: the online help of Services.ini when it is set and can
// be reached, else the help pages that ship with the program.
class THelpForm : public TModalForm {
    Q_OBJECT
public:
    explicit THelpForm(QWidget *parent = nullptr);
    ~THelpForm() override;

    // Which page to open; set before showing. 1: the help index.
    quint16 HelpIndex = 1;

    // Takes the browser; the window shows a note instead until it has one.
    void SetBrowser(std::unique_ptr<IHelpBrowser> browser);

    // The index of the pages that ship with the program.
    static QUrl ShippedIndex();

signals:
    // A help page finished loading (after any fall-back to the shipped pages).
    void PageShown(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void loadFinished(bool ok);
    void fallBack();

    std::unique_ptr<IHelpBrowser> m_browser;
    QLabel *m_notice;
    QTimer *m_onlineTimer;
    bool m_tryingOnline = false;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<THelpForm> HelpForm;
