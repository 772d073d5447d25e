#include "MultiTest.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <memory>

// Runs every registered test class, each in a process of its own: the test
// library keeps per-process state (a class that skipped in initTestCase
// would silence the classes after it), so classes must not share a process.
// "--orvik-class N" runs class N alone; further arguments go to the test library.
int main(int argc, char **argv)
{
    const auto &registry = OrvikTest::registry();
    if (argc >= 3 && qstrcmp(argv[1], "--orvik-class") == 0) {
        QApplication app(argc, argv);
        const int index = QByteArray(argv[2]).toInt();
        if (index < 0 || index >= int(registry.size()))
            return 2;
        std::unique_ptr<QObject> test(registry[index]());
        char *rest[64];
        int n = 0;
        rest[n++] = argv[0];
        for (int i = 3; i < argc && n < 63; ++i)
            rest[n++] = argv[i];
        rest[n] = nullptr;
        return QTest::qExec(test.get(), n, rest);
    }

    QStringList passOn;
    for (int i = 1; i < argc; ++i)
        passOn << QString::fromLocal8Bit(argv[i]);
    int failures = 0;
    for (size_t i = 0; i < registry.size(); ++i) {
        const int rc = QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                         QStringList{QStringLiteral("--orvik-class"), QString::number(i)} + passOn);
        if (rc != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
