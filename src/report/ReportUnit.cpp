#include "report/ReportUnit.h"

TFirstUse<TReportForm> ReportForm;

TReportForm::TReportForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Tavi Report"));
}
