#pragma once
// QVNW_Measure: the measurement sequence. MeasureCylData drives the datalogger plug-in through one run,
// appends the rows it fills, brackets a run over several cylinders with the shaft-power plug-in,
// calculates every cylinder right after it was measured, asks for manual inputs, computes the engine means,
// prunes old data sets and loads the comment template. The sequence knows no widgets: the measurement
// dialog (QVNW_MeasureSelect.h) and the main window only present it.

#include "platform/rtl/Exception.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace ventrix {
class DataloggerEntryPoints;
}

namespace qvnw {

class TDM_QVNW;
class CylinderFilter;

// A plug-in library (the shaft-power input, the filter) could not be loaded.
class EDLLLoadError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

class QVNW_Measure {
public:
    // Loads the comment template file into the main window's comments editor.
    using CommentTemplateLoader = std::function<void(const QString& file)>;
    // Shows Corvel's manual-input screen on the start tab.
    using ManualInputScreen = std::function<void(const QString& startTab)>;
    // The calculation of one cylinder with its correction loop (beforePass runs before each pass), and of
    // the engine means; by default QVNW_Calculate's.
    struct Calculation {
        std::function<void(int CylNo, bool WithFuel, uint8_t OffsetSource,
                           const std::function<void()>& beforePass)>
            cylinder;
        std::function<void()> means;
    };

    // datalogger is the binding the run calls (by default the process's, QVNW_DataloggerInterface.h).
    explicit QVNW_Measure(TDM_QVNW& dm, ventrix::DataloggerEntryPoints* datalogger = nullptr,
                          CylinderFilter* filter = nullptr);

    // Measures crank cylinders First to Last (First = Last: that one cylinder) of the engine Engines.DB and
    // EngineTypes.DB stand on, stores and calculates the data set. True when it was measured and stored;
    // then the data set is open (OpenMeasureKey, both data tables filtered on it). A failed run leaves no
    // trace of its data set. An error no step handles (the shaft-power plug-in cannot be loaded, a
    // database error outside the steps) passes to the caller after the run was finished and cleaned up.
    bool MeasureCylData(int First, int Last, bool TDCMode, bool WithFuel);

    // Asks for the manual inputs of the engine on Corvel's system screen and stores them into every
    // MeasData.DB row TBL_Measure shows. True when there is nothing to ask or every value was stored.
    bool ManualInputs(const QString& EngineName);

    void setCommentTemplateLoader(CommentTemplateLoader loader) { commentLoader_ = std::move(loader); }
    void setManualInputScreen(ManualInputScreen screen) { manualScreen_ = std::move(screen); }
    // Replaces the calculation (benchmarks measure the sequence without it).
    void setCalculation(Calculation calculation) { calculation_ = std::move(calculation); }
    // The key of the data set the last run stored (0 after a failure).
    int32_t lastKey() const { return lastKey_; }

    // The key a new data set gets: ordinary sets the first key above the highest MeanData.DB key (at
    // least 1) that no row of MeanData.DB or MeasData.DB uses; calibration sets the first of -1, -2, ...
    // that is free in both. Read from the files, whatever filter the tables hold.
    int32_t NewMeasureKey(bool TDCMode);

    // Deletes the engine's oldest data sets, reference sets excepted, until it keeps NoOfDatasets besides
    // its reference sets (0 keeps all). Sets of runs that never finished (QVNW_UnfinishedRuns.h) are
    // neither counted nor deleted. The primary index comes back afterwards.
    void PruneDataSets(int engineNo, int NoOfDatasets);

private:
    struct Run;
    void prepareNewDataSet(Run& run);
    void measureCylinders(Run& run);
    void finalize(Run& run);
    void keepPossibleShaftValues(Run& run);
    void finish(Run& run);
    // Takes the run out of MeasureRuns.DB: its data set is complete or gone.
    void unmark(Run& run);
    void fail(Run& run, const QString& message, uint8_t criticality = 0);
    void status(const QString& caption, const QString& message);
    void deleteDataSet(int32_t key);
    void replaceCalibrationSet(int32_t oldKey, int32_t newKey);
    void openDataSet(int32_t key);

    TDM_QVNW& dm_;
    ventrix::DataloggerEntryPoints* datalogger_;
    CylinderFilter* filter_;
    CommentTemplateLoader commentLoader_;
    ManualInputScreen manualScreen_;
    Calculation calculation_;
    int32_t lastKey_ = 0;
    // The key the running run marked unfinished (0 between runs).
    int32_t runningKey_ = 0;
};

// The display text of the measured cylinders: the one cylinder's identifier, else "first..last".
QString measuredCylindersText(TDM_QVNW& dm, int First, int Last);

} // namespace qvnw
