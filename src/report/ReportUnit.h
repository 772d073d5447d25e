#pragma once
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TReportForm : public TModalForm {
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);
};

extern TReportForm *ReportForm;
