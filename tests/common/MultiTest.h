#pragma once
// Lets one test program of a subsystem hold several test classes, each in a
// file of its own: a file registers its class with ORVIK_REGISTER_TEST and
// MultiTestMain.cpp runs them all.
#include <QObject>
#include <functional>
#include <vector>

namespace OrvikTest {
using Factory = std::function<QObject *()>;
inline std::vector<Factory> &registry()
{
    static std::vector<Factory> factories;
    return factories;
}
struct Registrar {
    explicit Registrar(Factory f) { registry().push_back(std::move(f)); }
};
} // namespace OrvikTest

#define ORVIK_REGISTER_TEST(Class) \
    static OrvikTest::Registrar orvikRegistrar##Class([] { return static_cast<QObject *>(new Class); });
