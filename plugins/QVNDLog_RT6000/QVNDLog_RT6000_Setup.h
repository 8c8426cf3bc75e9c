#pragma once
// The set-up of the datalogger installation (TFRM_DataloggerSetup's logic): communication boxes, engine
// boxes with their analog and counter channels, portable dataloggers with the sensors of the catalogue, and
// per engine the speed pick-up and the engine channels. It works on the plug-in's tables and its copy of the
// main data module; the window only shows it (QVNDLog_RT6000_SetupDialog.*). Questions and messages go
// through the platform's dialog seam.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform::db {
class Table;
}
namespace qvnw {
class TDM_QVNW;
}

namespace rt6000 {

class TDM_Datalogger;

inline constexpr char kSetupUnit[] = "QVNW_RT6000_Config";
inline constexpr char kSetupCaption[] = "QVN-6000 Datalogger Setup";
inline constexpr int kSetupHelpContext = 23;

// A row of the set-up's unit; criticality 1 shows it in the error box too.
void setupRow(const char* routine, const QString& message, uint8_t criticality);

// Which body the set-up shows and on which page it opens.
enum class SetupForm { Full, EnginePage, UserConfigOnly };
enum SetupPage { PageCommunication = 0, PageEngineDataloggers = 1, PageDataloggers = 2, PageEngineSetup = 3 };

// What a sensor group lets the user edit, from the catalogue row of its type.
struct SensorEnabling {
    bool sensitivity = true;
    bool offset = true;
    bool signalConv = true;
    bool stabilized = false; // cylinder sensor only
};

class TRt6000Setup {
public:
    // FormCreate: first rows, the repaired serial settings of the first communication box (posted by OK),
    // the pick lists, the sensor lists from Sensors.DB, the channel tables filtered on the first engine box,
    // the engine channels on the current engine.
    TRt6000Setup(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, SetupForm form);
    // FormDestroy: the after-scroll handler of A-Boxes.DB removed.
    ~TRt6000Setup();
    TRt6000Setup(const TRt6000Setup&) = delete;
    TRt6000Setup& operator=(const TRt6000Setup&) = delete;

    // ---- communication boxes ----
    void AddNetwork();
    void DeleteNetwork();
    // The detail page of the current box's connection: 0 RS-232, 1 USB, -1 hidden.
    int commDetailsPage() const { return commDetailsPage_; }
    void PCConnTypeChange();

    // ---- engine dataloggers ----
    void AddEngineDatalogger();
    void DeleteEngineDatalogger();
    void EditSerialNo();
    // Filters the channel tables on the current engine box (a click or an arrow key in its grid).
    void followEngineBox();
    void analogCellClick();
    void counterCellClick();
    void channelColEnter() { clearEnabled_ = true; }
    void ClearChannel();
    void leaveEngineDataloggersPage() { clearVisible_ = false; }
    bool clearVisible() const { return clearVisible_; }
    bool clearEnabled() const { return clearEnabled_; }
    const QString& clearCaption() const { return clearCaption_; }
    const QString& clearChannelTable() const { return clearChannelTable_; }

    // ---- portable dataloggers ----
    void AddDatalogger();
    void DeleteDatalogger();
    void CylSensorTypeChange(const QString& name);
    void FuelSensorTypeChange(const QString& name);
    void CylTempSensorTypeChange(const QString& name);
    const SensorEnabling& cylEnabling() const { return cyl_; }
    const SensorEnabling& fuelEnabling() const { return fuel_; }
    const SensorEnabling& cylTempEnabling() const { return cylTemp_; }
    bool cylTempGroupEnabled() const { return cylTempGroupEnabled_; }

    // ---- engine set-up ----
    void engineCellClick();
    void engineChannelsCellClick();
    void engineChannelsColExit();
    void BrowseDynamicReport();
    bool sourceReadOnly() const { return sourceReadOnly_; }
    bool channelReadOnly() const { return channelReadOnly_; }

    // ---- automatic detection (QVNDLog_RT6000_SetupDetect.cpp) ----
    // The engine box's own serial number, through the identification dialog, on the communication box the
    // engine box names; set in the row (OK posts it).
    void AutoSerialNo();
    // Counts the engine's speed pulses and places its index pulse with the portable datalogger, then checks
    // the new settings; while it runs, a second call cancels it.
    void AutoPulseCount();
    bool pulseCountRunning() const { return pulseCountRunning_; }
    QString pulseCountCaption() const {
        return pulseCountRunning_ ? QStringLiteral("Cancel") : QStringLiteral("Auto");
    }

    // Posts the pending edits of A-, B-, C-Boxes.DB and Engines.DB; false (with a row and a message) when
    // one cannot be saved, and the set-up stays open.
    bool OK();
    // Drops the pending edits.
    void Cancel();

    SetupForm form() const { return form_; }
    int firstPage() const { return form_ == SetupForm::EnginePage ? PageEngineSetup : PageCommunication; }

    QStringList cylSensorTypes, fuelSensorTypes, cylTempSensorTypes;
    QStringList channelPickList{"Ana0", "Ana1", "Ana2", "Ana3", "Ana4", "Pulse0"};
    QStringList analogTypes, displayTypes, sourcePickList, cylinderPickList, screenTabs;

    TDM_Datalogger& dl;
    qvnw::TDM_QVNW& dm;

private:
    void fillSensorLists();
    void FillSourcePickList();
    void FillCylinderPickList();
    void filterChannels(int serial);
    void filterEngineChannels();
    void applyCylEnabling();
    void sensorTypeChange(const char* prefix, const QString& name, const QString& what, SensorEnabling& out,
                          bool cylinder);
    // Asks for a new box's serial number; empty when cancelled or refused (with the message).
    QString askNewSerial(platform::db::Table& t, const QString& caption, const QString& prompt,
                         int maxSerial);

    SetupForm form_;
    int commDetailsPage_ = -1;
    bool clearVisible_ = false;
    bool clearEnabled_ = false;
    QString clearCaption_;
    QString clearChannelTable_;
    SensorEnabling cyl_, fuel_, cylTemp_;
    bool cylTempGroupEnabled_ = false;
    bool sourceReadOnly_ = false;
    bool channelReadOnly_ = false;
    bool pulseCountRunning_ = false;
};

} // namespace rt6000
