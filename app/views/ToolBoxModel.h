#pragma once
// The tool window without widgets: where it docks (ToolBoxDocked in the user's settings), the chart
// page's cylinder and fuel chooser, the reference hint and the TDC page's cylinder buttons.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>

namespace qvnw {

enum class ToolBoxDock { Floating = 0, Left = 1, Right = 2 };

// The stored value as the tool window docks by it: none stored docks left; a value other than 0, 1 and 2
// writes its error-log row and docks left.
ToolBoxDock dockingFromSetting(std::optional<int> stored);
ToolBoxDock ReadToolBoxDocking();
// A settings file that cannot be written leaves the value as it was; the next start docks as before.
void SaveToolBoxDocking(ToolBoxDock dock);

// The cylinder and fuel lists of the chart page with the controls that steer them.
class CylinderChooser {
public:
    enum class Move { First, Previous, Next, Last, Reset }; // Reset: the main window's call, without apply

    // New lists, every item checked as given; the fuel controls exist only when fuelVisible.
    void setItems(const QList<bool>& cylinders, const QList<bool>& fuel, bool fuelVisible);

    void clickCyl(bool checked);
    void clickFuel(bool checked);
    void all();
    void manoeuvre(Move move);
    // Which series are visible and which controls enabled, after any change of the above.
    void apply(bool referenceRows);

    QList<bool> cylChecked, fuelChecked;
    bool cyl = true, fuel = true;               // the "Cyl" and "Fuel" check boxes
    bool cylEnabled = true, fuelEnabled = true; // the two check boxes
    bool cylListEnabled = true, fuelListEnabled = true;
    bool fuelVisible = true;
    int index = -1; // the diagram cylinder index: -1 all
    bool allEnabled = false, firstEnabled = false, previousEnabled = false, nextEnabled = false,
         lastEnabled = false;
    bool engineMeanEnabled = true, engineMean = false;
    bool referenceEnabled = true, reference = false;
    QList<bool> cylVisible, fuelSeriesVisible;

private:
    bool referenceRows_ = false;
};

// The reference data set TempRefData.DB stands on, or none (RefDataList.h reads it).
struct ReferenceRow {
    QString engineName;
    QDate date;
    QTime time;
    int32_t measureKey = 0; // its MeanData.DB row
};
QString refCurveHint(const std::optional<ReferenceRow>& row);

// First, previous, next and last of the TDC page: a set of one measured row disables all four.
struct TDCCylinderButtons {
    bool first = false, previous = false, next = false, last = false;
    bool operator==(const TDCCylinderButtons&) const = default;
};
TDCCylinderButtons tdcCylinderButtons(int measRows, int currentCylinder, int noOfCylinders);

} // namespace qvnw
