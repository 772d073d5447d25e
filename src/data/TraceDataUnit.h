#pragma once
#include <QObject>

// Data module: lives for the whole run as one global instance.
class TTraceDataModule : public QObject {
    Q_OBJECT
public:
    explicit TTraceDataModule(QObject *parent = nullptr);
};

extern TTraceDataModule *TraceDataModule;
