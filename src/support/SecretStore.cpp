#include "support/SecretStore.h"

#include "support/ModuleLoader.h"

#include <dlfcn.h>
#include <mutex>

namespace {

using ReadFunction = bool (*)(const QString *, int, QString *);

// The store module (SecretStoreModule.cpp); nullptr when it cannot be loaded.
ReadFunction readFunction()
{
    static ReadFunction read = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (void *module = LoadOrvikModule(QStringLiteral("orvik-secretstore.so")))
            read = reinterpret_cast<ReadFunction>(dlsym(module, "orvik_secret_read"));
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
