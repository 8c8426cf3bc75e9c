/*
 * Holds the state of a run's status window. Each mutator updates its fields and then calls
 * changed(), so onChange fires even when a value is set to what it already was.
 */
#include "plugins/dataloggerkit/DataloggerStatus.h"

namespace ventrix::dataloggerkit {

void StatusLog::start(const QString& engineName, bool fuel) {
    engineName_ = engineName;
    cylDisplayID_ = QStringLiteral("  ");
    fuel_ = fuel;
    statusText_.clear();
    log_.clear();
    inFront_ = true;
    detailed_ = false;
    changed();
}

void StatusLog::ShowStatus(const QString& Caption, const QString& Line) {
    if (!Caption.isEmpty())
        statusText_ = Caption;
    if (!Line.isEmpty()) {
        // Checked before the append: a log of 101 lines drops one and gains one, so it stays at
        // 101.
        if (log_.size() > kStatusLogLimit)
            log_.removeFirst();
        log_ << Line;
    }
    changed();
}

void StatusLog::setCylDisplayID(const QString& id) {
    cylDisplayID_ = id;
    changed();
}

void StatusLog::setInFront(bool front) {
    inFront_ = front;
    changed();
}

void StatusLog::setDetailed(bool detailed) {
    detailed_ = detailed;
    changed();
}

} // namespace ventrix::dataloggerkit
