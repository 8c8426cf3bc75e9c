#pragma once
// The catch-all of the library's C entry points: nothing raised inside reaches the caller.

#include "common/CorvelConstants.h"
#include "common/CorvelMisc.h"

#include <QString>
#include <cstdio>
#include <exception>
#include <utility>

namespace corvel {

// Runs work; on an exception logs it (by default with criticality 3: the caller learns of it through the
// result) and gives failure.
template <typename Work>
auto guarded(const char* unit, const char* routine, decltype(std::declval<Work>()()) failure, Work work,
             uint8_t criticality = errLogOnly) noexcept {
    QString message;
    try {
        return work();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("An unknown error occurred.");
    }
    try {
        logLibraryError(QString::fromLatin1(unit), QString::fromLatin1(routine), message, criticality);
    } catch (...) {
        std::fprintf(stderr, "%s.%s: %s\n", unit, routine, qPrintable(message));
    }
    return failure;
}

} // namespace corvel
