// The secret store behind SecretStore::Read, built as a module of its own:
// qtkeychain brings D-Bus, GLib and libgcrypt with it, which are loaded only
// when a secret is first asked for, not at every start.
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <qt6keychain/keychain.h>

extern "C" __attribute__((visibility("default"))) bool orvik_secret_read(const QString *key, int timeoutMs,
                                                                         QString *secret)
{
    QKeychain::ReadPasswordJob job{QStringLiteral("Orvik Ping")};
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a plain file
    job.setKey(*key);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    if (!finished || job.error() != QKeychain::NoError)
        return false;
    *secret = job.textData();
    return true;
}
