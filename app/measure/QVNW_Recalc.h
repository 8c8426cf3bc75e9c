#pragma once
// The recalculation of an engine's data sets from their stored raw curves, the call of the filter plug-in
// that the calculation makes, the progress window and the recalculation dialog.

#include "app/calculation/QVNW_Calculate.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TFRM_RecalcInfo;
class TFRM_Recalc;
} // namespace Ui

namespace qvnw {

class TDM_QVNW;

// FilterCylinderData: loads the filter plug-in for this one call, has it filter the curve of the
// MeasData.DB row (MeasureKey, CylNo) into CylinderRAWFilter and frees it again, also when the call fails.
// Raises EDLLLoadError when the library or its entry point is missing, and platform::Exception with the
// plug-in's reason when it wrote nothing. With wantLines the row is read again and its filtered lines
// returned.
QStringList FilterCylinderData(TDM_QVNW& dm, int MeasureKey, int CylNo, bool wantLines = true);

// The calculation's filter: FilterCylinderData on the current MeasData.DB row.
CylinderFilter& pluginCylinderFilter();

// The filter plug-in loaded once for a run of calls (a recalculation), on the first call: the library stays
// mapped while this lives instead of being loaded and freed for every cylinder, and each call still gets a
// data module of its own in the plug-in. Calls fail as FilterCylinderData's do.
class FilterPluginRun : public CylinderFilter {
public:
    FilterPluginRun();
    ~FilterPluginRun() override;
    FilterPluginRun(const FilterPluginRun&) = delete;
    FilterPluginRun& operator=(const FilterPluginRun&) = delete;

    // Filters the curve of the MeasData.DB row (MeasureKey, CylNo) into its CylinderRAWFilter; with
    // wantLines the row is read again and its filtered lines returned.
    QStringList filter(TDM_QVNW& dm, int MeasureKey, int CylNo, bool wantLines);
    QStringList filteredCurve(TDM_QVNW& dm, int cylNo) override;
    calc::Curve filteredPressure(TDM_QVNW& dm, int cylNo) override;
    // Lets go of the engine files, read since the first filtered curve of the data set.
    void endDataSet();

private:
    void run(int MeasureKey, int CylNo);
    QString filteredText(TDM_QVNW& dm, int MeasureKey, int CylNo);

    struct Library;
    std::unique_ptr<Library> library_;
    struct EngineReads;
    std::unique_ptr<EngineReads> engineReads_;
};

// What the recalculation shows while it runs (TFRM_RecalcInfo unless a test hands in another).
class RecalcProgress {
public:
    virtual ~RecalcProgress() = default;
    virtual void start(int count) = 0; // more than one data set: show, bar 0..count
    virtual void step() = 0;           // one data set begins
    virtual void cylinder() = 0;       // one cylinder row begins: let waiting messages through, repaint
};
using RecalcProgressFactory = std::function<std::unique_ptr<RecalcProgress>(TDM_QVNW&)>;

struct RecalculateOptions {
    CylinderFilter* filter = nullptr; // nullptr: the filter plug-in
    RecalcProgressFactory progress;   // empty: TFRM_RecalcInfo
};

// RecalculateEngine: the cylinder calculation with its correction loop and the engine means again over
// the engine's data sets, each row's TDCOffset taken from the engine's TDCOffsets first. With Ask the user
// chooses whether the ordinary data sets are recalculated too (else only the calibration set). Returns the
// number of data sets recalculated. The tables' positions, filters and the open data set's key are put back
// on every way out, also after an error, which then passes on.
int RecalculateEngine(TDM_QVNW& dm, int EngineNo, bool Ask, const RecalculateOptions& options = {});

// The TDC adjustment's recalculation: cylinder CylNo of the open data set with the offset of its
// TDCOffsetList line (the row's stored TDCOffset stays), then the engine means. A failure passes on.
void RecalculateTDCCylinder(TDM_QVNW& dm, int CylNo, CylinderFilter* filter = nullptr);

// The progress window "Recalculating".
class TFRM_RecalcInfo : public QDialog, public RecalcProgress {
    Q_OBJECT
public:
    explicit TFRM_RecalcInfo(TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_RecalcInfo() override;

    void start(int count) override;
    void step() override;
    void cylinder() override;

private:
    void showRows();

    TDM_QVNW& dm_;
    std::unique_ptr<Ui::TFRM_RecalcInfo> ui;
};

// The recalculation dialog: the user picks an engine and recalculates its data sets; the dialog stays open.
class TFRM_Recalc : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_Recalc(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr,
                         qvnw::RecalculateOptions options = {});
    ~TFRM_Recalc() override;

    // "Recalculate": the current engine; no second recalculation can start while one runs.
    void recalculate();
    bool running() const { return running_; }

private:
    qvnw::TDM_QVNW& dm_;
    qvnw::RecalculateOptions options_;
    std::unique_ptr<Ui::TFRM_Recalc> ui;
    bool running_ = false;
};

} // namespace qvnw
