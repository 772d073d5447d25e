#pragma once
// Texts of the interface codes: IANA ifType, administrative and operational status.
#include <QString>

QString GetInterfaceType(quint32 code);
QString GetInterfaceAdminStatus(quint32 code);
QString GetInterfaceOperationStatus(quint32 code);
