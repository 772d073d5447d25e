#pragma once
// Window tests answer the program's file window as an operator does: go to
// a folder, type the name, press OK.
#include "WindowControl.h"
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

// Answers the next file window with name in folder, once the window has
// gone through `passes` rounds of its event loop.
inline void AnswerFileWindow(const QString &folder, const QString &name, int passes = 1)
{
    QTimer::singleShot(0, [folder, name, passes] {
        if (passes > 1) {
            AnswerFileWindow(folder, name, passes - 1);
            return;
        }
        QVERIFY(LocalFile->isVisible());
        QVERIFY(LocalFile->GoToFolder(folder));
        FindControl<QLineEdit>(LocalFile.get(), "FileNameEdit")->setText(name);
        FindControl<QAction>(LocalFile.get(), "OKAction")->trigger();
    });
}
