#pragma once
// TFRM_ReportWizard without its widgets: one Reports.DB definition edited tab by tab, which tabs and
// controls are open, the buttons under the tabs, and the estimate of the report's pages. The definition is
// kept here until Finish, which alone writes it: a wizard that ends any other way (Cancel, its close box,
// Esc) leaves Reports.DB as it was.

#include "app/reports/ReportDefinitionFields.h"

#include <QString>

namespace qvnw {

// The tabs in their order.
enum class WizardTab {
    Welcome,
    GeneralInfo,
    IncludedParts,
    Balance,
    BalanceLayout,
    Curves,
    CurvesLayout,
    Finish
};
inline constexpr int kWizardTabCount = 8;

// The wizard's check boxes: the definition's flags.
enum class WizardCheck {
    SystemReport,
    IncludeTable,
    IncludeBalance,
    IncludeAnalysis,
    IncludeComments,
    IncludeCurves,
    IncludeTableDynamic,
    BalancePmiRel, // the balance kinds 1 to 9 in their order
    BalancePmaxRel,
    BalancePcompRel,
    BalancePexpRel,
    BalanceIgnRel,
    BalancePmiAbs,
    BalancePmaxAbs,
    BalancePrise,
    BalancePmaxAngle,
    CurvesPV,
    CurvesPA,
    CurvesLS,
};

// The wizard's radio groups and the values they store.
enum class WizardChoice {
    BalanceColumns,     // 1, 2, 3
    CurvesColumns,      // 1, 2, 3
    CurvesDiagramStyle, // 0 all cylinders in one diagram, 1 one diagram for each cylinder
    CurvesPAStyle,      // 0 cylinder, 1 fuel, 2 both apart, 3 both in one diagram
};

// The estimate for an engine of six cylinders, summed in single precision: half a page each for the table
// and the analysis, a quarter for the comments, then the rows of balance and curve diagrams over their
// columns.
float pageEstimateSum(const ReportOptions& parts);
// Whole pages, a part of a page counting as one, followed by a blank: 4.25 gives "5 ".
QString pageEstimateText(float sum);
// The line a layout tab shows under the choice of 1, 2 or 3 columns.
QString columnsExplanation(int columns);

class ReportWizardModel {
public:
    // New: a definition of its own, appended at Finish. Edit: the row the cursor stands on, written back at
    // Finish. View: that row shown; nothing can be changed and Finish stores nothing.
    enum class Mode { New, Edit, View };

    // secondGeneration: the vessel's datalogger can print an engine's template; extendedMenus: the
    // extended menus are shown, which alone lets a definition become a system report. New tells of every
    // field of Reports.DB whose kind has no default here.
    ReportWizardModel(platform::db::Table& reports, Mode mode, bool secondGeneration, bool extendedMenus);

    Mode mode() const { return mode_; }
    bool readOnly() const { return mode_ == Mode::View; }
    const ReportDefinitionValues& values() const { return values_; }

    // ---- tabs and buttons ----
    WizardTab currentTab() const { return tab_; }
    bool tabEnabled(WizardTab tab) const;
    // To the next or the previous enabled tab.
    void next();
    void back();
    bool backEnabled() const;
    // Next gives way to Finish on the last tab.
    bool nextVisible() const { return tab_ != WizardTab::Finish; }
    bool finishVisible() const { return !nextVisible(); }
    // On "General info" a definition needs a name before it can go on.
    bool nextEnabled() const;
    // "General info" with no name yet: the name field takes the focus.
    bool nameWantsFocus() const { return tab_ == WizardTab::GeneralInfo && !hasName(); }

    // ---- the controls ----
    QString name() const { return values_.parts.name; }
    void setName(const QString& name);
    QString description() const { return values_.description; }
    void setDescription(const QString& text);
    bool textEditable() const { return !readOnly(); }

    bool checked(WizardCheck check) const;
    bool checkEnabled(WizardCheck check) const;
    void setChecked(WizardCheck check, bool on);

    int choice(WizardChoice group) const;
    bool choiceEnabled(WizardChoice group) const;
    void choose(WizardChoice group, int value);

    // "Finish": the estimate, as the Finish tab shows it.
    QString estimateText() const { return pageEstimateText(pageEstimateSum(values_.parts)); }

    // Writes the definition (New appends it, Edit changes its row; View writes nothing). False, after a
    // message that says why, when the table refused it; the wizard then stays open.
    bool finish();
    // Help shows the system's note that there is no help yet.
    static void help();

    // The most characters a name may have (the field's size).
    static constexpr int kNameMax = 40;

private:
    bool hasName() const { return !values_.parts.name.trimmed().isEmpty(); }
    bool* flag(WizardCheck check);
    const bool* flag(WizardCheck check) const;
    int* number(WizardChoice group);
    const int* number(WizardChoice group) const;
    void shown();
    void write();

    platform::db::Table& reports_;
    Mode mode_;
    bool secondGeneration_;
    bool extendedMenus_;
    platform::db::Bookmark row_;
    ReportDefinitionValues values_;
    WizardTab tab_ = WizardTab::Welcome;
};

} // namespace qvnw
