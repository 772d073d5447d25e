#include "support/SecretStore.h"

#include "support/ModuleLoader.h"

namespace {

using ReadFunction = bool (*)(const QString *, int, QString *);

// The store module (SecretStoreModule.cpp); nullptr when it cannot be loaded.
ReadFunction readFunction()
{
    static const auto read =
        reinterpret_cast<ReadFunction>(OrvikModuleEntry(QStringLiteral("orvik-secretstore.so"), "orvik_secret_read"));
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
