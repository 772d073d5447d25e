#include "MultiTest.h"

#include <QApplication>
#include <QTest>
#include <memory>

// Qt 6.4's test library keeps the skip state of a test class whose
// initTestCase skipped, and every later class of the process then runs
// nothing. Its (exported) setter clears that state between classes.
class Q_TESTLIB_EXPORT QTestResult {
public:
    static void setSkipCurrentTest(bool value);
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto &make : OrvikTest::registry()) {
        std::unique_ptr<QObject> test(make());
        QTestResult::setSkipCurrentTest(false);
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
