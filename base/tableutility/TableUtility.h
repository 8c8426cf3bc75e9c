#pragma once
// Table repair with its status window: RebuildTable for every deliverable that opens tables, and the
// window TFRM_TableUtility that shows the table's properties, the engine's progress and the result.
// The work itself (DoRebuild) drives a TableUtilityView, so it runs the same with or without the window.

#include "base/errorlog/ErrorSink.h"
#include "base/tableutility/TBDEUtil.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TFRM_TableUtility;
}
class QLabel;
class QLineEdit;
class QProgressBar;

namespace ventrix::tableutility {

class TFRM_TableUtility;

// What the work reports to the status window.
class TableUtilityView {
public:
    virtual ~TableUtilityView() = default;
    // Every value label "0", the message empty, every bar at 0.
    virtual void ClearDisplay() = 0;
    // The file name, and the properties when they could be read.
    virtual void ShowTableInfo(const QString& fileName, const TableProps* props) = 0;
    virtual void setProgress(Phase phase, int percent) = 0;
    virtual void setMessage(const QString& text) = 0;
};

// Feeds the view's bars from the engine's progress for its lifetime.
class ProgressScope {
public:
    ProgressScope(TBDEUtil& util, TableUtilityView& view);
    ~ProgressScope() { util_.UnregisterProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    TBDEUtil& util_;
};

inline constexpr char kRebuildSuccessful[] = "Rebuild was successful.";
inline constexpr char kRebuildNotSuccessful[] = "Rebuild was not successful.";

// The status window of one verification or rebuild for its lifetime: created with its caption, cleared and
// filled with the table's information, shown unless hidden. Where no window can be made (no widget
// application, not the user-interface thread) the work reports to nothing instead.
class StatusWindow {
public:
    StatusWindow(const QString& caption, const QString& fileName, TBDEUtil& util, bool hidden);
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;
    TableUtilityView& view();
    // The window, or nullptr where none could be made.
    TFRM_TableUtility* form() const { return form_.get(); }

private:
    std::unique_ptr<TFRM_TableUtility> form_;
    std::unique_ptr<TableUtilityView> none_;
};

// Verifies the table, then rebuilds it, showing progress and the result in view. A verification that
// cannot run raises (after the progress is unregistered). A rebuild that fails, moves or loses rows writes
// an error-log row of criticality 0 naming the side tables and the backup. True when the rebuild succeeded.
bool DoRebuild(TBDEUtil& util, const QString& fileName, TableUtilityView& view);
// What the last rebuild of the file in this process did; empty when none ran.
std::optional<RebuildOutcome> lastRebuildOutcome(const QString& fileName);
// The message for a table that stays closed although it was rebuilt: the table, the reason, what its last
// rebuild kept (or why it failed) and where the old file is kept.
QString notOpenedMessage(const QString& fileName, const QString& reason);

// How long the result of a rebuild stays readable before the work goes on.
inline constexpr int kRebuildPauseMs = 5000;

// The whole rebuild: status window (shown unless hidden), DoRebuild, then the pause of 5000 ms so the user
// can read the result (none when the program is asked to end), and the window goes. Raises as DoRebuild does
// (the window freed first).
bool RebuildTable(const QString& fileName, bool hidden);

// Where rows that a rebuild moves aside are kept; default $TEMP/QVN/ (created when needed).
void setSideTableFolder(const QString& folder);
QString sideTableFolder();

// Where rebuilds report rows they moved or lost and rebuilds that failed: the deliverable that links Corvel
// installs its error log at start-up (the sink is not owned and must outlive its use); none installed:
// stderr.
void setErrorSink(ventrix::errorlog::ErrorSink* sink);
// What rows a rebuild could not read leave behind in the other tables (data sets without their cylinder
// rows), as text to append to the row that tells the loss; empty when nothing. The program that knows the
// tables installs it; without one the row tells the loss alone.
using LossNote = std::function<QString(const QString& fileName)>;
void setLossNote(LossNote note);
// One row to the installed sink, else to stderr; never throws.
void writeRebuildError(const QString& unit, const QString& routine, const QString& message, int criticality);

// The status window of a verification or rebuild.
class TFRM_TableUtility : public QDialog, public ventrix::tableutility::TableUtilityView {
    Q_OBJECT
public:
    explicit TFRM_TableUtility(QWidget* parent = nullptr);
    ~TFRM_TableUtility() override;

    void ClearDisplay() override;
    void ShowTableInfo(const QString& fileName, const ventrix::tableutility::TableProps* props) override;
    void setProgress(ventrix::tableutility::Phase phase, int percent) override;
    void setMessage(const QString& text) override;

    QLineEdit* TableLocEdit() const;
    QLabel* MessageLB() const;
    QProgressBar* bar(ventrix::tableutility::Phase phase) const;
    // The ten value labels in the window's order (FieldsLB ... TabLvlLB).
    QList<QLabel*> valueLabels() const;

private:
    std::unique_ptr<Ui::TFRM_TableUtility> ui_;
};

} // namespace ventrix::tableutility
