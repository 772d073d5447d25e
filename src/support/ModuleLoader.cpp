/*
 * Returns an entry symbol from the first of three candidate folders whose module file exists,
 * loads and exports it.
 */
#include "support/ModuleLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

void *OrvikModuleEntry(const QString &fileName, const char *entry, QString *error)
{
    const QStringList candidates{
        QCoreApplication::applicationDirPath() + QStringLiteral("/../" ORVIK_MODULE_SUBDIR "/") + fileName,
        QStringLiteral(ORVIK_MODULE_INSTALL_DIR "/") + fileName,
        QStringLiteral(ORVIK_MODULE_BUILD_DIR "/") + fileName,
    };
    QString why = QStringLiteral("%1 was not found").arg(fileName);
    for (const QString &file : candidates) {
        if (!QFile::exists(file))
            continue;
        // RTLD_NOW resolves every symbol at load time, so a module with a missing dependency fails
        // here rather than later.
        void *module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (void *function = module ? dlsym(module, entry) : nullptr)
            return function;
        // The last failure's reason replaces "not found", so error tells why a file that was found
        // could not be used.
        why = QString::fromLocal8Bit(dlerror());
    }
    if (error)
        *error = why;
    return nullptr;
}
