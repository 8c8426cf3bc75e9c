#pragma once
// Rows of one text that come again and again (a device that keeps failing the same way, asked again each
// time) are counted, not written one by one: a run of them is one row that says how often it came.

#include "base/errorlog/ErrorSink.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace ventrix::errorlog {

class RepeatedRows {
public:
    RepeatedRows(ErrorSink& sink, QString unit, QString routine, uint8_t criticality)
        : sink_(sink), unit_(std::move(unit)), routine_(std::move(routine)), criticality_(criticality) {}

    // Counts message when it is the text of the run so far; another text says the run first.
    void add(const QString& message) {
        if (run_ && run_->message == message) {
            ++run_->count;
            return;
        }
        say();
        run_ = Run{message, 1};
    }

    // Writes the run so far, if any: its text, and how often when more than once.
    void say() {
        if (!run_)
            return;
        const Run r = *run_;
        run_.reset();
        sink_.logError(unit_, routine_,
                       r.count == 1
                           ? r.message
                           : r.message + QStringLiteral("\r(the same %1 times in a row)").arg(r.count),
                       criticality_);
    }

private:
    struct Run {
        QString message;
        int count = 0;
    };
    ErrorSink& sink_;
    QString unit_;
    QString routine_;
    uint8_t criticality_;
    std::optional<Run> run_;
};

} // namespace ventrix::errorlog
