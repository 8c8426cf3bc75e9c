#pragma once
// The parts of a composite report as its PDF's text shows them: each page's heading, in the order the
// report strings the pages together.

#include <QString>

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>

namespace qvnw::test {

// Fails the running test for every heading the text lacks or shows before the one listed ahead of it.
inline void expectPartsInOrder(const QString& text, std::initializer_list<const char*> headings) {
    qsizetype at = 0;
    for (const char* heading : headings) {
        const qsizetype found = text.indexOf(QLatin1String(heading), at);
        EXPECT_GE(found, at) << heading << " missing or out of order";
        at = std::max(at, found);
    }
}

// Every part of a definition that includes them all (without the engine's template).
inline void expectEveryPart(const QString& text) {
    expectPartsInOrder(text, {"Condition Report", "Cyl #", "User comments", "Engine Balance", "Data Analysis",
                              "Pressure curves"});
}

} // namespace qvnw::test
