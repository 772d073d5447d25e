#include "data/FileManagerUnit.h"

TLocalFile *LocalFile = nullptr;

TLocalFile::TLocalFile(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("LocalFile"));
    setWindowTitle(QStringLiteral("LFM"));
}
