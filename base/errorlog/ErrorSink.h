#pragma once
// Where error-log rows go. The units below Corvel (the table utility) and the calculation report through
// this interface; the deliverable that links Corvel installs the writer into ErrLog.DB, and tests install
// one that records.

#include <QString>
#include <cstdint>

namespace ventrix::errorlog {

// The criticality of an error-log row: what the user gets besides the row.
enum ErrCritical : uint8_t {
    errBeep = 0,      // a beep
    errSimpleBox = 1, // the simple error box, modal
    errSensorBox = 2, // the sensor/system error box that can set the row's variables off-line
    errLogOnly = 3,   // nothing; any value above 3 behaves the same
};

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    // One row; name and value are the first entries of the row's variable lists (the rest empty).
    virtual void logError(const QString& unit, const QString& routine, const QString& message,
                          uint8_t criticality, const QString& name = QString(),
                          const QString& value = QString()) = 0;
};

} // namespace ventrix::errorlog
