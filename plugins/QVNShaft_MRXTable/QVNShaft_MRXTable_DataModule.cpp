/*
 * Samples one MRX run for one engine. startMeasure looks up the engine's settings row and points
 * the MRX data session at the alias folder. It opens the instant and options tables, writes the
 * engine's LQT into the options row, and arms the timer. Each tick reads the instant table's
 * single row and passes it to MrxAverager, which counts each new log entry once and sums its power
 * and speed; counted and unreadable rows also go to the optional entry view. stopMeasure waits for
 * a running tick, stops the timer, sets the options LQT back to 0 and returns the means. The
 * module sits in a static slot, so start, stop and unload all reach the same instance.
 */
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_DataModule.h"

#include "base/schema/TableNames.h"
#include "common/CorvelInterface.h"
#include "platform/db/DbErrors.h"
#include "platform/os/Folders.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Wait.h"
#include "plugins/shaftkit/ShaftSettings.h"
#include "shared/general/QVNW_General.h"

#include <QFileInfo>
#include <cmath>

namespace mrx {

namespace {

// This is the longest time stopMeasure waits for a tick to clear Busy; after it, the stop goes
// ahead anyway.
constexpr qint64 kBusyWaitMs = 5000;

// A null field gives nothing, and so does an infinite or NaN value, so take() reports the row as
// Unreadable instead of adding a non-number to the sums.
std::optional<double> numberOf(const platform::db::Field& field) {
    if (field.IsNull())
        return std::nullopt;
    const double value = field.AsFloat();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Errors from the tick, the start clean-up, the stop and unload are only logged, under the
// plug-in's unit name.
void logRow(const QString& routine, const QString& message) {
    corvel::CorvelErrorSink().logError(QString::fromLatin1(kPluginUnit), routine, message,
                                       ventrix::errorlog::errLogOnly);
}

} // namespace

// ---- MrxAverager ----

void MrxAverager::reset(const QDateTime& lastLogTime) {
    *this = MrxAverager();
    // Taking the PrevLogTime that is current at start means the entry already in the table is not
    // counted; only entries the MRX program logs later are counted.
    last_ = lastLogTime;
}

// Example: last_ is T0 and a row has NewDataSet set and PrevLogTime T1 with both numbers present,
// so it is Counted and count_ becomes 1. The same row on the next tick gives Nothing because T1
// now equals last_.
MrxAverager::Outcome MrxAverager::take(const InstantRow& row) {
    if (!row.NewDataSet || row.PrevLogTime == last_)
        return Outcome::Nothing;
    // last_ moves on before the number check, so an unreadable entry is reported once, not on
    // every tick, and it is never counted.
    last_ = row.PrevLogTime;
    if (!row.power || !row.speed)
        return Outcome::Unreadable;
    powerSum_ += *row.power;
    speedSum_ += *row.speed;
    ++count_;
    return Outcome::Counted;
}

// For example, 2 entries give 0 and 0, while 3 entries of 100, 110 and 120 kW give a mean power of
// 110.
std::pair<double, double> MrxAverager::means() const {
    if (count_ <= kMinEntries)
        return {0, 0};
    return {powerSum_ / count_, speedSum_ / count_};
}

// ---- TDM_QVNShaft ----

TDM_QVNShaft::TDM_QVNShaft() {
    qvnw::setGeneralVariant(qvnw::GeneralVariant::ShaftPower);
    ventrix::shaftkit::prepareShaftSession(Session_QVNShaft);
    ventrix::shaftkit::activateSettingsTable(TBL_QVNShaft, ventrix::schema::kShaftMrxTableTable);
    // The callback captures this, so the destructor stops the timer before anything else.
    timer_.setCallback([this] { Timer_SampleIntervalTimer(); });
    // The interval is only set here; the timer starts in startMeasure.
    timer_.setInterval(kSampleIntervalMs);
}

TDM_QVNShaft::~TDM_QVNShaft() {
    timer_.stop();
    // The timer is already stopped, so no tick can read a table while it closes.
    closeMrxTables();
    TBL_QVNShaft.Close();
    Session_QVNShaft.close();
}

void TDM_QVNShaft::closeMrxTables() {
    TBL_MRXInstant.Close();
    TBL_MRXOptions.Close();
    Session_MRXData.close();
}

std::optional<MrxSettings> TDM_QVNShaft::settingsOf(const QString& engineName) {
    platform::db::Table& t = TBL_QVNShaft;
    // FindKey puts the cursor on the engine's row, and the FieldByName reads below take their
    // values from that row.
    if (!t.Active() || !t.FindKey({engineName}))
        return std::nullopt;
    MrxSettings s;
    s.EngineName = t.FieldByName(QStringLiteral("EngineName")).AsString();
    s.MRXAlias = t.FieldByName(QStringLiteral("MRXAlias")).AsString();
    s.MRXInstantTableName = t.FieldByName(QStringLiteral("MRXInstantTableName")).AsString();
    s.MRXOptionsTableName = t.FieldByName(QStringLiteral("MRXOptionsTableName")).AsString();
    s.LQT = t.FieldByName(QStringLiteral("LQT")).AsInteger();
    return s;
}

void TDM_QVNShaft::writeOptionsLqt(int lqt) {
    platform::db::Table& t = TBL_MRXOptions;
    t.First();
    // The LQT lives in the first row of the options table, so an empty table cannot take it.
    if (t.Eof())
        throw platform::db::EDatabaseError(
            QStringLiteral("The MRX options table %1 has no row to take the LQT number.").arg(t.TableName()));
    platform::db::editAndPost(t, [&] { t.FieldByName(QStringLiteral("LQT")).setAsInteger(lqt); });
}

InstantRow TDM_QVNShaft::readInstant() {
    platform::db::Table& t = TBL_MRXInstant;
    // An open connection still reads a file that was deleted under it: those rows are no news.
    if (!QFileInfo::exists(t.filePath()))
        throw platform::db::EDatabaseError(QStringLiteral("the table %1 is gone").arg(t.filePath()));
    // Refresh and First run on every tick so each read sees what the MRX program last wrote, not a
    // row from an earlier read.
    t.Refresh();
    t.First();
    if (t.Eof())
        throw platform::db::EDatabaseError(
            QStringLiteral("The MRX instant table %1 has no row.").arg(t.TableName()));
    InstantRow row;
    row.NewDataSet = t.FieldByName(QStringLiteral("NewDataSet")).AsBoolean();
    row.PrevLogTime = t.FieldByName(QStringLiteral("PrevLogTime")).AsDateTime();
    row.power = numberOf(t.FieldByName(QStringLiteral("Shaft Power")));
    row.speed = numberOf(t.FieldByName(QStringLiteral("Shaft Speed")));
    return row;
}

void TDM_QVNShaft::startMeasure(const QString& engineName) {
    Busy = true;
    const std::optional<MrxSettings> s = settingsOf(engineName);
    // For an unknown engine no table is opened and no timer runs, so a later stop finds count 0
    // and returns 0 and 0.
    if (!s) {
        Busy = false;
        return;
    }
    try {
        const QString aliasPath = qvnw::GetAliasPath(Session_MRXData, s->MRXAlias);
        if (aliasPath.isEmpty())
            throw platform::db::EDatabaseError(
                QStringLiteral("the database alias \"%1\" is unknown or has no path").arg(s->MRXAlias));
        Session_MRXData.setNetFileDir(aliasPath);
        Session_MRXData.setPrivateDir(platform::os::makePrivateFolder(
            platform::os::joinPath(platform::os::privateTempFolder(), "MRXData")));
        // Both tables are opened the same way, on the engine's alias.
        for (auto [table, name] : {std::pair{&TBL_MRXInstant, s->MRXInstantTableName},
                                   std::pair{&TBL_MRXOptions, s->MRXOptionsTableName}}) {
            table->setDatabaseName(s->MRXAlias);
            table->setTableName(name);
            table->Open();
        }
        lqt_ = s->LQT;
        writeOptionsLqt(lqt_);
        // The flag is set only after the write succeeds, so a failure before this point leaves the
        // options row alone.
        optionsWritten_ = true;
        // If reading the instant table fails here, the start is aborted through the catch below.
        averager_.reset(readInstant().PrevLogTime);
        timer_.start(kSampleIntervalMs);
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        timer_.stop();
        if (optionsWritten_) {
            try {
                writeOptionsLqt(0);
            } catch (const std::exception& reset) {
                logRow(
                    QStringLiteral("SP_StartMeasure"),
                    QStringLiteral("The LQT number of the MRX options table could not be set back to 0: %1")
                        .arg(QString::fromUtf8(reset.what())));
            }
            optionsWritten_ = false;
        }
        closeMrxTables();
        Busy = false;
        throw platform::db::EDatabaseError(
            QStringLiteral(
                "The MRX shaft-power tables of engine \"%1\" cannot be used: %2. Check the alias and "
                "the tables in the shaft-power set-up and that the MRX program runs.")
                .arg(engineName, why));
    }
    Busy = false;
}

void TDM_QVNShaft::Timer_SampleIntervalTimer() {
    Busy = true;
    try {
        const InstantRow row = readInstant();
        const MrxAverager::Outcome outcome = averager_.take(row);
        // The view gets the count, the LQT, the log time, the power with no decimals and the speed
        // with one decimal. An Unreadable row gives empty cells with "Error" for power and speed,
        // and Nothing gives no line.
        if (outcome == MrxAverager::Outcome::Counted && view_)
            view_({QString::number(averager_.count()), QString::number(lqt_),
                   platform::rtl::FormatDateTime(QStringLiteral("dd mmm yyyy  hh:nn:ss"), row.PrevLogTime),
                   platform::rtl::FormatFloat(QStringLiteral("#"), *row.power),
                   platform::rtl::FormatFloat(QStringLiteral("#.0"), *row.speed)});
        else if (outcome == MrxAverager::Outcome::Unreadable && view_)
            view_({QString(), QString(), QString(), QStringLiteral("Error"), QStringLiteral("Error")});
    } catch (const std::exception& e) {
        // A failed read only loses this sample; the timer keeps running and Busy is still cleared
        // below.
        logRow(QStringLiteral("Timer_SampleIntervalTimer"),
               QStringLiteral("The MRX instant table could not be read; this sample is skipped: %1")
                   .arg(QString::fromUtf8(e.what())));
    }
    Busy = false;
}

std::pair<double, double> TDM_QVNShaft::stopMeasure() {
    platform::time::waitUntil([this] { return !Busy; }, kBusyWaitMs);
    timer_.stop();
    std::pair<double, double> means = averager_.means();
    // For example, entries large enough that their sum overflows to infinity give a mean that is
    // not finite.
    if (!std::isfinite(means.first) || !std::isfinite(means.second)) {
        // Entries too large for any engine add up beyond any number: they give no mean.
        logRow(
            QStringLiteral("SP_StopMeasure"),
            QStringLiteral("The mean shaft power and speed of the %1 log entries of the run are %2 kW and %3 "
                           "rpm, which is no number an engine gives; the run gives no shaft power and speed "
                           "(0 and 0). Check the MRX program's logging.")
                .arg(averager_.count())
                .arg(platform::rtl::FloatToText(means.first), platform::rtl::FloatToText(means.second)));
        means = {0, 0};
    }
    if (optionsWritten_) {
        // The flag is cleared before the write, so a write that raises is not retried by a later
        // stop such as the one unload runs.
        optionsWritten_ = false;
        writeOptionsLqt(0);
    }
    closeMrxTables();
    return means;
}

// ---- the plug-in's one data module ----

ventrix::shaftkit::ModuleSlot<TDM_QVNShaft>& slot() {
    // A function-local static, so there is one module for the whole plug-in, made on first use.
    static ventrix::shaftkit::ModuleSlot<TDM_QVNShaft> module;
    return module;
}

TDM_QVNShaft* DM_QVNShaft() {
    return slot().get();
}

void startMeasure(const QString& engineName) {
    slot().startAnew([&](TDM_QVNShaft& dm) { dm.startMeasure(engineName); });
}

std::pair<double, double> stopMeasure() {
    return slot().stopAndFree(std::pair<double, double>{0, 0},
                              [](TDM_QVNShaft& dm) { return dm.stopMeasure(); });
}

void unloadPlugin() {
    // A run the host did not stop still tells the MRX program to stop logging.
    try {
        // Any error from the stop is only logged, so the slot is still freed below.
        stopMeasure();
    } catch (const std::exception& e) {
        logRow(
            QStringLiteral("VentrixPlugin_Unload"),
            QStringLiteral("The MRX options table could not be reset: %1").arg(QString::fromUtf8(e.what())));
    }
    slot().free();
}

} // namespace mrx
