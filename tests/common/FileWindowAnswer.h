#pragma once
// Window tests answer the program's file window as an operator does: go to
// a folder, type the name, press OK.
#include "data/FileManagerUnit.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

// The file window of the tests; made on first use unless the program's
// start-up gave it its factory.
inline void UseFileWindow()
{
    if (!LocalFile.Created())
        LocalFile.SetFactory([] { return new TLocalFile; });
}

// Answers the next file window with name in folder.
inline void AnswerFileWindow(const QString &folder, const QString &name)
{
    QTimer::singleShot(0, [folder, name] {
        QVERIFY(LocalFile->isVisible());
        QVERIFY(LocalFile->GoToFolder(folder));
        LocalFile->FileNameEdit->setText(name);
        LocalFile->OKAction->trigger();
    });
}
