/*
 * Runs the help window: a toolbar of browser buttons above a browser plugged in through
 * SetBrowser. Each showing opens the online help address from the service settings if it is an
 * http or https URL with a host, and otherwise opens the shipped pages. While the online page
 * loads, m_tryingOnline is set and a single-shot timer runs. Whichever comes first, a failed load
 * or the timeout, calls fallBack, which opens the shipped index once. A finished load or hiding
 * the window clears the flag and stops the timer. PageShown is emitted for every load except a
 * failed online attempt.
 */
#include "assist/HelpUnit.h"

#include "settings/ServiceSettingsStore.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFirstUse<THelpForm> HelpForm;

static void initHelpResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a file-level function that
    // the constructor calls.
    Q_INIT_RESOURCE(help); // the pages live in a static library
}

THelpForm::THelpForm(QWidget *parent)
    : TModalForm(parent)
    , m_onlineTimer(new QTimer(this))
{
    initHelpResources();
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Help"));
    resize(820, 600);
    CentreOnScreen(this);
    // Single-shot, so each online attempt has one deadline.
    m_onlineTimer->setSingleShot(true);
    connect(m_onlineTimer, &QTimer::timeout, this, &THelpForm::fallBack);

    auto *bar = new QHBoxLayout;
    // Each button calls its action only once a browser is set; before SetBrowser the buttons do
    // nothing.
    auto tool = [&](const char *name, QStyle::StandardPixmap icon, const QString &hint, auto action) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, action] {
            if (m_browser)
                action(m_browser.get());
        });
    };
    tool("PreviousButton", QStyle::SP_ArrowBack, QStringLiteral("Previous ..."), [](IHelpBrowser *b) {
        // Stops a load that is still running before moving back in the history.
        if (b->IsLoading())
            b->Stop();
        b->Back();
    });
    tool("NextButton", QStyle::SP_ArrowForward, QStringLiteral("Next ..."), [](IHelpBrowser *b) {
        if (b->IsLoading())
            b->Stop();
        b->Forward();
    });
    tool("RefreshButton", QStyle::SP_BrowserReload, QStringLiteral("Refresh ..."),
         [](IHelpBrowser *b) { b->Reload(); });
    tool("PrintButton", QStyle::SP_FileIcon, QStringLiteral("Print ... "), [](IHelpBrowser *b) { b->PrintPreview(); });
    tool("StopButton", QStyle::SP_BrowserStop, QStringLiteral("Stop process ..."), [](IHelpBrowser *b) { b->Stop(); });
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("NoticeLabel"));
    bar->addSpacing(12);
    bar->addWidget(m_notice, 1);
    // Esc closes the window also while the page has the keyboard.
    QAction *close = WindowAction(this, "CloseAction", QStringLiteral("Close"), QKeySequence(Qt::Key_Escape),
                                  [this] { reject(); });
    close->setShortcutContext(Qt::WindowShortcut);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setText(QStringLiteral("Close"));
    closeButton->setToolTip(QStringLiteral("Close Help ..."));
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
}

THelpForm::~THelpForm() = default;

QUrl THelpForm::ShippedIndex()
{
    return QUrl(QStringLiteral("qrc:/help/index.html"));
}

void THelpForm::SetBrowser(std::unique_ptr<IHelpBrowser> browser)
{
    m_browser = std::move(browser);
    m_browser->Widget()->setObjectName(QStringLiteral("WB"));
    // The browser is owned by m_browser, so the callback's this outlives every call made to it.
    m_browser->LoadFinished = [this](bool ok) { loadFinished(ok); };
    // The browser is added below the toolbar with stretch 1, in the QVBoxLayout made in the
    // constructor.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_browser->Widget(), 1);
}

void THelpForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    m_notice->clear();
    if (!m_browser) {
        m_notice->setText(QStringLiteral("There is no browser to show the help pages."));
        return;
    }
    // Any index other than 1 shows a blank page.
    if (HelpIndex != 1) {
        m_browser->Open(QUrl(QStringLiteral("about:blank")));
        return;
    }
    const TServiceSettings services = ServiceSettingsStore().Value();
    // fromUserInput turns text without a scheme into a URL, so a bare host name is accepted.
    const QUrl online = QUrl::fromUserInput(services.HelpAddress.trimmed());
    const QString scheme = online.scheme();
    if (online.isValid() && !online.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        m_tryingOnline = true;
        // The timer uses TotalTimeout as its limit in milliseconds.
        m_onlineTimer->start(services.TotalTimeout);
        m_browser->Open(online);
    } else {
        m_browser->Open(ShippedIndex());
    }
}

void THelpForm::hideEvent(QHideEvent *event)
{
    // Ending the attempt here means a late timeout or failed load cannot trigger a fall-back while
    // the window is hidden.
    m_onlineTimer->stop();
    m_tryingOnline = false;
    if (m_browser && m_browser->IsLoading())
        m_browser->Stop();
    TModalForm::hideEvent(event);
}

void THelpForm::loadFinished(bool ok)
{
    // Only a failed online attempt falls back; any other result ends the attempt and is reported.
    if (m_tryingOnline && !ok) {
        fallBack();
        return;
    }
    m_tryingOnline = false;
    m_onlineTimer->stop();
    emit PageShown(ok);
}

void THelpForm::fallBack()
{
    // The guard makes sure a timeout and a failed load together open the shipped index only once.
    if (!m_tryingOnline)
        return;
    m_tryingOnline = false;
    m_onlineTimer->stop();
    m_notice->setText(QStringLiteral("The online help cannot be reached; showing the help installed with the program."));
    // In the timeout case the online page is still loading, so it is stopped before the shipped
    // index opens.
    if (m_browser->IsLoading())
        m_browser->Stop();
    m_browser->Open(ShippedIndex());
}
