#include "support/ModuleLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

void *LoadOrvikModule(const QString &fileName, QString *error)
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
        if (void *module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL))
            return module;
        why = QString::fromLocal8Bit(dlerror());
    }
    if (error)
        *error = why;
    return nullptr;
}
