/*
 * Runs one golden case through the real calculation in a throwaway world and reports what it
 * wrote. CaseRun's constructor builds a State in which RunWorld points TEMP and the configuration
 * folders at a temporary directory and AnswerOk answers every prompt. fillTables then writes the
 * case's rows through the data module, after which the Corvel module is created, the error log
 * emptied and the tables positioned. calculate calculates each cylinder and, if asked, the means,
 * logging exceptions instead of passing them on. results reads rows back through separate cursors,
 * together with the traces and the error log, and runCase chains the three.
 */
#include "tools/calc_golden/GoldenRun.h"
#include "base/schema/TableNames.h"

#include "app/calculation/CalculateCore.h"
#include "app/calculation/QVNW_Calculate.h"
#include "common/CorvelInterface.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Restructure.h"
#include "platform/db/TableFile.h"
#include "platform/os/Environment.h"
#include "platform/os/Registry.h"
#include "platform/rtl/LineText.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/platform/os/TestEnv.h"
#include "tools/tablefill/RowWriter.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ventrix::golden {

using platform::db::Field;
using platform::db::FieldKind;
using platform::db::Table;

namespace {

using platform::os::ScopedEnv;

// Plug-in names written into DataloggerType; the case chooses between them only through
// firstGenDatalogger.
const QString kSecondGen = QStringLiteral("QVNDLog_RT6000.dll");
const QString kFirstGen = QStringLiteral("QVNDLog_RT40.dll");

// The results a cylinder row holds after the calculation.
const QStringList kCylinderResults = {"Pcomp",         "IgnPoint",    "PCylMax",  "PCylPos", "Pexp",
                                      "PmaxPcomp",     "FuelMax",     "FuelPos",  "Pmi",     "Pind",
                                      "ScavPressCorr", "PCylMaxCorr", "PcompCorr"};
// What the engine means write into the data set's row (besides the channel variables).
const QStringList kMeanResults = {
    "MeanPmi",           "MeanPcomp",     "MeanPCylMax",       "MeanPCylPos",         "MeanPexp",
    "MeanPmaxPcomp",     "MeanIgnPoint",  "MeanFuelMax",       "MeanFuelPos",         "MeanPind",
    "MeanRPM",           "MeanScavPress", "MeanCylinderMult1", "MeanCylinderMult2",   "MeanCylinderOffset",
    "MeanFuelMult1",     "MeanFuelMult2", "MeanFuelOffset",    "MeanPcompCorr",       "MeanPCylMaxCorr",
    "MeanScavPressCorr", "MeanPindACC",   "MeanTDCOffset",     "MeanNumRevsMeasured", "CylFloatingZero",
    "CylismASensor",     "MechEff",       "MeanCylinderRAW",   "MeanFuelRAW",         "MeanRPMAngles"};

using ventrix::tablefill::fail;
using ventrix::tablefill::isWhole;
using ventrix::tablefill::writeRow;

// TEMP, the configuration folders and the data folder of one run; removed and the environment restored
// afterwards.
class RunWorld {
public:
    // The ScopedEnv members point TEMP and the XDG variables at folders of root_ in the
    // initialiser list, before the body checks root_. The folders are then created, and only
    // afterwards are the engine configuration, the data alias and the registry paths reloaded, so
    // they resolve inside this run.
    RunWorld()
        : temp_("TEMP", path("temp")), config_("XDG_CONFIG_HOME", path("config")),
          configDirs_("XDG_CONFIG_DIRS", path("sysconfig")), state_("XDG_STATE_HOME", path("state")) {
        if (!root_.isValid())
            throw std::runtime_error("cannot create a temporary folder for the run");
        for (const char* sub : {"temp", "config/Vesk", "sysconfig", "state", "data"})
            if (!QDir().mkpath(root_.filePath(sub)))
                throw std::runtime_error("cannot create the run's folders");
        platform::db::reloadEngineConfig();
        // The data alias resolves to the run's data folder, with the trailing slash dataDir adds.
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), dataDir());
        platform::os::Registry::reloadPaths();
        // ProgramMode is written into the registry just reloaded from the run's own configuration
        // folders, so the value does not come from the user's settings.
        platform::os::Registry().writeInteger(QStringLiteral("ProgramMode"), 0);
    }

    RunWorld(const RunWorld&) = delete;
    RunWorld& operator=(const RunWorld&) = delete;

    QString dataDir() const { return root_.filePath("data") + u'/'; }

private:
    QString path(const char* sub) const { return root_.filePath(QString::fromLatin1(sub)); }

    // Declared before the variables, so it goes after them: the configuration is read again from the
    // restored environment.
    struct ReloadOnExit {
        ~ReloadOnExit() {
            platform::db::reloadEngineConfig();
            platform::os::Registry::reloadPaths();
        }
    };

    // root_ is declared first, so it exists while the ScopedEnv paths are built from it and is
    // removed last, after the configuration has been reloaded from the restored environment.
    QTemporaryDir root_;
    ReloadOnExit reload_;
    ScopedEnv temp_;
    ScopedEnv config_;
    ScopedEnv configDirs_;
    ScopedEnv state_;
};

// Error boxes and other prompts of the calculation get OK (or what closing them gives), so the run never
// waits for anyone; their texts go to stderr.
class AnswerOk : public platform::ui::Responder {
public:
    // Each prompt's text goes to the warning log before it is answered, so an unattended run still
    // shows what the calculation asked.
    platform::ui::Answer respond(const platform::ui::Prompt& prompt) override {
        qWarning("calc_golden: prompt answered: %s", qPrintable(prompt.text));
        platform::ui::Answer answer;
        switch (prompt.kind) {
        case platform::ui::PromptKind::Message:
            // A box with an OK button gets mrOk; otherwise dismissResult picks the answer from the
            // buttons the box offers.
            answer.result = prompt.buttons.contains(platform::ui::Button::OK)
                                ? platform::ui::mrOk
                                : platform::ui::dismissResult(prompt.buttons);
            break;
        case platform::ui::PromptKind::Input:
        case platform::ui::PromptKind::Modal:
            answer.result = platform::ui::mrOk;
            // Input boxes and forms are accepted with the value they already carry.
            answer.value = prompt.value;
            break;
        default: // file dialogs: cancelled
            answer.result = platform::ui::mrCancel;
            break;
        }
        return answer;
    }
    void beep() override {}
};

// Converts a field by its kind: null fields stay null, integer kinds become integers, Number and
// Money become doubles, Logical becomes a boolean, memos become their lines, and any other kind
// falls back to its string.
QJsonValue fieldValue(const Field& field) {
    if (field.IsNull())
        return QJsonValue::Null;
    switch (field.kind()) {
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoInc:
        return field.AsInteger();
    case FieldKind::Number:
    case FieldKind::Money:
        return field.AsFloat();
    case FieldKind::Logical:
        return field.AsBoolean();
    case FieldKind::Memo:
    case FieldKind::FmtMemo: {
        const QStringList lines = platform::rtl::lines::read(field.AsString());
        // A memo with no lines becomes null rather than an empty array, so the output does not
        // tell an empty memo from a null one.
        return lines.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QJsonArray::fromStringList(lines));
    }
    default:
        return field.AsString();
    }
}

// Unlike intAt, the key here is always required and has no range: a missing key reads as
// undefined, not a double, and fails; 3 passes, 3.5 fails.
int wholeNumber(const QJsonObject& object, const QString& key, const QString& path) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || !isWhole(value.toDouble()))
        fail(path + u'.' + key, QStringLiteral("must be given as a whole number"));
    return static_cast<int>(value.toDouble());
}

// Writes a row into the error log under the measurement unit's name, with both variable arrays
// empty; criticality is passed through as given.
void logMeasureError(const QString& message, uint8_t criticality) {
    const TErrVarArray none{};
    corvel::writeToErrSystemDB(QStringLiteral("QVNW_Measure"), QStringLiteral("MeasureCylData"), message,
                               none, none, criticality);
}

// A cursor of its own on a table of the data folder, so reading results leaves the data module's
// positions and filters alone.
std::unique_ptr<Table> openPlain(const QString& folder, const QString& tableName) {
    auto table = std::make_unique<Table>();
    table->setDatabaseName(folder);
    table->setTableName(tableName);
    table->Open();
    return table;
}

// Reads the ErrLog table through its own connection in rowid order; a null Critial column gives a
// null criticality.
QJsonArray readErrorLog(const QString& folder) {
    platform::db::Connection log = platform::db::Connection::open(
        platform::db::resolveTablePath(folder, QString::fromLatin1(ventrix::schema::kErrLogTable)));
    platform::db::Statement rows = log.prepare(
        QStringLiteral("SELECT UnitName, FunctionName, MessageStr, Critial FROM \"ErrLog\" ORDER BY rowid"));
    QJsonArray out;
    while (rows.next())
        out.append(QJsonObject{
            {"unit", rows.text(0)},
            {"routine", rows.text(1)},
            {"message", rows.text(2)},
            {"criticality", rows.isNull(3) ? QJsonValue(QJsonValue::Null) : QJsonValue(int(rows.int64(3)))}});
    return out;
}

// The Corvel data module for the run's life, as the main window holds it.
class CorvelModule {
public:
    // The CaseRun constructor passes 1 for first-generation and 2 for second-generation
    // dataloggers; a failed creation throws, so the destructor, and with it CorvelFreeDM, never
    // runs for a module that was not made.
    explicit CorvelModule(uint8_t mode) {
        if (!CorvelCreateDM(mode))
            throw std::runtime_error("the Corvel data module could not be created");
    }
    ~CorvelModule() { CorvelFreeDM(); }
    CorvelModule(const CorvelModule&) = delete;
    CorvelModule& operator=(const CorvelModule&) = delete;
};

// What fillTables learns while writing rows and later steps need to find them again. cylinderKeys
// and cylinderNumbers hold, at the same index, the MeasureKey and CylinderNo of each cylinder in
// case order. channelVariables holds the engine channel variables that are also Mean columns, each
// once.
struct Setup {
    QString engineTypeName;
    int engineId = 1;
    int meanKey = 0;
    QList<int> cylinderKeys;
    QList<int> cylinderNumbers;
    QStringList channelVariables;
};

Setup fillTables(qvnw::TDM_QVNW& dm, const GoldenCase& c) {
    Setup s;
    const QString folder = dm.DataFolder;

    // General.DB: the datalogger generation decides the plug-in name, whatever the case says.
    dm.TBL_General.First();
    QJsonObject general = c.general;
    general.insert("DataloggerType", c.firstGenDatalogger ? kFirstGen : kSecondGen);
    writeRow(dm.TBL_General, general, QStringLiteral("$.general"), dm.TBL_General.IsEmpty());
    // Second-generation dataloggers have the channel tables activated; VarConfig and
    // EngineChannels are then activated only if still inactive.
    if (!c.firstGenDatalogger)
        dm.ActivateChannelTables(true);
    if (!dm.TBL_VarConfig.Active())
        dm.activateDeclared(dm.TBL_VarConfig, true);
    if (!dm.TBL_EngineChannels.Active())
        dm.activateDeclared(dm.TBL_EngineChannels, true);

    // Variables: a VarConfig.DB row and a number column in both measurement tables each.
    for (qsizetype i = 0; i < c.variables.size(); ++i) {
        const QString path = QStringLiteral("$.variables[%1]").arg(i);
        const QJsonObject& row = c.variables[i];
        // VarName must be a non-empty text because it becomes a column name in both measurement
        // tables.
        if (!row.value("VarName").isString() || row.value("VarName").toString().isEmpty())
            fail(path + QStringLiteral(".VarName"), QStringLiteral("must be a non-empty text"));
        writeRow(dm.TBL_VarConfig, row, path, true);
        const QString name = row.value("VarName").toString();
        platform::db::FieldDef column;
        column.name = name;
        column.kind = FieldKind::Number;
        // Any exception from adding the column becomes an error at this variable's VarName path.
        try {
            for (const QString& table : {QString::fromLatin1(ventrix::schema::kMeanDataTable),
                                         QString::fromLatin1(ventrix::schema::kMeasDataTable)})
                platform::db::addColumn(folder, table, column);
        } catch (const std::exception& e) {
            fail(path + QStringLiteral(".VarName"),
                 QStringLiteral("no column %1 can be added: %2").arg(name, QString::fromUtf8(e.what())));
        }
        // Once the files have the column, the data module's Mean and Measure tables are told of it
        // so they can use the new field.
        dm.TBL_Mean.addFieldFromFile(name);
        dm.TBL_Measure.addFieldFromFile(name);
    }

    // The engine type is named by "Name" or, as the engine names it, "EngineType".
    QJsonObject engineType = c.engineType;
    // EngineType is renamed to Name, and giving both fails. With neither, the engine's EngineType
    // text is used if it is a string, else "Golden type", so the engine and its type agree by
    // name.
    if (engineType.contains("EngineType")) {
        if (engineType.contains("Name"))
            fail(QStringLiteral("$.engineType.EngineType"), QStringLiteral("give either Name or EngineType"));
        engineType.insert("Name", engineType.take("EngineType"));
    }
    if (!engineType.contains("Name"))
        engineType.insert("Name", c.engine.value("EngineType").isString() ? c.engine.value("EngineType")
                                                                          : QJsonValue("Golden type"));
    if (!engineType.value("Name").isString())
        fail(QStringLiteral("$.engineType.Name"), QStringLiteral("must be a text"));
    s.engineTypeName = engineType.value("Name").toString();
    writeRow(dm.TBL_EngineTypes, engineType, QStringLiteral("$.engineType"), true,
             QJsonObject{{"TrendRPMLimit", 40}, {"NumRevs", 10}, {"PointPSegMultRpmPulsePRev", 2048}});

    // A case that switches the filter on is rejected before any engine row is written; a missing
    // or false FilterActivated passes.
    if (c.engine.value("FilterActivated").toBool())
        fail(QStringLiteral("$.engine.FilterActivated"),
             QStringLiteral("golden cases run without the filter"));
    // The engine row links to the type just written by name, and its IDNumber is read back from
    // the current row, so an IDNumber the case sets itself is the one used later.
    writeRow(dm.TBL_Engines, c.engine, QStringLiteral("$.engine"), true,
             QJsonObject{{"IDNumber", 1}, {"Name", "Golden engine"}, {"EngineType", s.engineTypeName}});
    s.engineId = dm.TBL_Engines.FieldByName("IDNumber").AsInteger();

    for (qsizetype i = 0; i < c.engineChannels.size(); ++i) {
        writeRow(dm.TBL_EngineChannels, c.engineChannels[i], QStringLiteral("$.engineChannels[%1]").arg(i),
                 true);
        const QString variable = c.engineChannels[i].value("Variable").toString();
        // Only channel variables that exist as Mean columns are collected, each once, so results
        // can read them from the data set row.
        if (!variable.isEmpty() && dm.TBL_Mean.FindField(variable) && !s.channelVariables.contains(variable))
            s.channelVariables << variable;
    }

    // The data set's MeasureKey must be a whole number; it links every cylinder row, and EngineNo
    // links the data set to the engine.
    s.meanKey = wholeNumber(c.mean, "MeasureKey", QStringLiteral("$.mean"));
    writeRow(dm.TBL_Mean, c.mean, QStringLiteral("$.mean"), true, QJsonObject{{"EngineNo", s.engineId}});

    for (qsizetype i = 0; i < c.cylinders.size(); ++i) {
        const QString path = QStringLiteral("$.cylinders[%1]").arg(i);
        const QJsonObject& row = c.cylinders[i];
        // Each cylinder row is given the data set's MeasureKey as a default. The key actually
        // stored is read back and kept with the CylinderNo, and together they find the row later.
        writeRow(dm.TBL_Measure, row, path, true, QJsonObject{{"MeasureKey", s.meanKey}});
        s.cylinderNumbers << wholeNumber(row, "CylinderNo", path);
        s.cylinderKeys << dm.TBL_Measure.FieldByName("MeasureKey").AsInteger();
    }
    return s;
}

// Moves the table's cursor to the row with key, or throws a runtime_error such as "the engine not
// found".
void position(Table& table, const QVariantList& key, const QString& what) {
    if (!table.FindKey(key))
        throw std::runtime_error(QStringLiteral("%1 not found").arg(what).toStdString());
}

} // namespace

// Members are built in declaration order, so the world and the responder exist before the data
// module; calc is destroyed first and world last.
struct CaseRun::State {
    RunWorld world;
    AnswerOk answers;
    platform::ui::ScopedResponder installed{answers};
    qvnw::TDM_QVNW dm;
    Setup setup;
    std::optional<CorvelModule> corvel;
    std::optional<qvnw::QVNW_Calculate> calc;
    QList<QJsonValue> passes;
    QList<qvnw::CylinderCalcTrace> traces;
};

// The data module is created and filled before Corvel, the error log is emptied only after setup,
// and the calculation is built last on a module already positioned on the case's type, engine and
// data set.
CaseRun::CaseRun(const GoldenCase& goldenCase) : case_(goldenCase), state_(std::make_unique<State>()) {
    qvnw::TDM_QVNW& dm = state_->dm;
    dm.DM_QVNWCreate();
    state_->setup = fillTables(dm, case_);
    state_->corvel.emplace(case_.firstGenDatalogger ? 1 : 2);
    // Only what the calculation writes counts.
    EmptyErrorLogTable();

    dm.FirstGenDatalogger = case_.firstGenDatalogger;
    dm.TDCOffsetList = case_.call.TDCOffsetList;
    dm.OpenMeasureKey = case_.call.OpenMeasureKey;
    dm.TBL_General.First();
    position(dm.TBL_EngineTypes, {state_->setup.engineTypeName}, QStringLiteral("the engine type"));
    position(dm.TBL_Engines, {state_->setup.engineId}, QStringLiteral("the engine"));
    position(dm.TBL_Mean, {state_->setup.meanKey}, QStringLiteral("the data set"));
    state_->calc.emplace(dm);
}

CaseRun::~CaseRun() = default;

qvnw::TDM_QVNW& CaseRun::dataModule() {
    return state_->dm;
}

void CaseRun::calculate() {
    qvnw::TDM_QVNW& dm = state_->dm;
    const Setup& s = state_->setup;
    qvnw::QVNW_Calculate& calc = *state_->calc;
    // Clearing first keeps index i of passes and traces tied to cylinder i of the case, even when
    // calculate runs again.
    state_->passes.clear();
    state_->traces.clear();
    for (qsizetype i = 0; i < s.cylinderNumbers.size(); ++i) {
        const int cylinder = s.cylinderNumbers[i];
        // A measurement calculates the cylinder row it has just filled: the current row.
        position(dm.TBL_Measure, {s.cylinderKeys[i], cylinder},
                 QStringLiteral("cylinder row %1").arg(cylinder));
        try {
            // An exception does not stop the loop: it is logged the way a measurement logs it, the
            // pass is recorded as null, and the trace is still taken, so each list keeps one entry
            // per cylinder.
            state_->passes << calc.CalculateCylinderWithCorrection(cylinder, case_.call.WithFuel,
                                                                   case_.call.OffsetSource);
        } catch (const std::exception& e) {
            logMeasureError(QStringLiteral("Cannot calculate data ") + QString::fromUtf8(e.what()) +
                                QStringLiteral("Check system setup and regional settings (use . as desimal "
                                               "seperator)"),
                            0);
            state_->passes << QJsonValue(QJsonValue::Null);
        }
        state_->traces << calc.lastTrace();
    }

    if (case_.call.means) {
        try {
            // Both tables are refreshed and the data set found again before the means, so the mean
            // calculation reads the rows the cylinder passes wrote; a failure is logged with
            // criticality 1 rather than thrown.
            dm.TBL_Measure.Refresh();
            dm.TBL_Mean.Refresh();
            position(dm.TBL_Mean, {s.meanKey}, QStringLiteral("the data set"));
            calc.CalculateMeanData();
        } catch (const std::exception& e) {
            logMeasureError(QStringLiteral("Unable to finalize measurement and calculate measured data") +
                                QString::fromUtf8(e.what()),
                            1);
        }
    }
}

QJsonObject CaseRun::results() const {
    const Setup& s = state_->setup;
    const QString folder = state_->dm.DataFolder;
    QJsonObject out;
    // Rows are read through fresh cursors on the data files, so the output reflects what reached
    // the tables, not the module's buffers.
    const std::unique_ptr<Table> measure =
        openPlain(folder, QString::fromLatin1(ventrix::schema::kMeasDataTable));
    QJsonArray cylinders;
    for (qsizetype i = 0; i < s.cylinderNumbers.size(); ++i) {
        const int cylinder = s.cylinderNumbers[i];
        position(*measure, {s.cylinderKeys[i], cylinder}, QStringLiteral("cylinder row %1").arg(cylinder));
        QJsonObject fields;
        for (const QString& name : kCylinderResults)
            fields.insert(name, fieldValue(measure->FieldByName(name)));
        // If calculate has not run, traces is empty: the pass is null and the trace fields take a
        // default CylinderCalcTrace's values.
        const bool ran = i < state_->traces.size();
        const qvnw::CylinderCalcTrace trace = ran ? state_->traces[i] : qvnw::CylinderCalcTrace{};
        cylinders.append(QJsonObject{{"CylinderNo", cylinder},
                                     {"passes", ran ? state_->passes[i] : QJsonValue(QJsonValue::Null)},
                                     {"StartIndex", trace.StartIndex},
                                     {"EndIndex", trace.EndIndex},
                                     {"IgnIndex", trace.IgnIndex},
                                     {"TDCOffset", fieldValue(measure->FieldByName("TDCOffset"))},
                                     {"fields", fields}});
    }
    out.insert("cylinders", cylinders);
    // The list is taken from the data module as the calculation left it, not from the case.
    out.insert("TDCOffsetList", QJsonArray::fromStringList(state_->dm.TDCOffsetList));

    if (case_.call.means) {
        const std::unique_ptr<Table> mean =
            openPlain(folder, QString::fromLatin1(ventrix::schema::kMeanDataTable));
        position(*mean, {s.meanKey}, QStringLiteral("the data set"));
        QJsonObject values;
        // The channel variables follow the fixed mean fields, in the order fillTables found them.
        for (const QString& name : kMeanResults + s.channelVariables)
            values.insert(name, fieldValue(mean->FieldByName(name)));
        out.insert("mean", values);
    } else {
        // Without means the key is still present as null, so every result has the same members.
        out.insert("mean", QJsonValue::Null);
    }
    out.insert("errlog", readErrorLog(folder));
    return out;
}

// The run lives only inside this call, so the temporary world is removed and the environment
// restored before the caller gets the results.
QJsonObject runCase(const GoldenCase& goldenCase) {
    CaseRun run(goldenCase);
    run.calculate();
    return run.results();
}

} // namespace ventrix::golden
