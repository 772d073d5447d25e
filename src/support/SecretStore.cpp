#include "support/SecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>
#include <mutex>

namespace {

using ReadFunction = bool (*)(const QString *, int, QString *);

// The store module (SecretStoreModule.cpp) beside an installed program, else
// where the build put it; nullptr when it cannot be loaded.
ReadFunction readFunction()
{
    static ReadFunction read = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString name = QStringLiteral("orvik-secretstore.so");
        const QStringList candidates{
            QCoreApplication::applicationDirPath() + QStringLiteral("/../" ORVIK_SECRET_SUBDIR "/") + name,
            QStringLiteral(ORVIK_SECRET_INSTALL_DIR "/") + name,
            QStringLiteral(ORVIK_SECRET_BUILD_DIR "/") + name,
        };
        for (const QString &file : candidates) {
            if (!QFile::exists(file))
                continue;
            if (void *module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL)) {
                read = reinterpret_cast<ReadFunction>(dlsym(module, "orvik_secret_read"));
                if (read)
                    return;
            }
        }
    });
    return read;
}

} // namespace

QString SecretStore::Read(const QString &key, int timeoutMs)
{
    QString secret;
    const ReadFunction read = readFunction();
    if (!read || !read(&key, timeoutMs, &secret))
        return {};
    return secret;
}
