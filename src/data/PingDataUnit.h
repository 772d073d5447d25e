#pragma once
#include <QObject>

// Data module: lives for the whole run as one global instance.
class TPingDataModule : public QObject {
    Q_OBJECT
public:
    explicit TPingDataModule(QObject *parent = nullptr);
};

extern TPingDataModule *PingDataModule;
