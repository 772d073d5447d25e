#pragma once
#include "support/ModalForm.h"

// Created with its caption; its contents come with the tool it serves.
class TLocalFile : public TModalForm {
    Q_OBJECT
public:
    explicit TLocalFile(QWidget *parent = nullptr);
};

extern TLocalFile *LocalFile;
