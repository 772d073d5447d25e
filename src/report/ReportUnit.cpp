#include "report/ReportUnit.h"

TReportForm *ReportForm = nullptr;

TReportForm::TReportForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Tavi Report"));
}
