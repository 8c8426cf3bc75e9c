/*
 * Keeps one report definition's values while the wizard edits them, together with the current tab
 * and the flags that decide what may change. In Edit mode the constructor bookmarks the table's
 * current row and reads it; in New mode the values start at their defaults. next and back step
 * over disabled tabs and call shown() on arrival. Checks and choices reach the options through
 * flag() and number(), and the setters refuse changes when read-only or disabled. finish() writes
 * through appendAndPost or editAndPost.
 */
#include "app/reports/ReportWizardModel.h"

#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cmath>

namespace qvnw {

namespace {

// For one diagram per cylinder the estimate assumes six cylinders.
constexpr int kCylindersOfTheEstimate = 6;

int tabIndex(WizardTab tab) {
    return static_cast<int>(tab);
}

// Whether the table's append gives a field of this kind a default of its own (string and memo empty,
// small integer 0, boolean False).
bool hasAppendDefault(platform::db::FieldKind kind) {
    using platform::db::FieldKind;
    // These kinds must match the cases that setAppendDefault handles.
    return kind == FieldKind::Alpha || kind == FieldKind::Memo || kind == FieldKind::FmtMemo ||
           kind == FieldKind::Short || kind == FieldKind::Logical;
}

void setAppendDefault(platform::db::Field& f) {
    using platform::db::FieldKind;
    switch (f.kind()) {
    case FieldKind::Alpha:
    case FieldKind::Memo:
    case FieldKind::FmtMemo:
        f.setAsString(QString());
        break;
    case FieldKind::Short:
        f.setAsInteger(0);
        break;
    case FieldKind::Logical:
        f.setAsBoolean(false);
        break;
    default:
        break;
    }
}

} // namespace

// Table and analysis count half a page each and comments a quarter; charts count ceil(d/c)/c.
// Example: table, 5 balance kinds in 2 columns (ceil(2.5)/2 = 1.5), and per-cylinder curves with
// PV and PA style 2 (k = 6 + 12 = 18, in 3 columns 6/3 = 2) give 4.0.
float pageEstimateSum(const ReportOptions& o) {
    // Rows of diagrams over their columns, each row a page divided by the columns.
    const auto rows = [](int diagrams, int columns) {
        const float c = float(std::clamp(columns, 1, 3));
        return std::ceil(float(diagrams) / c) / c;
    };
    float s = 0.0f;
    if (o.includeTable)
        s += 0.5f;
    if (o.includeAnalysis)
        s += 0.5f;
    if (o.includeComments)
        s += 0.25f;
    if (o.includeBalance)
        s += rows(int(std::count(o.balanceKinds.begin(), o.balanceKinds.end(), true)), o.balanceColumns);
    if (o.includeCurves) {
        const int f = o.curvesDiagramStyle == 1 ? kCylindersOfTheEstimate : 1;
        int k = 0;
        if (o.curvesPV)
            k += f;
        if (o.curvesLS)
            k += f;
        if (o.curvesPA && o.curvesPAStyle == 2)
            k += 2 * f;
        else if (o.curvesPA && (o.curvesPAStyle == 0 || o.curvesPAStyle == 1 || o.curvesPAStyle == 3))
            k += f;
        s += rows(k, o.curvesColumns);
    }
    return s;
}

QString pageEstimateText(float sum) {
    const float whole = std::trunc(sum);
    // Rounds up: 4.0 gives "4 " and 4.25 gives "5 ".
    const int pages = int(whole) + (sum > whole ? 1 : 0);
    return QString::number(pages) + u' ';
}

QString columnsExplanation(int columns) {
    switch (columns) {
    case 1:
        return QStringLiteral(
            "One column gives the most detail, but uses most paper and is slowest to print");
    case 2:
        return QStringLiteral("Two column gives less detail, uses less paper and is quicker to print");
    case 3:
        return QStringLiteral("Three columns gives the least detail, but uses least paper and is quickest to "
                              "print");
    default:
        return QString();
    }
}

ReportWizardModel::ReportWizardModel(platform::db::Table& reports, Mode mode, bool secondGeneration,
                                     bool extendedMenus)
    : reports_(reports), mode_(mode), secondGeneration_(secondGeneration), extendedMenus_(extendedMenus) {
    // In New mode each field the append cannot default is named in a message, skipping lookup and
    // missing fields.
    if (mode_ == Mode::New) {
        // A new definition starts with every field at its kind's default; a field of another kind is told.
        for (int i = 0; i < reports_.FieldCount(); ++i) {
            const platform::db::Field& f = reports_.Fields(i);
            if (!f.isLookup() && !f.isMissing() && !hasAppendDefault(f.kind()))
                platform::ui::ShowMessage(QStringLiteral("Field \"") + f.FieldName() +
                                          QStringLiteral("\" is of a type which is") +
                                          QStringLiteral(" not defined in the report append routine.") +
                                          QStringLiteral(" Default value for this field cannot be set."));
        }
        return;
    }
    // Edit on an empty table leaves row_ and the values at their defaults.
    if (!reports_.IsEmpty()) {
        row_ = reports_.GetBookmark();
        values_ = readDefinition(reports_);
    }
}

bool ReportWizardModel::tabEnabled(WizardTab tab) const {
    switch (tab) {
    case WizardTab::Balance:
    case WizardTab::BalanceLayout:
        return values_.parts.includeBalance;
    case WizardTab::Curves:
    case WizardTab::CurvesLayout:
        return values_.parts.includeCurves;
    default:
        return true;
    }
}

void ReportWizardModel::next() {
    if (!nextEnabled())
        return;
    // When no later tab is enabled, the tab stays where it is.
    for (int i = tabIndex(tab_) + 1; i < kWizardTabCount; ++i)
        if (tabEnabled(static_cast<WizardTab>(i))) {
            tab_ = static_cast<WizardTab>(i);
            shown();
            return;
        }
}

void ReportWizardModel::back() {
    for (int i = tabIndex(tab_) - 1; i >= 0; --i)
        if (tabEnabled(static_cast<WizardTab>(i))) {
            tab_ = static_cast<WizardTab>(i);
            shown();
            return;
        }
}

bool ReportWizardModel::backEnabled() const {
    return tab_ != WizardTab::Welcome;
}

// On General info, Next stays off until there is a name, unless the definition is read-only.
bool ReportWizardModel::nextEnabled() const {
    // A definition that is only looked at can be looked at whole, name or not.
    return nextVisible() && (tab_ != WizardTab::GeneralInfo || hasName() || readOnly());
}

void ReportWizardModel::shown() {
    // A layout tab with no choice stored shows, and takes, one column.
    int* columns = tab_ == WizardTab::BalanceLayout  ? &values_.parts.balanceColumns
                   : tab_ == WizardTab::CurvesLayout ? &values_.parts.curvesColumns
                                                     : nullptr;
    // For example, a stored 0 becomes 1.
    if (columns && (*columns < 1 || *columns > 3))
        *columns = 1;
}

void ReportWizardModel::setName(const QString& name) {
    if (!readOnly())
        values_.parts.name = name.left(kNameMax);
}

void ReportWizardModel::setDescription(const QString& text) {
    if (!readOnly())
        values_.description = text;
}

bool* ReportWizardModel::flag(WizardCheck check) {
    // The const overload does the lookup; removing const is valid here because values_ belongs to
    // this non-const object.
    return const_cast<bool*>(std::as_const(*this).flag(check));
}

const bool* ReportWizardModel::flag(WizardCheck check) const {
    const ReportOptions& o = values_.parts;
    using C = WizardCheck;
    switch (check) {
    case C::SystemReport:
        return &o.systemReport;
    case C::IncludeTable:
        return &o.includeTable;
    case C::IncludeBalance:
        return &o.includeBalance;
    case C::IncludeAnalysis:
        return &o.includeAnalysis;
    case C::IncludeComments:
        return &o.includeComments;
    case C::IncludeCurves:
        return &o.includeCurves;
    case C::IncludeTableDynamic:
        return &o.includeTableDynamic;
    case C::CurvesPV:
        return &o.curvesPV;
    case C::CurvesPA:
        return &o.curvesPA;
    case C::CurvesLS:
        return &o.curvesLS;
    default:
        // A balance check's index is its distance from BalancePmiRel, so BalancePmiRel maps to
        // balanceKinds[0].
        return &o.balanceKinds[std::size_t(static_cast<int>(check) - static_cast<int>(C::BalancePmiRel))];
    }
}

bool ReportWizardModel::checked(WizardCheck check) const {
    return *flag(check);
}

bool ReportWizardModel::checkEnabled(WizardCheck check) const {
    // When read-only, every check is off. System report needs the extended menus, and the dynamic
    // table needs a second-generation datalogger.
    if (readOnly())
        return false;
    if (check == WizardCheck::SystemReport)
        return extendedMenus_;
    if (check == WizardCheck::IncludeTableDynamic)
        return secondGeneration_;
    return true;
}

void ReportWizardModel::setChecked(WizardCheck check, bool on) {
    if (checkEnabled(check))
        *flag(check) = on;
}

int* ReportWizardModel::number(WizardChoice group) {
    return const_cast<int*>(std::as_const(*this).number(group));
}

const int* ReportWizardModel::number(WizardChoice group) const {
    const ReportOptions& o = values_.parts;
    switch (group) {
    case WizardChoice::BalanceColumns:
        return &o.balanceColumns;
    case WizardChoice::CurvesColumns:
        return &o.curvesColumns;
    case WizardChoice::CurvesDiagramStyle:
        return &o.curvesDiagramStyle;
    case WizardChoice::CurvesPAStyle:
        return &o.curvesPAStyle;
    }
    // Returned for a group value outside the four cases.
    return &o.balanceColumns;
}

int ReportWizardModel::choice(WizardChoice group) const {
    return *number(group);
}

bool ReportWizardModel::choiceEnabled(WizardChoice group) const {
    if (readOnly())
        return false;
    // The crank-angle styles only while pressure against crank angle is included.
    return group != WizardChoice::CurvesPAStyle || values_.parts.curvesPA;
}

void ReportWizardModel::choose(WizardChoice group, int value) {
    const bool columns = group == WizardChoice::BalanceColumns || group == WizardChoice::CurvesColumns;
    const int low = columns ? 1 : 0;
    // Columns take 1..3, the diagram style 0..1 and the PA style 0..3; a value outside its range
    // is ignored.
    const int high = columns ? 3 : group == WizardChoice::CurvesDiagramStyle ? 1 : 3;
    if (choiceEnabled(group) && value >= low && value <= high)
        *number(group) = value;
}

void ReportWizardModel::write() {
    if (mode_ == Mode::New) {
        platform::db::appendAndPost(reports_, [this] {
            // Each field is defaulted first, then the definition's fields overwrite those it sets,
            // all in one append and post.
            for (int i = 0; i < reports_.FieldCount(); ++i) {
                platform::db::Field& f = reports_.Fields(i);
                if (!f.isLookup() && !f.isMissing())
                    setAppendDefault(f);
            }
            setDefinitionFields(reports_, values_);
        });
        return;
    }
    // Returns to the row read at construction, so the edit lands on that definition even if the
    // cursor has moved.
    reports_.GotoBookmark(row_);
    platform::db::editAndPost(reports_, [this] { setDefinitionFields(reports_, values_); });
}

bool ReportWizardModel::finish() {
    if (!finishVisible())
        return false;
    // A definition that is only looked at finishes without writing.
    if (readOnly())
        return true;
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        platform::ui::MessageDlg(
            QStringLiteral("The report definition \"%1\" could not be stored:\r%2\r\rPress Finish to try "
                           "again, or Cancel to leave the report definitions as they were.")
                .arg(values_.parts.name, QString::fromUtf8(e.what())),
            platform::ui::DialogType::Error, platform::ui::Buttons::OK);
        // False after a failed write, so Finish can be pressed again, as the message says.
        return false;
    }
}

void ReportWizardModel::help() {
    platform::ui::ShowMessage(
        QStringLiteral("Help system is not yet implemented, please refer to User's Manual"));
}

} // namespace qvnw
