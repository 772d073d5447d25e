#include "tcp/TCPMonitorUnit.h"

TFirstUse<TTCPMonitorForm> TCPMonitorForm;

TTCPMonitorForm::TTCPMonitorForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("TCPMonitorForm"));
    setWindowTitle(QStringLiteral("TCP Monitor"));
}
