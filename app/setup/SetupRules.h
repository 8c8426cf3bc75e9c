#pragma once
// The rules of system set-up that need no window: the defaults of General.DB, the plug-in lists of the
// program folder, the datalogger chains offered, the firing-order list and the old-system TDC offset.

#include "base/contracts/DataloggerContract.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::db {
class Table;
}

namespace qvnw::setup {

// The first unit each of the four unit lists offers: pressure, crank angle, power, rotational speed.
struct FirstUnits {
    QString pressure, angle, power, rotSpeed;
};

// A new row (or one without UnitPressure) gets every default; then a row whose GeneralMaxRetries is 0 gets
// the defaults of the fields a later version added. Returns whether anything was posted.
bool applyGeneralDefaults(platform::db::Table& general, const FirstUnits& units);

// The plug-ins of folder whose names start with prefix ("QVNDLog_", "QVNShaft_"), as the tables name
// them: the platform's suffix shown as ".dll", in the order the file system lists them.
QStringList pluginNames(const QString& folder, const QString& prefix);
// A stored plug-in name that may be loaded: a bare file name, nothing else.
bool isBarePluginName(const QString& name);

// The chain names up to the first whose name has fewer than two characters, ten at most.
QStringList chainNames(const TDataloggerChainArray& chains);

// The cylinders' crank numbers in firing order while an engine-type row is current.
class FiringList {
public:
    static constexpr int kMaxCylinders = 25;
    static constexpr int kStoredLength = 40;

    // "-" and line breaks both separate numbers; empty and non-numeric tokens are skipped.
    static FiringList parse(const QString& stored);

    const QList<int>& cylinders() const { return cylinders_; }
    int count() const { return int(cylinders_.size()); }

    // The stored form: the numbers joined by "-", which every reader accepts.
    QString stored() const;
    // Why stored() cannot go into FiringOrder; none when it fits.
    std::optional<QString> storeError() const;

    // Fewer: every number above n goes; more: the missing numbers are appended in ascending order.
    void setCount(int n);
    // The left button: moves the cylinder at index one place earlier when it stands third or later.
    bool moveEarlier(int index);
    // The right button: one place later unless it is the last.
    bool moveLater(int index);

private:
    QList<int> cylinders_;
};

// The cylinder-count spinner: the count after one press; unchanged at 1 (down) and 25 (up).
int steppedCylinderCount(int count, bool up);

// Cylinder 1's TDC offset from an old-system offset entry on a type of the stroke: Stroke x 90 - u / 2
// with two decimals. Raises EConvertError when the entry is not an integer.
QString oldSystemCylinder1Offset(const QString& entry, int stroke);

// The lines of a TDCOffsets text (CR LF, LF or CR between them); none for an empty text.
QStringList offsetLines(const QString& offsets);
// Why hand-edited TDC offsets cannot be kept: a line that is not a number with "." as decimal separator.
// None when every line reads.
std::optional<QString> offsetLinesError(const QString& offsets);

} // namespace qvnw::setup
