#pragma once
#include "assist/HelpUnit.h"

#include <QObject>

class TWebBrowser;

// The help window's browser: the program's web browser, whose engine is
// loaded the first time the help window is shown.
class TWebHelpBrowser : public IHelpBrowser {
public:
    TWebHelpBrowser();
    ~TWebHelpBrowser() override;

    QWidget *Widget() override;
    void Open(const QUrl &url) override;
    void Back() override;
    void Forward() override;
    void Reload() override;
    void Stop() override;
    void PrintPreview() override;
    bool IsLoading() const override;
    QUrl Url() const override;

private:
    TWebBrowser *m_browser; // owned by the window it is placed in
    QMetaObject::Connection m_loaded;
};
