#include "data/PingDataUnit.h"

TPingDataModule *PingDataModule = nullptr;

TPingDataModule::TPingDataModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("PingDataModule"));
}
