#pragma once
// The headless model of the filter set-up dialog: the entries, the data set and cylinder of the preview,
// the two charts, the validations and what OK writes. The dialog only shows it and forwards input.

#include "platform/chart/ChartModel.h"
#include "platform/db/Table.h"
#include "plugins/QVNFilter/FFTwrapper.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <memory>
#include <optional>
#include <vector>

namespace qvnfilter {

class TDM_QVNFilter;

struct SetupEntries {
    bool enabled = false;
    QString passband = QStringLiteral("300");
    QString order = QStringLiteral("20");
    QString fromDeg = QStringLiteral("-20.0");
    QString toDeg = QStringLiteral("45.0");
};

// The control that has the focus when the edit timer fires.
enum class SetupFocus { Other, UseDefaults, Passband, Order, FromDeg, ToDeg };
enum class SetupZoom { All = 0, FilterRange = 1, Ignition = 2, Tdc = 3 };

struct DataSetRow {
    int measureKey = 0;
    QDate date;
    QTime time;
    double meanRpm = 0;
    QString cylinders;
};

class FilterSetupModel {
public:
    static constexpr int kEditDelayMs = 750;

    // DoSetup's steps 1-4 (without showing): the engine is the current row of dm.TBL_Engines.
    explicit FilterSetupModel(TDM_QVNFilter& dm);
    ~FilterSetupModel();

    QString engineName() const { return engineName_; }
    bool hasData() const { return measureKey_.has_value(); }
    std::optional<int> measureKey() const { return measureKey_; }
    int firstCylinder() const { return firstCyl_; }
    int lastCylinder() const { return lastCyl_; }
    int cylinder() const { return cylinder_; }
    const std::vector<DataSetRow>& dataSets() const { return dataSets_; }
    const TFFTDatablock& testBlock() const { return *block_; }
    const FilterPosition& position() const { return position_; }
    // 0 all, 1 filter range, 2 ignition or TDC.
    int zoomMode() const;

    SetupEntries entries;
    platform::chart::Chart timeChart;
    platform::chart::Chart freqChart;
    // False when no curve could be previewed (the charts are then hidden).
    bool previewShown() const { return previewShown_; }

    // Test data page: a row chosen in the grid; the cylinder is kept when it lies in the new range.
    void selectDataSet(int measureKey);
    // The cylinder edit: corrected into the data set's range; the curves are reloaded.
    int setCylinder(int cylinder);
    // The page changed; back on "Settings" the curves are reloaded. True when OK, Cancel and
    // "Use Defaults" are enabled.
    bool pageChanged(bool testDataPage);

    // An entry changed: true when the edit timer must (re)start.
    bool entryChanged(bool dialogVisible) const { return dialogVisible && !busy_; }
    // The edit timer fired with the focus on focus: the validations, the preview and the redraws.
    void editTimerFired(SetupFocus focus);
    void orderSpinnerClicked();
    // Resets the entries; the caller starts the edit timer with the focus on "Use Defaults".
    void useDefaults();
    void zoom(SetupZoom zoom);

    // OK: the three validations; false (after "QVNFilter_setup: invalid filter range") when the range
    // cannot be made valid, and nothing is written. Else every engine of the type gets the settings.
    bool accept();

private:
    void findFirstDataset();
    void readDataSets();
    void updateCurvesFromDataset();
    // Forward transform, response, inverse transform, window; the filtered spectrum drawn when asked.
    void generateFilteredData(bool drawFilteredSpectrum);
    void drawRawCurve();
    void drawSpectrum(const char* name);
    void drawResponse();
    void drawFilteredCurve();
    void validateRange();
    void validateOrderAndPassband();
    void zoomSamples(qint64 from, qint64 to, double axisFrom, double axisTo, SetupZoom mode);
    double passbandLimit() const;
    double wrapAngle(double angle) const;

    TDM_QVNFilter& dm_;
    QString engineName_;
    QString engineType_;
    int engineNo_ = 0;
    std::optional<int> measureKey_;
    int firstCyl_ = 1, lastCyl_ = 1, cylinder_ = 1;
    std::vector<DataSetRow> dataSets_;
    std::unique_ptr<TFFTDatablock> block_;
    FilterPosition position_;
    bool curveLoaded_ = false;
    bool previewShown_ = false;
    bool busy_ = false;
    SetupZoom zoom_ = SetupZoom::All;
    double x0_ = 0, x1_ = 0;
};

// Writes the settings into one Engines.DB row (WriteToEngineTypeTable); a failure shows
// "QVNFilter_Setup: WriteToEngineTypeTable " and the reason, and leaves the row unposted.
void WriteToEngineTypeTable(platform::db::Table& engines, const SetupEntries& entries);

} // namespace qvnfilter
