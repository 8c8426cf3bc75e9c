/*
 * Backs the performance-variable and load-range set-up screens with operations on the data
 * module's tables. On the variable side, rows are appended on "&Add", and the destructor re-adds
 * any default VarName that has no row. On the range side, engine names are read once at
 * construction. Each shown tab filters AnalyzeRangeSetup on that engine's number and moves
 * EngineTypes to its type, which engineTypeName, mcrText and autoFill then read. The data module
 * gets two callbacks, one giving the shown engine's name and one enabling OK; the destructor
 * clears them before switching the filter off.
 */
#include "app/trend/TrendSetup.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/RowReader.h"
#include "platform/db/TableFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/PerformanceVariableDefaults.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <cmath>

namespace qvnw {

using platform::db::Table;
using platform::db::row::text;

namespace {

// The one column name used by the lookup in restoreDefaultPerformanceVariables, by the writes and
// by nameChoices, so all of them address the same column.
const QString kVarName = QStringLiteral("VarName");

} // namespace

void addPerformanceVariable(Table& variables, const QString& name, const QString& description) {
    if (name.isEmpty())
        return;
    platform::db::appendAndPost(variables, [&] {
        variables.FieldByName(kVarName).setAsString(name);
        variables.FieldByName(QStringLiteral("Description")).setAsString(description);
    });
}

void restoreDefaultPerformanceVariables(Table& variables) {
    variables.First();
    // kDefaultPerformanceVarNames and kDefaultPerformanceDisplayedNames are read as parallel
    // arrays by the same index i, so each must hold at least kDefaultPerformanceVariableCount
    // entries.
    for (int i = 0; i < kDefaultPerformanceVariableCount; ++i) {
        const QString name = QLatin1String(kDefaultPerformanceVarNames[i]);
        // Presence is decided by VarName alone: a default whose row has an edited description,
        // displayed name or Included flag is left as it is, and only a missing name gets a new
        // row.
        if (variables.Lookup(kVarName, {name}, kVarName).isValid())
            continue;
        platform::db::appendAndPost(variables, [&] {
            variables.FieldByName(kVarName).setAsString(name);
            variables.FieldByName(QStringLiteral("Description")).setAsString(QString());
            variables.FieldByName(QStringLiteral("DisplayedName"))
                .setAsString(QLatin1String(kDefaultPerformanceDisplayedNames[i]));
            variables.FieldByName(QStringLiteral("Included")).setAsBoolean(true);
        });
    }
}

PerformanceVariablesModel::PerformanceVariablesModel(TDM_QVNW& dm) : dm_(dm) {}

PerformanceVariablesModel::~PerformanceVariablesModel() {
    // An exception leaving a destructor would call std::terminate, so a failure to restore is
    // logged and the screen still closes.
    try {
        restoreDefaultPerformanceVariables(dm_.TBL_PerformanceVariables);
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_PerformanceVariablesConfig"), QStringLiteral("FormDestroy"),
                         QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

Table& PerformanceVariablesModel::table() const {
    return dm_.TBL_PerformanceVariables;
}

QStringList PerformanceVariablesModel::nameChoices() const {
    QStringList names;
    Table& config = dm_.TBL_VarConfig;
    // The walk leaves the cursor at Eof, so its position is put back afterwards; if the bookmarked
    // row is no longer valid, the cursor stays at the end.
    const auto mark = config.GetBookmark();
    for (config.First(); !config.Eof(); config.Next())
        names << config.FieldByName(kVarName).AsString();
    if (config.BookmarkValid(mark))
        config.GotoBookmark(mark);
    return names;
}

void PerformanceVariablesModel::add(const QString& name, const QString& description) {
    addPerformanceVariable(dm_.TBL_PerformanceVariables, name, description);
}

QList<AutoRange> autoFillRanges(double mcrPower) {
    // Worked example: MCR 12345.6 becomes 12346; 50 % gives 6173, and 75 % gives 9259.5, which
    // nearbyint in the default rounding mode turns into 9260.
    const double mcr = std::nearbyint(mcrPower);
    QList<AutoRange> rows;
    for (int condition : {50, 60, 70, 75, 80, 90, 100})
        rows << AutoRange{condition, std::nearbyint(condition * mcr / 100.0)};
    return rows;
}

RangeSetupModel::RangeSetupModel(TDM_QVNW& dm) : dm_(dm) {
    Table& engines = dm_.TBL_Engines;
    const auto mark = engines.GetBookmark();
    // engines_ is fixed here; tab indexes, shown_ and the name callback all index this list, so
    // engines added later do not appear until the model is built again.
    for (engines.First(); !engines.Eof(); engines.Next())
        engines_ << engines.FieldByName(QStringLiteral("Name")).AsString();
    if (engines.BookmarkValid(mark))
        engines.GotoBookmark(mark);
    // Both lambdas capture this, so they are valid only while the model lives; the destructor
    // clears them first. The name callback returns an empty string before any tab is shown.
    dm_.setRangeSetupDialog({[this] { return shown_ < 0 ? QString() : engines_.value(shown_); },
                             [this] {
                                 okEnabled_ = true;
                                 if (okEnabledHandler_)
                                     okEnabledHandler_();
                             }});
    // With no engines, shown_ stays -1, shownEngineNo gives -1, and autoFill does nothing.
    if (!engines_.isEmpty())
        showEngine(0);
}

RangeSetupModel::~RangeSetupModel() {
    dm_.clearRangeSetupDialog();
    try {
        dm_.TBL_AnalyzeRangeSetup.setFiltered(false);
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_TrendandAnalyzeSetup"), QStringLiteral("FormDestroy"),
                         QString::fromUtf8(e.what()), corvel::errBeep);
    }
}

int RangeSetupModel::shownEngineNo() const {
    if (shown_ < 0)
        return -1;
    // The number is looked up by name on every call, so an engine renamed or removed since
    // construction yields -1.
    const QVariant id =
        dm_.TBL_Engines.Lookup(QStringLiteral("Name"), {engines_.value(shown_)}, QStringLiteral("IDNumber"));
    return id.isValid() && !id.isNull() ? id.toInt() : -1;
}

void RangeSetupModel::showEngine(int index) {
    if (index < 0 || index >= engines_.size())
        return;
    shown_ = index;
    Table& ranges = dm_.TBL_AnalyzeRangeSetup;
    // An engine that is gone from Engines.DB shows no rows rather than another engine's.
    ranges.setFilter(QStringLiteral("EngineNo = %1").arg(shownEngineNo()));
    ranges.setFiltered(true);
    ranges.First();
    Table& engines = dm_.TBL_Engines;
    // engineTypeName, mcrText and autoFill all read whichever row EngineTypes is on after this
    // Locate.
    if (engines.Locate(QStringLiteral("Name"), engines_.value(index)))
        dm_.TBL_EngineTypes.Locate(QStringLiteral("Name"),
                                   engines.FieldByName(QStringLiteral("EngineType")).AsString());
}

QString RangeSetupModel::engineTypeName() const {
    Table& types = dm_.TBL_EngineTypes;
    // An empty EngineTypes table gives an empty name rather than a field read on no row; mcrText
    // does the same.
    return types.IsEmpty() ? QString() : types.FieldByName(QStringLiteral("Name")).AsString();
}

QString RangeSetupModel::mcrText() const {
    Table& types = dm_.TBL_EngineTypes;
    const QString unit = text(dm_.TBL_General, "UnitPower");
    return types.IsEmpty() ? QString()
                           : types.FieldByName(QStringLiteral("MCRPower")).DisplayText() + u' ' + unit;
}

QStringList RangeSetupModel::columnTitles() const {
    const QString power = text(dm_.TBL_General, "UnitPower");
    const QString speed = text(dm_.TBL_General, "UnitRotSpeed");
    return {QStringLiteral("Condition [%] (max: 110%,  min: 30%)"), QStringLiteral("Power [%1]").arg(power),
            QStringLiteral("From RPM [%1]").arg(speed), QStringLiteral("To RPM [%1]").arg(speed)};
}

void RangeSetupModel::autoFill(const AskOverwrite& ask) {
    Table& ranges = dm_.TBL_AnalyzeRangeSetup;
    const int engineNo = shownEngineNo();
    // With no shown engine, or one missing from Engines.DB, nothing is asked and nothing changes.
    if (engineNo < 0)
        return;
    ranges.First();
    // Because ranges is filtered on the shown engine, IsEmpty means this engine has no rows; only
    // then does the fill go ahead without asking.
    if (!ranges.IsEmpty() && !ask())
        return;
    const double mcr = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("MCRPower")).AsFloat();
    const QList<AutoRange> rows = autoFillRanges(mcr);
    // Every row must fit before any goes: a power is never wrapped or cut to what the field holds.
    for (const AutoRange& r : rows)
        if (const QString why = ranges.FieldByName(QStringLiteral("Power")).refusal(r.power);
            !why.isEmpty()) {
            // refusal gives the field's reason for rejecting a value, and an empty string when the
            // value fits. The first refused row ends the fill before the file is opened, so no row
            // has been deleted yet.
            platform::ui::MessageDlg(
                QStringLiteral(
                    "The MCR power of engine type \"%1\" (%2 kW) is too large for the load "
                    "ranges: %3 % of it, %4 kW, cannot be stored as a range's power (%5).\r\rCorrect "
                    "the MCR power in System Setup. The load ranges were not changed.")
                    .arg(engineTypeName(), platform::rtl::FloatToStr(mcr))
                    .arg(r.condition)
                    .arg(platform::rtl::FloatToStr(r.power), why),
                platform::ui::DialogType::Warning, platform::ui::Buttons::OK);
            return;
        }
    // The old rows go and the new ones come in one transaction on the file, which the cursor's deletes and
    // posts join: a failure or a crash on the way leaves the engine's rows as they were. Once committed the
    // rows stay, whatever the screen's "&Close" does afterwards.
    platform::db::Connection file = platform::db::Connection::open(ranges.filePath());
    try {
        platform::db::Transaction transaction(file);
        // The filter limits deletion to the shown engine's rows. First is called on each pass so
        // every delete acts on a current row until the filtered view is empty.
        while (!ranges.IsEmpty()) {
            ranges.First();
            platform::db::deleteOrRaise(ranges);
        }
        for (const AutoRange& r : rows)
            platform::db::appendAndPost(ranges, [&] {
                ranges.FieldByName(QStringLiteral("EngineNo")).setAsInteger(engineNo);
                ranges.FieldByName(QStringLiteral("Condition")).setAsInteger(r.condition);
                ranges.FieldByName(QStringLiteral("Power")).setAsFloat(r.power);
            });
        transaction.commit();
    } catch (...) {
        // The cursor read rows that the rollback took back: it reads the file again.
        try {
            // A failure inside appendAndPost can leave the cursor inserting or editing; that is
            // cancelled so Refresh starts from browse state.
            if (ranges.State() != platform::db::DataSetState::Browse)
                ranges.Cancel();
            ranges.Refresh();
            ranges.First();
        } catch (const std::exception& e) {
            // A failure here is only logged, so the exception rethrown below is the one that ended
            // the fill.
            qWarning("The load ranges could not be read again: %s", e.what());
        }
        throw;
    }
    // After a successful commit the grid starts on the first of the new rows.
    ranges.First();
}

} // namespace qvnw
