#pragma once
// The calculation's error-log rows into ErrLog.DB through Corvel, its beeps through the dialog seam.

#include "app/calculation/CalculateCore.h"
#include "common/CorvelInterface.h"
#include "platform/ui/Dialogs.h"

namespace qvnw {

class CorvelErrorSink : public calc::ErrorSink {
public:
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& name = QString(), const QString& value = QString()) override {
        corvel::logError(unit, routine, message, criticality, name, value);
    }
    void beep() override { platform::ui::Beep(); }
};

} // namespace qvnw
