#pragma once
// The one catch-all of every C entry point (Corvel's exports and every plug-in's): whatever is raised
// inside is caught, written to the shared error log through Corvel's exported WriteToErrSystemDB, and the
// entry point gives its failure value. Nothing raised inside ever reaches the caller.
//
// When writing the row fails too (or the writer itself fails inside a guard), the fault goes to stderr:
// a report is never lost and never raised.

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

namespace ventrix {

// What writes a guard's row; WriteToErrSystemDB unless a test hands in another.
using EntryErrorWriter = void (*)(const ShortString* unitName, const ShortString* functionName,
                                  const ShortString* message, const TErrVarArray* varNames,
                                  const TErrVarArray* varValues, uint8_t criticality);

// Writes one row (empty name and value arrays) for a fault caught in unit.routine; never throws. A fault
// raised while a guard's row is being written (the writer's own guard) goes to stderr instead, so the
// writer cannot call itself without end.
inline void reportEntryFailure(const char* unit, const char* routine, const QString& message,
                               uint8_t criticality,
                               EntryErrorWriter writer = &::WriteToErrSystemDB) noexcept {
    static thread_local bool reporting = false;
    if (!reporting) {
        reporting = true;
        try {
            const ShortString unitText = corvel::toShortString(QString::fromLatin1(unit));
            const ShortString routineText = corvel::toShortString(QString::fromLatin1(routine));
            const ShortString messageText = corvel::toShortString(message);
            const TErrVarArray empty{};
            writer(&unitText, &routineText, &messageText, &empty, &empty, criticality);
            reporting = false;
            return;
        } catch (...) {
            reporting = false;
        }
    }
    std::fprintf(stderr, "%s.%s: %s\n", unit, routine, message.toLocal8Bit().constData());
}

namespace detail {

// Runs work; the text of what it raised, or nothing when it ran through.
template <typename Work> std::optional<QString> catchAll(Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

struct IgnoreFailure {
    void operator()(const QString&) const noexcept {}
};

} // namespace detail

// Runs work and gives its result; on an exception writes a row (by default criticality 3: the caller
// learns of it through the result), tells onFailure the message and gives failure.
template <typename Work, typename OnFailure = detail::IgnoreFailure>
auto guarded(const char* unit, const char* routine, decltype(std::declval<Work>()()) failure, Work work,
             uint8_t criticality = corvel::errLogOnly, OnFailure onFailure = {}) noexcept {
    using Result = decltype(work());
    std::optional<Result> result;
    const std::optional<QString> fault = detail::catchAll([&] { result.emplace(work()); });
    if (!fault)
        return std::move(*result);
    reportEntryFailure(unit, routine, *fault, criticality);
    detail::catchAll([&] { onFailure(*fault); });
    return failure;
}

// The same for an entry point without a result.
template <typename Work>
void guardedVoid(const char* unit, const char* routine, Work work,
                 uint8_t criticality = corvel::errLogOnly) noexcept {
    guarded(
        unit, routine, false,
        [&] {
            work();
            return true;
        },
        criticality);
}

} // namespace ventrix
