#pragma once
// The internal-data view without widgets: for one cylinder row of the open data set, line by line, the array
// index, the crank angle and piston position the calculation computes, the stored raw cylinder and fuel
// samples, the converted (and, where the calculation smooths, smoothed) pressures and the stored filtered
// curve. The stored columns follow MeasData.DB's current row, as bound controls do; the computed ones come
// from the calculation's own routines, never from a copy of them.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace qvnw {

class TDM_QVNW;
class CylinderFilter;

// The seven columns, left to right.
enum class InternalDataColumn {
    Index,
    CrankAngle,
    PistonPos,
    CylinderRaw,
    FuelRaw,
    ConvertedPressure,
    CylinderFilter,
};
inline constexpr int kInternalDataColumnCount = 7;

class InternalDataModel {
public:
    // filter: the filter plug-in's call, made when the engine filters. Not owned.
    InternalDataModel(TDM_QVNW& dm, CylinderFilter& filter);

    // Initial: the index column from the current row's raw curve and the cylinder list from a walk over
    // MeasData.DB, which leaves the last row current. Selected: the open set's row of that CylinderNo becomes
    // current and the computed columns are filled for it; without one they stay empty. The hourglass shows
    // meanwhile. A failure (a missing filter plug-in, a row that is gone) passes to the caller with the
    // computed columns empty.
    void ShowCylinderData(bool Initial, std::optional<int> SelectedCylinder);

    // One item per MeasData.DB row of the open data set: its CylinderNo.
    const QStringList& cylinders() const { return cylinders_; }
    // The bound labels "Measure key:" and "Cylinder No.:" of the current row.
    const QString& measureKeyText() const { return measureKey_; }
    const QString& cylinderNoText() const { return cylinderNo_; }

    const QStringList& column(InternalDataColumn c) const { return columns_[static_cast<size_t>(c)]; }
    // Lines of the longest column.
    int lineCount() const;

    static const std::array<QString, kInternalDataColumnCount>& headings();
    static QString helpText();

private:
    void clearComputed();
    void fillComputed(int cylinderNo);
    void readBoundColumns();
    QStringList& columnRef(InternalDataColumn c) { return columns_[static_cast<size_t>(c)]; }

    TDM_QVNW& dm_;
    CylinderFilter& filter_;
    QStringList cylinders_;
    QString measureKey_;
    QString cylinderNo_;
    std::array<QStringList, kInternalDataColumnCount> columns_;
};

} // namespace qvnw
