// The Help menu's actions and the help window. The help pages ship with the
// program; an online help address that cannot be reached (closed port, or a
// server that never answers) falls back to them.
#include "MultiTest.h"
#include "StubServer.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "geo/WebBrowser.h"
#include "settings/ServiceSettings.h"
#include "assist/HelpUnit.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QToolButton>

namespace {
const bool prepared = (TWebBrowser::PrepareApplication(), true);
}

class TestHelp : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    QTcpServer m_silent; // accepts connections and never answers
    TStubServer m_site;

    // Looks the browser up by its object name "WB" among the help window's children on every call,
    // so each use sees the form's current browser.
    TWebBrowser *browser() { return HelpForm->findChild<TWebBrowser *>(QStringLiteral("WB")); }

    // Runs script in the shown page and turns the asynchronous callback into a return value. The
    // callback stores the value and sets done, and qWaitFor polls for up to 10000 ms. On timeout
    // an invalid QVariant comes back, which compares unequal to any expected string, so the
    // caller's check fails.
    QVariant pageScript(const QString &script)
    {
        QVariant result;
        bool done = false;
        browser()->RunJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QVariant();
        return result;
    }

    // Waits until the browser shows url (qrc:/ and qrc:/// alike) with its document loaded.
    bool shows(const QUrl &url)
    {
        const auto same = [&] {
            const QUrl now = browser()->Url();
            return now.scheme() == url.scheme() && now.path() == url.path();
        };
        // The URL alone is not enough: the engine can report the new URL while still loading. On
        // failure the warning logs what the browser actually shows.
        const bool ok = QTest::qWaitFor([&] { return same() && !browser()->IsLoading(); }, 20000);
        if (!ok)
            qWarning() << "showing" << browser()->Url() << "loading" << browser()->IsLoading();
        // The document-state wait runs only if the first wait succeeded, and it adds up to 10000
        // ms more so that the title and link scripts later see a complete document.
        return ok
            && QTest::qWaitFor([&] { return pageScript(QStringLiteral("document.readyState")) == QStringLiteral("complete"); }, 10000);
    }

private slots:
    void initTestCase()
    {
        // Q_UNUSED refers to the namespace-scope flag, whose initializer already called
        // PrepareApplication during static initialization, before main.
        Q_UNUSED(prepared);
        QVERIFY(m_config.isValid());
        // Set before CreateWindowSet, so the windows created afterwards resolve XDG-based
        // configuration paths into the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // No port is given, so the system picks a free one. The never-answers data row reads it
        // back with serverPort.
        QVERIFY(m_silent.listen(QHostAddress::LocalHost));
        // The stub site serves one route, whose title "Online help" is what onlineHelp checks. The
        // type entry gives it an HTML content type with UTF-8.
        QJsonObject page = TStubServer::Route(QStringLiteral("/help/index.html"),
                                              QStringLiteral("<html><head><title>Online help</title></head></html>"));
        page.insert(QStringLiteral("type"), QStringLiteral("text/html; charset=utf-8"));
        // If the stub cannot start, the failure message carries its Error text.
        QVERIFY2(m_site.Start({page}), qPrintable(m_site.Error()));
        CreateWindowSet();
    }

    void cleanupTestCase()
    {
        // The windows are destroyed before the stub site stops.
        DestroyWindowSet();
        m_site.Stop();
    }
    void cleanup()
    {
        // Hides the help window after each test function or data row, if it has been created, so
        // that each following show() starts from a hidden window.
        if (THelpForm *help = HelpForm.Created())
            help->hide();
    }

    // Each Help menu action opens its window modally.
    void actionsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        // Each row pairs an action's object name with the object name expected on the modal window
        // it opens.
        QTest::newRow("help") << "HelpInformationAction" << "HelpForm";
        QTest::newRow("update") << "CheckForUpdatesAction" << "UpgradeForm";
        QTest::newRow("contact") << "ContactUsAction" << "ContactForm";
        QTest::newRow("about") << "AboutOrvikAction" << "AboutUsForm";
    }

    void actionsOpenTheirWindows()
    {
        QFETCH(QString, action);
        QFETCH(QString, window);
        // Saving default service settings overwrites any help address that an earlier test saved.
        QVERIFY(SaveServiceSettings(TServiceSettings()));
        QString opened;
        // The timer is armed before trigger, because trigger blocks in the modal window's event
        // loop. After 200 ms the timer records the modal's object name and rejects it, which lets
        // trigger return. If no modal window is up, opened stays empty and the comparison fails.
        QTimer::singleShot(200, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                static_cast<QDialog *>(modal)->reject();
            }
        });
        QAction *a = MainMenuForm->findChild<QAction *>(action);
        QVERIFY(a && a->isEnabled());
        a->trigger();
        QCOMPARE(opened, window);
        // Opening and closing the window must leave no override cursor set.
        QVERIFY(!QApplication::overrideCursor());
    }

    // A reachable online help site is shown in place of the installed pages.
    void onlineHelp()
    {
        TServiceSettings s;
        s.HelpAddress = m_site.BaseUrl() + QStringLiteral("/help/index.html");
        QVERIFY(SaveServiceSettings(s));
        // HelpIndex is set before show, the same way in every help-window test.
        HelpForm->HelpIndex = 1;
        HelpForm->show();
        QVERIFY(shows(QUrl(s.HelpAddress)));
        QCOMPARE(pageScript(QStringLiteral("document.title")).toString(), QStringLiteral("Online help"));
        // An empty notice means the window did not report a fallback.
        QVERIFY(HelpForm->findChild<QLabel *>(QStringLiteral("NoticeLabel"))->text().isEmpty());
    }

    void shippedPagesWhenOfflineHelpFails_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no online help set") << QString();
        QTest::newRow("site unreachable") << QStringLiteral("http://127.0.0.1:9/help/index.html");
        // Data functions run after initTestCase, so m_silent already has its port here.
        QTest::newRow("site never answers") << QStringLiteral("http://127.0.0.1:%1/help/index.html").arg(m_silent.serverPort());
    }

    void shippedPagesWhenOfflineHelpFails()
    {
        QFETCH(QString, address);
        TServiceSettings s;
        s.HelpAddress = address;
        // The never-answers row must reach the installed pages within the 20000 ms wait in shows,
        // and each row saves this TotalTimeout with its address.
        s.TotalTimeout = 2000;
        QVERIFY(SaveServiceSettings(s));

        HelpForm->HelpIndex = 1;
        HelpForm->show();
        QVERIFY(shows(THelpForm::ShippedIndex()));
        QCOMPARE(pageScript(QStringLiteral("document.title")).toString(), QStringLiteral("Orvik Ping help"));
        // The operator is told why the installed pages are shown.
        QCOMPARE(HelpForm->findChild<QLabel *>(QStringLiteral("NoticeLabel"))->text().isEmpty(), address.isEmpty());

        // A link between the shipped pages, clicked as the operator does (the
        // engine keeps no history for script-made navigations), and back
        // with "Previous ...".
        const QVariantList centre = pageScript(QStringLiteral(
            "(function () { const r = document.querySelector('a[href=\"trace.html\"]').getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")).toList();
        // Two numbers are needed, the link's centre in viewport coordinates; anything else means
        // the script gave no usable position.
        QCOMPARE(centre.size(), 2);
        QWidget *view = browser()->findChild<QWidget *>(QStringLiteral("WebBrowserView"));
        QVERIFY(view);
        // Input goes to the view's focus proxy when there is one, and the viewport coordinates are
        // used as that widget's local coordinates.
        QWidget *input = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
        QVERIFY(shows(QUrl(QStringLiteral("qrc:/help/trace.html"))));
        QCOMPARE(pageScript(QStringLiteral("document.title")).toString(), QStringLiteral("Trace route"));
        // Going back relies on the history entry that the real mouse click created.
        HelpForm->findChild<QToolButton *>(QStringLiteral("PreviousButton"))->click();
        QVERIFY(shows(THelpForm::ShippedIndex()));
    }

    // The window opens in the middle of the screen; Esc, with the page
    // holding the keyboard, and "Close" close it.
    void placedAndClosed()
    {
        QVERIFY(SaveServiceSettings(TServiceSettings()));
        HelpForm->HelpIndex = 1;
        HelpForm->show();
        QVERIFY(shows(THelpForm::ShippedIndex()));
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Allows 40 pixels of Manhattan distance between the window centre and the screen centre.
        // On failure the window's top-left corner is printed.
        QVERIFY2((HelpForm->geometry().center() - middle).manhattanLength() < 40,
                 qPrintable(QStringLiteral("at %1,%2").arg(HelpForm->x()).arg(HelpForm->y())));
        QWidget *view = browser()->findChild<QWidget *>(QStringLiteral("WebBrowserView"));
        QWidget *input = view->focusProxy() ? view->focusProxy() : view;
        // The window is activated and the page's input widget focused, so that Esc is delivered
        // with the page holding the keyboard.
        HelpForm->activateWindow();
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Escape);
        // QTRY_VERIFY polls, since the page's key handling may close the window only later.
        QTRY_VERIFY(!HelpForm->isVisible());

        HelpForm->show();
        QTest::mouseClick(HelpForm->findChild<QToolButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
        // Checked at once: the Close click hides the window synchronously.
        QVERIFY(!HelpForm->isVisible());
    }

    // "Print ... " shows the page in a print preview.
    void printPreview()
    {
        QVERIFY(SaveServiceSettings(TServiceSettings()));
        HelpForm->HelpIndex = 1;
        HelpForm->show();
        QVERIFY(shows(THelpForm::ShippedIndex()));
        QString opened;
        // Same pattern as the action test, but the wait is 3000 ms. The dialog is identified by
        // its class name and rejected so that click returns.
        QTimer::singleShot(3000, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = QLatin1String(modal->metaObject()->className());
                static_cast<QDialog *>(modal)->reject();
            }
        });
        HelpForm->findChild<QToolButton *>(QStringLiteral("PrintButton"))->click();
        QCOMPARE(opened, QStringLiteral("QPrintPreviewDialog"));
    }
};

ORVIK_REGISTER_TEST(TestHelp)
#include "tst_help.moc"
