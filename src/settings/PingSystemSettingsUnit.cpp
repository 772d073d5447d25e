#include "settings/PingSystemSettingsUnit.h"

TSystemSettings *SystemSettings = nullptr;

TSystemSettings::TSystemSettings(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("SystemSettings"));
}
