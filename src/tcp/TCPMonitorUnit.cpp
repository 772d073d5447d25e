#include "tcp/TCPMonitorUnit.h"

TTCPMonitorForm *TCPMonitorForm = nullptr;

TTCPMonitorForm::TTCPMonitorForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("TCPMonitorForm"));
    setWindowTitle(QStringLiteral("TCP Monitor"));
}
