#pragma once
// The plug-in's data module TDM_QVNShaft (unit QVNShaft_MRXTable_Datamodule): its settings table
// Shaft_MRXTable.DB, the MRX program's instant and options tables, and the 5 s sampling of one run from
// SP_StartMeasure to SP_StopMeasure (or the unload hook).

#include "base/errorlog/ErrorSink.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/time/Timer.h"
#include "plugins/shaftkit/ShaftModule.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mrx {

inline constexpr char kPluginUnit[] = "QVNShaft_MRXTable";
inline constexpr int kSampleIntervalMs = 5000;
// A run with this many log entries or fewer yields no means.
inline constexpr int kMinEntries = 2;

// The engine's settings row.
struct MrxSettings {
    QString EngineName;
    QString MRXAlias;
    QString MRXInstantTableName;
    QString MRXOptionsTableName;
    int LQT = 0;
};

// One look at the instant table's current row.
struct InstantRow {
    bool NewDataSet = false;
    QDateTime PrevLogTime;
    std::optional<double> power; // nothing when blank or not a number
    std::optional<double> speed;
};

// The counting rule of a run: a new log entry is counted once, when NewDataSet is set and PrevLogTime
// differs from the last one seen.
class MrxAverager {
public:
    enum class Outcome { Nothing, Counted, Unreadable };
    void reset(const QDateTime& lastLogTime);
    Outcome take(const InstantRow& row);
    int count() const { return count_; }
    // Means of power and speed; 0 and 0 with kMinEntries entries or fewer.
    std::pair<double, double> means() const;

private:
    QDateTime last_;
    double powerSum_ = 0, speedSum_ = 0;
    int count_ = 0;
};

// What the test window shows of each new entry: "Log#", "LQT no.", "MRX date/time", power, speed.
using EntryView = std::function<void(const QStringList& cells)>;

class TDM_QVNShaft {
public:
    // DM_QVNShaft_MRXTableCreate: the settings session on the data folder and its table opened.
    TDM_QVNShaft();
    // Stops the timer and closes every table; the options row is reset by stopMeasure, not here.
    ~TDM_QVNShaft();
    TDM_QVNShaft(const TDM_QVNShaft&) = delete;
    TDM_QVNShaft& operator=(const TDM_QVNShaft&) = delete;

    std::optional<MrxSettings> settingsOf(const QString& engineName);

    // Opens the MRX tables of the engine, tells the MRX program its LQT and starts the timer. A fault puts
    // the options LQT back to 0 when it was written, closes the tables and raises with what failed.
    void startMeasure(const QString& engineName);
    void Timer_SampleIntervalTimer();
    // Waits up to 5 s for a tick, stops the timer, sets the options LQT to 0 when the table was opened and
    // gives the means.
    std::pair<double, double> stopMeasure();

    bool Busy = true;
    bool sampling() const { return timer_.isEnabled(); }
    const MrxAverager& averager() const { return averager_; }
    void setEntryView(EntryView view) { view_ = std::move(view); }

    platform::db::Session Session_QVNShaft{QStringLiteral("MainSession")};
    platform::db::Table TBL_QVNShaft{&Session_QVNShaft};
    platform::db::Session Session_MRXData{QStringLiteral("DataSession")};
    platform::db::Table TBL_MRXInstant{&Session_MRXData};
    platform::db::Table TBL_MRXOptions{&Session_MRXData};

private:
    InstantRow readInstant();
    void writeOptionsLqt(int lqt);
    void closeMrxTables();

    MrxAverager averager_;
    int lqt_ = 0;
    bool optionsWritten_ = false;
    platform::time::Timer timer_;
    EntryView view_;
};

// ---- the plug-in's one data module ----
ventrix::shaftkit::ModuleSlot<TDM_QVNShaft>& slot();
TDM_QVNShaft* DM_QVNShaft();
using CallModule = ventrix::shaftkit::CallModule<TDM_QVNShaft>;

// The entry points' work. startMeasure raises when the MRX tables cannot be used (the module is freed
// then, as no SP_StopMeasure follows).
void startMeasure(const QString& engineName);
std::pair<double, double> stopMeasure();
void unloadPlugin();

} // namespace mrx
