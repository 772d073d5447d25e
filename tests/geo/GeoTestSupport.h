#pragma once
// Shared pieces of the geolocation tests: Services.ini pointed at stub
// servers, and answers written the way the services write them.
#include "geo/WebBrowser.h"
#include "settings/ServiceSettings.h"
#include "StubServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QStringList>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <functional>

namespace GeoTest {

// Writes Services.ini: the built-in values changed by edit.
inline void WriteServices(const std::function<void(TServiceSettings &)> &edit)
{
    TServiceSettings s;
    if (edit)
        edit(s);
    QFile::remove(ServiceSettingsFileName());
    QString error;
    if (!SaveServiceSettings(s, QString(), &error))
        qFatal("cannot write the service settings: %s", qPrintable(error));
}

// An XML answer: <root> with one child per (name, text) pair, texts escaped.
inline QString Xml(const QString &root, const QList<QPair<QString, QString>> &children)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root + QLatin1Char('>');
    for (const auto &[name, text] : children)
        out += QLatin1Char('<') + name + QLatin1Char('>') + text.toHtmlEscaped() + QStringLiteral("</") + name
            + QLatin1Char('>');
    return out + QStringLiteral("</") + root + QStringLiteral(">\n");
}

inline QJsonObject Route(const QString &path, const QString &body, int status = 200)
{
    return TStubServer::Route(path, body, status);
}

inline QJsonObject With(QJsonObject route, const char *key, const QJsonValue &value)
{
    route.insert(QLatin1String(key), value);
    return route;
}

// Runs script in the page's own world (where the page's scripts keep their
// state) and waits for the result.
inline QVariant Evaluate(TWebBrowser *browser, const QString &script)
{
    QVariant result;
    bool done = false;
    browser->RunJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    }, true);
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 20000)
        QTest::qWait(20);
    if (!done)
        qWarning("script did not finish: %s", qPrintable(script.left(80)));
    return result;
}

// Saves a picture of the widget as name in $ORVIK_PICTURE_DIR, when set.
inline void SavePicture(QWidget *w, const char *name)
{
    const QByteArray dir = qgetenv("ORVIK_PICTURE_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(1000); // let the engine paint
    // On a display, what the display shows: a grab of the engine's view may
    // still hold an older frame.
    const QPixmap picture = QGuiApplication::platformName() == QLatin1String("xcb")
        ? w->screen()->grabWindow(w->winId())
        : w->grab();
    picture.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

} // namespace GeoTest

// Starts a stub server or fails the test.
#define GEO_START_STUB(server, routes, ca) \
    QVERIFY2((server).Start((routes), (ca)), qPrintable((server).Error()))
