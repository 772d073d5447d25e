#include "data/TraceDataUnit.h"

TTraceDataModule *TraceDataModule = nullptr;

TTraceDataModule::TTraceDataModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("TraceDataModule"));
}
