/*
 * Checks that exceptionClassName names the thrown object's own class, even when it is reached
 * through a std::exception reference. The name is bare, with namespaces, enclosing classes and
 * template arguments removed.
 */
#include "platform/rtl/Errors.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <map>
#include <new>
#include <stdexcept>

namespace {

// Fault is nested in a template instance, so its full name carries a scope and template arguments
// that must be removed.
template <typename T> struct Holder {
    class Fault : public std::runtime_error {
    public:
        Fault() : std::runtime_error("fault") {}
    };
};

// A message names the exception's own class, as a user reads it: no mangling, no namespaces.
TEST(ExceptionClassName, NamesTheDynamicClassWithoutScope) {
    const platform::EConvertError convert(QStringLiteral("x"));
    const std::exception& asBase = convert;
    EXPECT_EQ(platform::exceptionClassName(asBase), QStringLiteral("EConvertError"));
    EXPECT_EQ(platform::exceptionClassName(std::bad_alloc()), QStringLiteral("bad_alloc"));
    EXPECT_EQ(platform::exceptionClassName(std::out_of_range("x")), QStringLiteral("out_of_range"));
    EXPECT_EQ(platform::exceptionClassName(Holder<std::map<int, int>>::Fault()), QStringLiteral("Fault"));
}

} // namespace
