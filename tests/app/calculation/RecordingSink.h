#pragma once
// An error sink that keeps the calculation's error-log rows and beeps, in order.

#include "app/calculation/CalculateCore.h"

#include <QStringList>

namespace qvnw::test {

class RecordingSink : public calc::ErrorSink {
public:
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& varName = QString(), const QString& varValue = QString()) override {
        events << QStringLiteral("%1|%2|%3|%4|%5|%6")
                      .arg(unit, routine, message)
                      .arg(criticality)
                      .arg(varName, varValue);
    }
    void beep() override { events << QStringLiteral("beep"); }

    QStringList events;
};

} // namespace qvnw::test
