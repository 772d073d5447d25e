// The main window's web sheet: showing it puts the address table on the map
// page, loaded into the embedded browser only then. The map library host and
// the tile server are a closed port on loopback, so the page asks nothing of
// the network.
#include "MultiTest.h"
#include "app/MainMenuUnit.h"
#include "app/WindowSet.h"
#include "data/PingDataUnit.h"
#include "geo/WebBrowser.h"
#include "settings/ServiceSettings.h"

#include <QAction>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The browser engine wants its application attribute before the application exists.
const bool prepared = (TWebBrowser::PrepareApplication(), true);
}

class TestWebSheet : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

    QVariant pageScript(const QString &script)
    {
        QVariant result;
        bool done = false;
        MainMenuForm->findChild<TWebBrowser *>(QStringLiteral("WebBrowser"))->RunJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QVariant();
        return result;
    }

private slots:
    void initTestCase()
    {
        Q_UNUSED(prepared);
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        TServiceSettings services;
        services.MapHost = QStringLiteral("http://127.0.0.1:9");
        services.TileUrl = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        services.PreviewAddress = QStringLiteral("http://127.0.0.1:9/");
        QVERIFY(SaveServiceSettings(services));
        CreateWindowSet();
        MainMenuForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainMenuForm));
    }

    void cleanupTestCase() { DestroyWindowSet(); }

    void mapOnFirstShowing()
    {
        TResultTable *addresses = PingDataModule->AddressDataSet;
        addresses->Append();
        addresses->SetField(QStringLiteral("URL"), QStringLiteral("dest.orvik.test"));
        addresses->SetField(QStringLiteral("IPv4Address"), QStringLiteral("203.0.113.10"));
        addresses->SetField(QStringLiteral("AddressLatitude"), QStringLiteral("52.37"));
        addresses->SetField(QStringLiteral("AddressLongitude"), QStringLiteral("4.89"));
        QVERIFY(addresses->Post());

        // Refreshing the map while the sheet is hidden loads no browser engine.
        MainMenuForm->RefreshAddressMap();
        QVERIFY(!MainMenuForm->findChild<TWebBrowser *>(QStringLiteral("WebBrowser"))->ViewCreated());

        QSignalSpy loaded(MainMenuForm->findChild<TWebBrowser *>(QStringLiteral("WebBrowser")), &TWebBrowser::DocumentComplete);
        MainMenuForm->findChild<QTabWidget *>(QStringLiteral("ResultsPageControl"))->setCurrentIndex(2);
        QVERIFY(MainMenuForm->findChild<TWebBrowser *>(QStringLiteral("WebBrowser"))->ViewCreated());
        QVERIFY(loaded.count() > 0 || loaded.wait(20000));
        QTRY_VERIFY(MainMenuForm->DownloadPage);
        QCOMPARE(MainMenuForm->findChild<TWebBrowser *>(QStringLiteral("WebBrowser"))->Url().scheme(), QLatin1String(TWebBrowser::PageScheme));
        const QString html = pageScript(QStringLiteral("document.documentElement.outerHTML")).toString();
        QVERIFY2(html.contains(QStringLiteral("52.37")) && html.contains(QStringLiteral("203.0.113.10")),
                 qPrintable(html.left(400)));
    }
};

ORVIK_REGISTER_TEST(TestWebSheet)
#include "tst_websheet.moc"
