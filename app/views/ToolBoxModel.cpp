/*
 * Widget-free state and settings for the tool window. It reads and writes the docking side in the
 * registry, builds the reference-curve hint text and decides which TDC cylinder buttons are
 * enabled. Its main part is CylinderChooser. setItems loads the cylinder and fuel checks, and
 * clickCyl, clickFuel, all and manoeuvre change those checks and flags. Each of them except a
 * Reset move then calls apply, which works out the visible curves and the enabled state of the
 * All, engine-mean and reference controls from the checks. apply reuses the referenceRows value
 * passed to it last.
 */
#include "app/views/ToolBoxModel.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/os/Registry.h"
#include "platform/rtl/DateTimeText.h"

#include <algorithm>

namespace qvnw {

namespace {
const QString kDockValue = QStringLiteral("ToolBoxDocked");
} // namespace

ToolBoxDock dockingFromSetting(std::optional<int> stored) {
    // No stored value gives the default, Left, without any message.
    if (!stored)
        return ToolBoxDock::Left;
    // Only 0, 1 and 2 map to a ToolBoxDock; any other number is shown in an error box and replaced
    // by Left.
    if (*stored >= 0 && *stored <= 2)
        return static_cast<ToolBoxDock>(*stored);
    corvel::logError(QStringLiteral("QVNW_ToolBox"), QStringLiteral("ReadToolBoxDocking"),
                     QStringLiteral("Invalid ToolBox option read from Registry. Value = %1").arg(*stored),
                     corvel::errSimpleBox);
    return ToolBoxDock::Left;
}

ToolBoxDock ReadToolBoxDocking() {
    std::optional<int> stored;
    // Registry errors are only logged, and the result falls back to the default.
    try {
        const platform::os::Registry registry;
        if (registry.valueExists(kDockValue))
            stored = registry.readInteger(kDockValue);
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_ToolBox"), QStringLiteral("ReadToolBoxDocking"),
                         QString::fromUtf8(e.what()), corvel::errLogOnly);
    }
    return dockingFromSetting(stored);
}

void SaveToolBoxDocking(ToolBoxDock dock) {
    try {
        platform::os::Registry registry;
        // A failed write is only logged, so the next read gets the old value or the default.
        registry.writeInteger(kDockValue, static_cast<int>(dock));
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_ToolBox"), QStringLiteral("SaveToolBoxDocking"),
                         QString::fromUtf8(e.what()), corvel::errLogOnly);
    }
}

void CylinderChooser::setItems(const QList<bool>& cylinders, const QList<bool>& fuelItems, bool visible) {
    cylChecked = cylinders;
    fuelChecked = fuelItems;
    fuelVisible = visible;
}

void CylinderChooser::apply(bool referenceRows) {
    referenceRows_ = referenceRows;
    cylVisible.clear();
    fuelSeriesVisible.clear();
    int shown = 0;
    for (bool checked : cylChecked) {
        // A cylinder curve is visible only when it is checked and the cylinder box is on.
        cylVisible << (checked && cyl);
        shown += cylVisible.last();
    }
    for (bool checked : fuelChecked) {
        // Without the "Fuel" box the fuel curves stay as they are.
        fuelSeriesVisible << (fuelVisible ? checked && fuel : checked);
        shown += fuelSeriesVisible.last();
    }
    // All stays enabled while at least one curve is hidden: 3 cylinder and 3 fuel items with 5
    // shown leave it on, and all 6 shown turn it off.
    allEnabled = shown != cylChecked.size() + fuelChecked.size();
    // An engine mean needs more than one cylinder, and it is switched off when it loses that.
    engineMeanEnabled = cylChecked.size() > 1;
    if (!engineMeanEnabled)
        engineMean = false;
    referenceEnabled = referenceRows;
    if (!referenceEnabled)
        reference = false;
}

void CylinderChooser::clickCyl(bool checked) {
    cyl = checked;
    if (checked) {
        cylListEnabled = true;
        // With lists of equal length the cylinder checks take the fuel checks, and if none is
        // checked the first one is, so switching cylinders on always shows at least one curve.
        if (cylChecked.size() == fuelChecked.size())
            cylChecked = fuelChecked;
        if (!cylChecked.isEmpty() && !cylChecked.contains(true))
            cylChecked[0] = true;
        fuelEnabled = true;
    } else {
        cylListEnabled = false;
        std::fill(cylChecked.begin(), cylChecked.end(), false);
        fuelEnabled = false;
    }
    apply(referenceRows_);
    // Set after apply, so it follows fuelVisible whatever the branch above set.
    cylEnabled = fuelVisible;
}

void CylinderChooser::clickFuel(bool checked) {
    fuel = checked;
    if (checked) {
        fuelListEnabled = true;
        if (cylChecked.size() == fuelChecked.size())
            fuelChecked = cylChecked;
        cylEnabled = true;
    } else {
        fuelListEnabled = false;
        std::fill(fuelChecked.begin(), fuelChecked.end(), false);
        cylEnabled = false;
    }
    apply(referenceRows_);
}

void CylinderChooser::all() {
    std::fill(cylChecked.begin(), cylChecked.end(), true);
    std::fill(fuelChecked.begin(), fuelChecked.end(), true);
    clickCyl(true);
    clickFuel(true);
    // Index -1 means no single cylinder is stepped to, so Previous and Next are off and First and
    // Last start a new stepping.
    index = -1;
    previousEnabled = nextEnabled = false;
    firstEnabled = lastEnabled = true;
    apply(referenceRows_);
    allEnabled = false;
}

void CylinderChooser::manoeuvre(Move move) {
    const int n = int(cylChecked.size());
    // Stepping shows one cylinder at a time: every check is cleared and only the index row is set
    // in both lists.
    std::fill(cylChecked.begin(), cylChecked.end(), false);
    std::fill(fuelChecked.begin(), fuelChecked.end(), false);
    switch (move) {
    case Move::First:
    case Move::Reset:
        index = 0;
        break;
    case Move::Previous:
        // Bounded steps: with 6 cylinders, Next at index 5 stays 5, and Previous at 0 or at -1
        // stays put.
        if (index > 0)
            --index;
        break;
    case Move::Next:
        if (index < n - 1)
            ++index;
        break;
    case Move::Last:
        index = n - 1;
        break;
    }
    if (index >= 0 && index < cylChecked.size())
        cylChecked[index] = true;
    if (index >= 0 && index < fuelChecked.size())
        fuelChecked[index] = true;
    // Index 0 turns First and Previous off, and index n-1 turns Last and Next off; with 6
    // cylinders at index 2 all four are on.
    firstEnabled = previousEnabled = index != 0;
    lastEnabled = index != n - 1;
    nextEnabled = index + 1 != n;
    // Reset sets the checks but skips apply, so the visible lists keep their old values until the
    // next apply.
    if (move != Move::Reset)
        apply(referenceRows_);
}

QString refCurveHint(const std::optional<ReferenceRow>& row) {
    if (!row)
        return QStringLiteral("Reference curve (none selected)");
    // A blank date or time field shows as nothing, as its grid column does.
    const QString date = row->date.isValid()
                             ? platform::rtl::FormatDateTime(QStringLiteral("dd mmm yyyy"), row->date)
                             : QString();
    const QString time =
        row->time.isValid() ? platform::rtl::FormatDateTime(QStringLiteral("hh:nn"), row->time) : QString();
    return QStringLiteral("Reference curve (%1 - %2 - %3)").arg(row->engineName, date, time);
}

TDCCylinderButtons tdcCylinderButtons(int measRows, int currentCylinder, int noOfCylinders) {
    // A single measurement row gives a value-initialised result, whatever the current cylinder.
    if (measRows == 1)
        return {};
    const bool notFirst = currentCylinder != 1;
    const bool notLast = currentCylinder != noOfCylinders;
    // The first two flags follow notFirst and the last two follow notLast; cylinder 1 of 6 gives
    // false, false, true, true.
    return {notFirst, notFirst, notLast, notLast};
}

} // namespace qvnw
