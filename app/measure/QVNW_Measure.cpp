/*
 * Runs one cylinder measurement from the datalogger through to a stored data set. The datalogger
 * is prepared first. A new MeanData row is appended under a fresh key, after the key has been
 * marked as an unfinished run. Each cylinder is then measured and calculated, and a shaft-power
 * plug-in samples alongside when the run covers several cylinders. finalize stores the shaft
 * values and manual inputs, calculates the means and, in TDC mode, moves the new set under the old
 * calibration key; it then prunes old sets and opens the new one. A Run carries the state from
 * step to step: each step runs only while Result holds and fail clears it. finish ends every run,
 * deleting an incomplete set and restoring the set open before.
 */
#include "app/measure/QVNW_Measure.h"
#include "app/measure/QVNW_Recalc.h"
#include "app/measure/QVNW_UnfinishedRuns.h"
#include "base/enginelimits/EngineLimits.h"
#include "base/schema/TableNames.h"

#include "app/calculation/QVNW_Calculate.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Query.h"
#include "platform/db/RestructureTransaction.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"
#include "shared/pluginhost/PluginEntryPoints.h"

#include <cerrno>
#include <memory>

namespace qvnw {

using platform::db::Table;
using platform::db::row::flag;
using platform::db::row::integer;
using platform::db::row::text;

namespace {

const QString kUnit = QStringLiteral("QVNW_Measure");
const QString kRoutine = QStringLiteral("MeasureCylData");
// The VarType value that selects the engine channels whose values ManualInputs stores.
const QString kManualInput = QStringLiteral("Manual input");

void logRow(const QString& routine, const QString& message, uint8_t criticality) {
    corvel::logError(kUnit, routine, message, criticality);
}

// One value of a query over the data folder's files, unfiltered.
QVariant scalar(TDM_QVNW& dm, const QString& sql, const QVariantList& params = {}) {
    platform::db::Query q(dm.QVNSession, QString::fromLatin1(ventrix::schema::kDataAlias));
    q.setSQL(sql);
    q.setParams(params);
    q.Open();
    return q.RecordCount() == 0 ? QVariant() : q.Fields(0).value();
}

// A key counts as used when MeanData or MeasData holds it. Cylinder rows left without a mean row
// therefore still block the key. The key is passed twice, once for each named parameter.
bool keyUsed(TDM_QVNW& dm, int32_t key) {
    return scalar(dm,
                  QStringLiteral("SELECT EXISTS(SELECT 1 FROM MeanData WHERE MeasureKey = :mean) OR "
                                 "EXISTS(SELECT 1 FROM MeasData WHERE MeasureKey = :cylinders)"),
                  {key, key})
               .toLongLong() != 0;
}

// The shaft-power driver of the engine, or empty when it has none.
QString shaftDriver(const Table& engines) {
    const QString driver = text(engines, "ShaftPowerInputDriver").trimmed();
    return driver.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0 ? QString() : driver;
}

QString missingExportMessage(const char* name, int code) {
    return QStringLiteral("Error when calling GetProcAddress for \"%1\". \rWindows error code: %2")
        .arg(QString::fromLatin1(name))
        .arg(code);
}

// The errno that looking the export up gives (0 when the system says nothing).
int missingExportCode(ventrix::ShaftPowerEntryPoints& shaft, const char* name) {
    errno = 0;
    shaft.locate(name);
    return errno;
}

} // namespace

// The state of one run.
struct QVNW_Measure::Run {
    int First = 0;
    int Last = 0;
    bool TDCMode = false;
    bool WithFuel = false;

    // Starts true; every step checks it before running, and fail clears it.
    bool Result = true;
    // The new set's key. After a calibration replacement it becomes the old calibration key, which
    // the new rows then carry.
    int32_t key = 0;
    // Written into MeasureRuns.DB before the MeanData.DB row was appended, taken out when the run ends.
    bool marked = false;
    // Set once the MeanData row is posted. finish deletes the set on failure only while this is
    // set.
    bool appended = false;
    int32_t engineNo = 0;
    QString engineName;
    // Read from GeneralMaxRetries and passed to the datalogger's prepare and RPM steps.
    int maxRetries = 0;
    // The engine's calibration set that a successful calibration replaces (0: none).
    int32_t oldCalibrationKey = 0;
    // The data set open before the run, restored when the run fails and the set still exists.
    int32_t previousKey = 0;
    // The open set's filters, put back by finish after a failed run when that set still exists.
    QString previousMeanFilter, previousMeasFilter;
    bool previousMeanFiltered = false, previousMeasFiltered = false;

    // Stays empty for single-cylinder runs and for engines without a driver.
    QString driver;
    std::unique_ptr<ventrix::ShaftPowerEntryPoints> shaft;
    // SP_StartMeasure returned normally and SP_StopMeasure has not run: the plug-in samples.
    bool shaftRunning = false;
    // Written by SP_StopMeasure, zeroed by keepPossibleShaftValues when implausible, and stored in
    // the new MeanData row.
    double shaftPower = 0;
    double shaftSpeed = 0;
};

// A null datalogger or filter falls back to the plug-in defaults. Each calculation hook builds a
// fresh QVNW_Calculate with the current data module and filter on every call.
QVNW_Measure::QVNW_Measure(TDM_QVNW& dm, ventrix::DataloggerEntryPoints* datalogger, CylinderFilter* filter)
    : dm_(dm), datalogger_(datalogger ? datalogger : &dataloggerInterface().entryPoints()),
      filter_(filter ? filter : &pluginCylinderFilter()),
      manualScreen_([](const QString& startTab) { ::ShowSystemScreen(0, startTab.toUtf8().constData()); }) {
    calculation_.cylinder = [this](int cyl, bool fuel, uint8_t source,
                                   const std::function<void()>& beforePass) {
        QVNW_Calculate(dm_, filter_).CalculateCylinderWithCorrection(cyl, fuel, source, beforePass);
    };
    calculation_.means = [this] { QVNW_Calculate(dm_, filter_).CalculateMeanData(); };
}

// For example, First 1 and Last 6 give the display ID of 1, "..", then the display ID of 6. A
// single cylinder gives just its ID.
QString measuredCylindersText(TDM_QVNW& dm, int First, int Last) {
    QString first, last;
    dm.CylNoCrankToCylDisplayID(First, first);
    if (First == Last)
        return first;
    dm.CylNoCrankToCylDisplayID(Last, last);
    return first + QStringLiteral("..") + last;
}

void QVNW_Measure::fail(Run& run, const QString& message, uint8_t criticality) {
    run.Result = false;
    logRow(kRoutine, message, criticality);
}

void QVNW_Measure::status(const QString& caption, const QString& message) {
    const ShortString c = corvel::toShortString(caption);
    const ShortString m = corvel::toShortString(message);
    // The datalogger takes both texts as short strings by pointer.
    datalogger_->Datalogger_ShowStatus(&c, &m);
}

// TDC keys are negative: counting down from -1 to the first unused key, so with -1 and -2 used it
// gives -3. Other keys are one above the largest MeanData key, then above any key still held by
// cylinder rows. An empty table gives a null maximum, read as 0, so the first key is 1.
int32_t QVNW_Measure::NewMeasureKey(bool TDCMode) {
    if (TDCMode) {
        int32_t key = -1;
        while (keyUsed(dm_, key))
            --key;
        return key;
    }
    int32_t key = int32_t(scalar(dm_, QStringLiteral("SELECT MAX(MeasureKey) FROM MeanData")).toLongLong());
    if (key < 1)
        key = 0;
    do
        ++key;
    while (keyUsed(dm_, key));
    return key;
}

// In TDC mode the old calibration key is the largest negative key of the engine, for example -1
// over -3; none found gives 0. Both tables are unfiltered so the append and later lookups see
// every row. Any exception resets the key to 0 and fails the run.
void QVNW_Measure::prepareNewDataSet(Run& run) {
    try {
        if (run.TDCMode) {
            // The old calibration set stays until the new one has succeeded.
            run.oldCalibrationKey =
                int32_t(scalar(dm_,
                               QStringLiteral("SELECT MAX(MeasureKey) FROM MeanData WHERE EngineNo = :e AND "
                                              "MeasureKey < 0"),
                               {run.engineNo})
                            .toLongLong());
        }
        run.key = NewMeasureKey(run.TDCMode);

        Table& mean = dm_.TBL_Mean;
        dm_.TBL_Measure.setFiltered(false);
        mean.setFiltered(false);
        const QDateTime now = platform::time::now();
        const QString cylinders = measuredCylindersText(dm_, run.First, run.Last);
        // A run that never ends (killed, power lost) must leave a mark that names its data set.
        UnfinishedRuns(dm_.DataFolder).mark({run.key, run.engineNo, cylinders, now});
        run.marked = true;
        // runningKey_ lets PruneDataSets and unmark recognise this run's own mark.
        runningKey_ = run.key;
        platform::db::appendAndPost(mean, [&] {
            mean.FieldByName(QStringLiteral("MeasureKey")).setAsInteger(run.key);
            mean.FieldByName(QStringLiteral("EngineNo")).setAsInteger(run.engineNo);
            mean.FieldByName(QStringLiteral("Approved")).setAsBoolean(false);
            mean.FieldByName(QStringLiteral("Cylinders")).setAsString(cylinders);
            // MeasureDate holds the date at midnight; MeasureTime holds the full timestamp.
            mean.FieldByName(QStringLiteral("MeasureDate")).setAsDateTime(QDateTime(now.date(), QTime(0, 0)));
            mean.FieldByName(QStringLiteral("MeasureTime")).setAsDateTime(now);
            mean.FieldByName(QStringLiteral("WithFuel")).setAsBoolean(run.WithFuel);
            mean.FieldByName(QStringLiteral("Reference")).setAsBoolean(false);
        });
        run.appended = true;
        mean.Refresh();
    } catch (const std::exception&) {
        run.key = 0;
        fail(run, QStringLiteral("Unable to create a new meassue key"));
    }
}

// One pass per cylinder in First..Last; for example, 1 to 6 gives 6 passes. A single-cylinder run
// measures First directly. A longer run starts from 0 and takes each cylinder from
// GetNextCylinder, which also reports a bank change. Every failing step ends the loop through
// fail.
void QVNW_Measure::measureCylinders(Run& run) {
    Table& meas = dm_.TBL_Measure;
    const int passes = run.Last - run.First + 1;
    int cylinder = run.First == run.Last ? run.First : 0;
    bool bankChange = false;
    // The disconnect check is skipped only for single-cylinder runs with DisableDisConCheck set.
    const bool skipDisconnect = run.First == run.Last && flag(dm_.TBL_General, "DisableDisConCheck");
    for (int pass = 0; pass < passes && run.Result; ++pass) {
        if (run.First != run.Last)
            dm_.GetNextCylinder(cylinder, 1, bankChange);

        if (!datalogger_->DataLogger_Reset())
            return fail(run, QStringLiteral("Cannot reset datalogger"));
        // The first pass checks as the first cylinder, a bank change as the other bank, and any
        // other pass as the next cylinder.
        const uint8_t mode = pass == 0 ? cmFirstCylinder : bankChange ? cmOtherBank : cmNextCylinder;
        if (!datalogger_->DataLogger_CheckSensorConnection(run.engineNo, cylinder, mode, run.WithFuel))
            return fail(run, QStringLiteral("Cannot check connection of sensor(s)"));

        try {
            // A row left under the same key and cylinder is deleted so the fresh row is unique.
            if (meas.FindKey({run.key, cylinder}))
                platform::db::deleteOrRaise(meas);
            // The key is read from the current MeanData row, not from run.key.
            const int32_t meanKey = integer(dm_.TBL_Mean, "MeasureKey");
            platform::db::appendAndPost(meas, [&] {
                meas.FieldByName(QStringLiteral("MeasureKey")).setAsInteger(meanKey);
                meas.FieldByName(QStringLiteral("CylinderNo")).setAsInteger(cylinder);
                meas.FieldByName(QStringLiteral("Approved")).setAsBoolean(false);
            });
            meas.Refresh();
        } catch (const std::exception&) {
            return fail(run, QStringLiteral("Error when preparing a record in \"Measure\" table"));
        }

        const bool measured =
            datalogger_->DataLogger_MeasureCylinder(run.engineNo, run.key, cylinder, run.WithFuel);
        // The table is reread before the result is checked, also on failure.
        meas.Refresh();
        if (!measured)
            return fail(run, QStringLiteral("Cannot measure cylinder"));

        if (!skipDisconnect && !datalogger_->DataLogger_CheckSensorConnection(run.engineNo, cylinder,
                                                                              cmDisconnected, run.WithFuel))
            return fail(run, QStringLiteral("Cannot check disconnect of sensor(s)"));

        try {
            // The new row is current and no data set is open: the calculation works on this row.
            calculation_.cylinder(cylinder, run.TDCMode ? false : run.WithFuel, run.TDCMode ? 1 : 0, [&] {
                status(QStringLiteral("Calculating"), QStringLiteral("Calculating values for this cylinder"));
            });
        } catch (const std::exception& e) {
            return fail(run, QStringLiteral("Cannot calculate data ") + QString::fromUtf8(e.what()) +
                                 QStringLiteral("Check system setup and regional settings (use . as desimal "
                                                "seperator)"));
        }
    }
}

// Means that no engine of the type gives are none: the data set keeps 0 and 0, and a row names them.
void QVNW_Measure::keepPossibleShaftValues(Run& run) {
    ventrix::engine::Rating rating;
    if (dm_.TBL_Engines.FindKey({run.engineNo}) &&
        dm_.TBL_EngineTypes.FindKey({text(dm_.TBL_Engines, "EngineType")}))
        rating = {dm_.TBL_EngineTypes.FieldByName(QStringLiteral("MCRRpm")).AsFloat(),
                  dm_.TBL_EngineTypes.FieldByName(QStringLiteral("MCRPower")).AsFloat()};
    const QString problem = ventrix::engine::shaftValuesProblem(run.shaftPower, run.shaftSpeed, rating);
    if (problem.isEmpty())
        return;
    logRow(
        kRoutine,
        QStringLiteral("The shaft-power plug-in %1 gave %2; the data set keeps no shaft power and speed (0 "
                       "and 0). Check the shaft-power instrument and its set-up.")
            .arg(run.driver, problem),
        corvel::errBeep);
    run.shaftPower = 0;
    run.shaftSpeed = 0;
}

// Runs in a fixed order. It stops the shaft plug-in and stores its values, then stores the manual
// inputs and calculates the means. Only on success does it replace the calibration set and prune.
// It then opens the set and loads the comment template. Any exception fails the run with a box,
// and the remaining steps are skipped.
void QVNW_Measure::finalize(Run& run) {
    Table& mean = dm_.TBL_Mean;
    Table& meas = dm_.TBL_Measure;
    try {
        if (run.shaft) {
            status(QStringLiteral("Ending shaft rpm/power measurement"),
                   QStringLiteral("Ending shaft rpm/power measurement from ") + run.driver);
            if (run.shaft->SP_StopMeasure.bound()) {
                const ShortString name = corvel::toShortString(run.engineName);
                run.shaft->SP_StopMeasure(&name, &run.shaftPower, &run.shaftSpeed);
                run.shaftRunning = false;
                keepPossibleShaftValues(run);
            } else {
                // A plug-in without SP_StopMeasure fails the run, but the steps after it still
                // run.
                fail(run,
                     missingExportMessage("SP_StopMeasure", missingExportCode(*run.shaft, "SP_StopMeasure")));
            }
        }
        // Finding the row also makes it current for the edit that follows.
        if (!mean.FindKey({run.key}))
            throw platform::db::EDatabaseError(
                QStringLiteral("MeanData.DB lost the row of the new data set %1").arg(run.key));
        platform::db::editAndPost(mean, [&] {
            mean.FieldByName(QStringLiteral("ShaftPower")).setAsFloat(run.shaftPower);
            mean.FieldByName(QStringLiteral("ShaftSpeed")).setAsFloat(run.shaftSpeed);
        });

        if (!dm_.FirstGenDatalogger) {
            // Filtered to the new key so that ManualInputs walks only this set's cylinder rows.
            meas.setFilter(QStringLiteral("MeasureKey = ") + QString::number(run.key));
            meas.setFiltered(true);
            QString engineName;
            if (dm_.TBL_Engines.FindKey({run.engineNo}))
                engineName = text(dm_.TBL_Engines, "Name");
            // A step that failed before stays failed, whatever the manual inputs give.
            const bool stored = ManualInputs(engineName);
            run.Result = run.Result && stored;
            meas.setFiltered(false);
        }

        status(QStringLiteral("Calculating mean values"), QStringLiteral("Calculating mean values"));
        meas.Refresh();
        mean.Refresh();
        // The row is found again after the refresh so that the mean calculation runs with the new
        // set's row current.
        if (!mean.FindKey({run.key}))
            throw platform::db::EDatabaseError(
                QStringLiteral("MeanData.DB lost the row of the new data set %1").arg(run.key));
        calculation_.means();

        // Old sets go only when everything up to here succeeded; the replaced calibration set likewise.
        if (run.Result) {
            if (run.TDCMode && run.oldCalibrationKey != 0) {
                replaceCalibrationSet(run.oldCalibrationKey, run.key);
                // replaceCalibrationSet moved the new rows under the old key, so the set is opened
                // and reported under that key.
                run.key = run.oldCalibrationKey;
                // The old set is gone: from here a failure must not take the engine's only set with it.
                run.appended = false;
            }
            PruneDataSets(run.engineNo, integer(dm_.TBL_General, "NoOfDatasets"));
        }

        openDataSet(run.key);

        const QString folder = dm_.DataFolder;
        // Stroke 2 and stroke 4 each have their own template; any other stroke loads none.
        const int stroke = integer(dm_.TBL_EngineTypes, "Stroke");
        // Templates come from other computers too, spelled in their letter case.
        const QString file =
            stroke == 2
                ? platform::os::existingPathCaseInsensitive(folder + QStringLiteral("QVNCommentsfile.rtf"))
            : stroke == 4
                ? platform::os::existingPathCaseInsensitive(folder + QStringLiteral("QVNCommentsfile4.rtf"))
                : QString();
        if (!file.isEmpty() && commentLoader_)
            commentLoader_(file);
    } catch (const std::exception& e) {
        fail(run,
             QStringLiteral("Unable to finalize measurement and calculate measured data") +
                 QString::fromUtf8(e.what()),
             corvel::errSimpleBox);
    }
}

// Any outcome other than Opened becomes an exception, so finalize's catch fails the run.
void QVNW_Measure::openDataSet(int32_t key) {
    if (dm_.OpenDataSet(key) != TDM_QVNW::DataSetOpening::Opened)
        throw platform::db::EDatabaseError(
            QStringLiteral("The new data set %1 cannot be opened: its row, engine or engine type is gone")
                .arg(key));
}

// Keeps every reference set of the engine plus NoOfDatasets others, deleting the oldest others
// first. A count of 0 or less keeps everything. For example, 5 sets with 1 reference and
// NoOfDatasets 3 give 5 > 1 + 3, so the oldest non-reference set goes, and the loop stops at 4.
void QVNW_Measure::PruneDataSets(int engineNo, int NoOfDatasets) {
    if (NoOfDatasets <= 0)
        return;
    Table& mean = dm_.TBL_Mean;
    struct Set {
        int32_t key;
        bool reference;
    };
    QList<Set> oldestFirst;
    {
        // The filter and index are changed only inside this scope, which holds the saved cursor
        // state.
        const platform::db::SavedCursorState keep(mean);
        mean.setFilter(QStringLiteral("EngineNo = ") + QString::number(engineNo));
        mean.setFiltered(true);
        mean.setIndexName(QStringLiteral("DateTimeSort"));
        // The index runs newest first: its last row is the oldest set.
        for (mean.Last(); !mean.Bof(); mean.Prior())
            oldestFirst.append({int32_t(integer(mean, "MeasureKey")), flag(mean, "Reference")});
        mean.setIndexName(QString());
    }
    // A set whose run never finished is no data set to keep or to make room for.
    QSet<int32_t> unfinished = UnfinishedRuns(dm_.DataFolder).keys();
    // The running set stays in the list even though it is marked.
    unfinished.remove(runningKey_);
    oldestFirst.removeIf([&](const Set& s) { return unfinished.contains(s.key); });
    int references = 0;
    for (const Set& s : oldestFirst)
        references += s.reference ? 1 : 0;
    qsizetype count = oldestFirst.size();
    for (const Set& s : oldestFirst) {
        if (count <= references + NoOfDatasets)
            break;
        if (s.reference)
            continue;
        deleteDataSet(s.key);
        --count;
    }
}

// Deletes the mean row with filters off. If the key is still used afterwards, the cylinder rows
// left under it are deleted directly in the Measure file, and TBL_Measure is reread.
void QVNW_Measure::deleteDataSet(int32_t key) {
    Table& mean = dm_.TBL_Mean;
    {
        const platform::db::SavedCursorState keep(mean, platform::db::SavedCursorState::Row::Keep);
        mean.setFiltered(false);
        // Its cylinder rows go with it (the table's delete handler).
        if (mean.FindKey({key}))
            platform::db::deleteOrRaise(mean);
    }
    // Cylinder rows left without their mean row go as well.
    if (keyUsed(dm_, key)) {
        const QString path = dm_.TBL_Measure.filePath();
        platform::db::MultiTableTransaction transaction(path, {});
        transaction.connection().execute(
            QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" = ?").arg(transaction.table(path)), {key});
        transaction.commit();
        dm_.TBL_Measure.Refresh();
    }
}

// For example, old -1 and new -2: the rows of -1 go from both files, then the rows of -2 are
// renumbered to -1. The engine's calibration thus keeps its key.
void QVNW_Measure::replaceCalibrationSet(int32_t oldKey, int32_t newKey) {
    const QString meanPath = dm_.TBL_Mean.filePath();
    const QString measPath = dm_.TBL_Measure.filePath();
    {
        // The old set goes and the new one takes its key in one step: a failure leaves the old set as it was.
        platform::db::MultiTableTransaction transaction(meanPath, {measPath});
        for (const QString& path : {meanPath, measPath})
            transaction.connection().execute(
                QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" = ?").arg(transaction.table(path)),
                {oldKey});
        for (const QString& path : {meanPath, measPath})
            transaction.connection().execute(
                QStringLiteral("UPDATE %1 SET \"MeasureKey\" = ? WHERE \"MeasureKey\" = ?")
                    .arg(transaction.table(path)),
                {oldKey, newKey});
        transaction.commit();
    }
    dm_.TBL_Mean.Refresh();
    dm_.TBL_Measure.Refresh();
}

// Clears the mark for runningKey_. A failure is only logged, so finish goes on. marked is cleared
// either way, which makes a second call a no-op.
void QVNW_Measure::unmark(Run& run) {
    if (!run.marked)
        return;
    try {
        UnfinishedRuns(dm_.DataFolder).clear(runningKey_);
    } catch (const std::exception& e) {
        logRow(kRoutine,
               QStringLiteral("The end of the measurement of data set %1 could not be recorded: %2. The "
                              "next start takes the data set for unfinished and deletes it.")
                   .arg(runningKey_)
                   .arg(QString::fromUtf8(e.what())),
               corvel::errSimpleBox);
    }
    run.marked = false;
}

// Runs for every run, including one that threw. After the datalogger finishes, it stops a plug-in
// that is still sampling and discards its values. It then unloads the plug-in and, on failure,
// deletes the set that was appended. Last it unmarks the run and clears runningKey_.
void QVNW_Measure::finish(Run& run) {
    // A stored set is complete before the datalogger is told to finish: a crash while the lights go off
    // must not cost it at the next start.
    if (run.Result)
        unmark(run);
    datalogger_->DataLogger_FinishMeasurement();
    if (run.shaft) {
        // A plug-in that samples is stopped before it goes; what it measured no longer counts.
        if (run.shaftRunning && run.shaft->SP_StopMeasure.bound()) {
            const ShortString name = corvel::toShortString(run.engineName);
            double power = 0, speed = 0;
            run.shaft->SP_StopMeasure(&name, &power, &speed);
        }
        run.shaftRunning = false;
        run.shaft->unload();
        run.shaft.reset();
    }
    if (!run.Result && run.appended)
        deleteDataSet(run.key);
    // The run has ended: its data set is complete or gone.
    unmark(run);
    runningKey_ = 0;
    if (run.Result)
        return;
    // Neither table may stay filtered on the deleted set; the set open before comes back when it exists.
    const bool previousExists = run.previousKey != 0 && keyUsed(dm_, run.previousKey);
    dm_.TBL_Mean.setFilter(previousExists ? run.previousMeanFilter : QString());
    dm_.TBL_Mean.setFiltered(previousExists && run.previousMeanFiltered);
    dm_.TBL_Measure.setFilter(previousExists ? run.previousMeasFilter : QString());
    dm_.TBL_Measure.setFiltered(previousExists && run.previousMeasFiltered);
    dm_.OpenMeasureKey = previousExists ? run.previousKey : 0;
}

// Saves the open set's key and filters for finish, then chains the steps on run.Result. Only a
// multi-cylinder run of an engine with a driver starts the shaft plug-in. A load or start failure
// throws into the catch-all, which finishes the run and rethrows. On success lastKey_ is the
// stored set's key, otherwise 0.
bool QVNW_Measure::MeasureCylData(int First, int Last, bool TDCMode, bool WithFuel) {
    Run run;
    run.First = First;
    run.Last = Last;
    run.TDCMode = TDCMode;
    run.WithFuel = WithFuel;
    run.engineNo = integer(dm_.TBL_Engines, "IDNumber");
    run.engineName = text(dm_.TBL_Engines, "Name");
    run.maxRetries = integer(dm_.TBL_General, "GeneralMaxRetries");
    run.previousKey = dm_.OpenMeasureKey;
    run.previousMeanFilter = dm_.TBL_Mean.Filter();
    run.previousMeanFiltered = dm_.TBL_Mean.Filtered();
    run.previousMeasFilter = dm_.TBL_Measure.Filter();
    run.previousMeasFiltered = dm_.TBL_Measure.Filtered();
    // The calculation works on the new rows only while no data set is open.
    dm_.OpenMeasureKey = 0;
    lastKey_ = 0;

    try {
        try {
            run.Result = datalogger_->DataLogger_PrepareMeasurement(run.engineNo, pmMeasurement, WithFuel,
                                                                    false, 0, run.maxRetries);
        } catch (const std::exception&) {
            fail(run, QStringLiteral("Unable to prepare datalogger. Try to restart the program."),
                 corvel::errSimpleBox);
        }
        if (run.Result)
            prepareNewDataSet(run);
        if (run.Result && !datalogger_->DataLogger_Reset())
            fail(run, QStringLiteral("Unable to reset datalogger"));
        if (run.Result && !datalogger_->DataLogger_MeasureRPM(run.engineNo, run.maxRetries))
            fail(run, QStringLiteral("Cannot measure RPM!"));

        // The driver is read only after the earlier conditions hold, so single-cylinder runs keep
        // it empty.
        if (run.Result && First != Last && !(run.driver = shaftDriver(dm_.TBL_Engines)).isEmpty()) {
            status(QStringLiteral("Starting shaft rpm/power measurement"),
                   QStringLiteral("Starting shaft rpm/power measurement from ") + run.driver);
            auto shaft = std::make_unique<ventrix::ShaftPowerEntryPoints>();
            if (!shaft->load(run.driver))
                throw EDLLLoadError(ventrix::ShaftPowerEntryPoints::loadFailureMessage());
            run.shaft = std::move(shaft);
            if (run.shaft->SP_StartMeasure.bound()) {
                const ShortString name = corvel::toShortString(run.engineName);
                ShortString fault{};
                if (run.shaft->SP_StartMeasure(&name, &fault) != spOk)
                    throw platform::Exception(corvel::fromShortString(&fault));
                run.shaftRunning = true;
            } else {
                // A missing SP_StartMeasure is only logged, with criticality 0, and the plug-in
                // stays loaded without sampling.
                logRow(kRoutine,
                       missingExportMessage("SP_StartMeasure",
                                            missingExportCode(*run.shaft, "SP_StartMeasure")) +
                           QStringLiteral("."),
                       0);
            }
        }

        if (run.Result)
            measureCylinders(run);
        if (run.Result)
            finalize(run);
    } catch (...) {
        // An error no step handles: the run is finished and its data set deleted before it passes on.
        run.Result = false;
        finish(run);
        throw;
    }
    finish(run);
    lastKey_ = run.Result ? run.key : 0;
    return run.Result;
}

// Returns true when the engine has no manual-input channels. Otherwise it opens the system screen
// at the engine's tab. It then stores each channel variable's ConstantValue from VarConfig into
// every Measure row. Variables missing from VarConfig are skipped, and the result is true only if
// at least one value was stored. The first failed store is logged and returns false.
bool QVNW_Measure::ManualInputs(const QString& EngineName) {
    Table& channels = dm_.TBL_EngineChannels;
    // The channel table gets its own filter back on every way out, a failed store included.
    const platform::db::SavedCursorState keepChannels(channels, platform::db::SavedCursorState::Row::Keep);
    channels.setFilter(QStringLiteral("EngineName = ") + platform::rtl::QuotedStr(EngineName) +
                       QStringLiteral(" and VarType = ") + platform::rtl::QuotedStr(kManualInput));
    channels.setFiltered(true);
    channels.First();
    if (channels.IsEmpty())
        return true;

    QString startTab;
    {
        Table& engines = dm_.TBL_Engines;
        const platform::db::SavedCursorState keep(engines);
        // The engine table's own cursor state is held while the engine is located by name.
        if (engines.Locate(QStringLiteral("Name"), EngineName))
            startTab = text(engines, "ScreenSystemTabName");
    }
    if (manualScreen_)
        manualScreen_(startTab);

    QStringList variables;
    for (channels.First(); !channels.Eof(); channels.Next())
        variables.append(text(channels, "Variable"));

    bool result = false;
    Table& meas = dm_.TBL_Measure;
    Table& vars = dm_.TBL_VarConfig;
    for (meas.First(); !meas.Eof(); meas.Next()) {
        for (const QString& variable : variables) {
            if (!vars.Locate(QStringLiteral("VarName"), variable))
                continue;
            // The Measure table is reread before each store.
            meas.Refresh();
            const double value = vars.FieldByName(QStringLiteral("ConstantValue")).AsFloat();
            if (!dm_.StoreMeasMeanAnalogData(meas, variable, value)) {
                logRow(QStringLiteral("ManualInputs"),
                       QStringLiteral("An error occured when writing data to Measure table\r on engine \"") +
                           EngineName + QStringLiteral("\"."),
                       0);
                return false;
            }
            result = true;
        }
    }
    return result;
}

} // namespace qvnw
