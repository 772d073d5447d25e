#pragma once
#include <QObject>

// Data module: lives for the whole run as one global instance.
class TGeolocationData : public QObject {
    Q_OBJECT
public:
    explicit TGeolocationData(QObject *parent = nullptr);
};

extern TGeolocationData *GeolocationData;
