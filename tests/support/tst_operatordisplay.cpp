// A tool window's one error display: where a failure goes, and the Help
// menu the program fills.
#include "MultiTest.h"
#include "widgets/ModalForm.h"
#include "support/RichPane.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

class TPaneWindow : public TModalForm {
public:
    TPaneWindow()
    {
        auto *bar = new QMenuBar(this);
        help = AddHelpMenu(bar);
        label = new QLabel(this);
    }
    using TModalForm::chooseFile;
    QMenu *help;
    QLabel *label;
};

} // namespace

class TestOperatorDisplay : public QObject {
    Q_OBJECT
private slots:
    // A failure is a line in the error colour at the end of the error pane;
    // without a pane it is the status label in red; without either, a box
    // with the window's failure icon.
    void failureGoesToTheOneDisplay_data()
    {
        QTest::addColumn<QString>("wiring");
        QTest::newRow("pane") << "pane";
        QTest::newRow("label") << "label";
        QTest::newRow("box") << "box";
    }
    void failureGoesToTheOneDisplay()
    {
        QFETCH(QString, wiring);
        TPaneWindow w;
        TPaneColors colors;
        colors.Error = TColor(250, 1, 2);
        w.SetPaneColors(colors);
        TLinePane pane;
        pane.AddLine(QStringLiteral("earlier"), TColor());
        QList<std::pair<QMessageBox::Icon, QString>> boxes;
        w.ShowMessage = [&boxes](QMessageBox::Icon icon, const QString &text) { boxes.append({icon, text}); };
        w.SetFailureIcon(QMessageBox::Information);
        if (wiring == QLatin1String("pane"))
            w.SetErrorPane(&pane);
        if (wiring != QLatin1String("box"))
            w.SetErrorLabel(w.label);

        w.ShowFailure(QStringLiteral("export failed"));
        QCOMPARE(pane.lines.size(), wiring == QLatin1String("pane") ? 2 : 1);
        if (wiring == QLatin1String("pane")) {
            QCOMPARE(pane.lines.last().text, QStringLiteral("export failed"));
            QCOMPARE(pane.lines.last().color, colors.Error);
            QCOMPARE(pane.scrolls, 1); // scrolled into view
        }
        QCOMPARE(w.label->text(), wiring == QLatin1String("label") ? QStringLiteral("export failed") : QString());
        QCOMPARE(w.label->styleSheet().contains(QStringLiteral("rgb(255, 96, 96)")), wiring == QLatin1String("label"));
        QCOMPARE(boxes.size(), wiring == QLatin1String("box") ? 1 : 0);
        if (!boxes.isEmpty()) {
            QCOMPARE(boxes.first().first, QMessageBox::Information);
            QCOMPARE(boxes.first().second, QStringLiteral("export failed"));
        }
    }

    // The Help menu takes the program's actions, replacing what it held; a
    // window without a file chooser answers no file.
    void helpMenuAndFileChooser()
    {
        TPaneWindow w;
        QAction first(QStringLiteral("Help")), second(QStringLiteral("About"));
        w.SetHelpActions({&first});
        w.SetHelpActions({&first, &second});
        QCOMPARE(w.help->actions(), (QList<QAction *>{&first, &second}));
        QCOMPARE(w.chooseFile(3), QString());
        w.ChooseFile = [](int kind) { return QStringLiteral("/tmp/kind%1").arg(kind); };
        QCOMPARE(w.chooseFile(3), QStringLiteral("/tmp/kind3"));
    }
};

ORVIK_REGISTER_TEST(TestOperatorDisplay)
#include "tst_operatordisplay.moc"
