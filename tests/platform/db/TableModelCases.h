#pragma once
// Table-driven tests of the model and the binders: a case has a name and what it arranges on the cursor.

#include "platform/db/Table.h"

#include <functional>
#include <ostream>
#include <string>

namespace platform::db::test {

struct ArrangedCase {
    const char* name;
    std::function<void(Table&)> arrange;
    friend void PrintTo(const ArrangedCase& c, std::ostream* os) { *os << c.name; }
};

// Names the instances of a parameterised test after their cases.
inline std::string caseName(const auto& info) {
    return info.param.name;
}

} // namespace platform::db::test
