#pragma once
// The plug-in's data module TDM_QVNShaft (unit QVNShaft_QXV_Datamodule): its settings table Shaft_LQT.db, its
// own writer of error-log rows, and the port and sampling of one run from SP_StartMeasure to SP_StopMeasure
// (or the unload hook).

#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/serial/SerialPort.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_Protocol.h"
#include "plugins/shaftkit/ShaftModule.h"

#include <QString>
#include <memory>

namespace qxv {

inline constexpr char kPluginUnit[] = "QVNShaft_QXV";

// The settings of one engine as stored.
struct ShaftSettings {
    QString EngineName;
    int LQTNo = 1;
    int ComPort = 1;
    int BaudRate = 9600;
    bool AutoMode = false;
    bool comPortSet = true; // false when the row's ComPort is blank
};

class TDM_QVNShaft {
public:
    // DM_QVNShaftCreate: the session on the data folder and its private folder, then the settings table and
    // the error log opened (created when missing).
    TDM_QVNShaft();
    // Stops a run still going and closes the port, the tables and the session.
    ~TDM_QVNShaft();
    TDM_QVNShaft(const TDM_QVNShaft&) = delete;
    TDM_QVNShaft& operator=(const TDM_QVNShaft&) = delete;

    // The engine's row; nothing when it has none (or the table is closed).
    std::optional<ShaftSettings> settingsOf(const QString& engineName);

    // WriteToErrLog: one row of ErrLog.DB (the oldest dropped beyond 10000 rows); criticality 1 also shows
    // message in a box. A log that is not open, or an append that fails, goes to the shared error log.
    void WriteToErrLog(const QString& unitName, const QString& functionName, const QString& message,
                       uint8_t critical);
    // The same writer for the protocol.
    ventrix::errorlog::ErrorSink& rows() { return rows_; }

    // SP_StartMeasure's work: opens the engine's port and starts sampling. Nothing is started for an engine
    // without a row, or when the port is not set or cannot be opened (a row names the port).
    void startMeasure(const QString& engineName);
    // Waits up to 5 s for a handler, stops sampling, closes the port; the means (0 where nothing counted).
    ShaftValues stopMeasure();

    QXVSampler* sampler() { return sampler_.get(); }
    bool autoMode() const { return sampler_ && sampler_->autoMode(); }

    platform::db::Session Session_Shaft{QStringLiteral("ShaftSession")};
    platform::db::Table TBL_QVNShaft{&Session_Shaft};
    platform::db::Session DefaultSession;
    platform::db::Table TBL_ErrLog{&DefaultSession};

private:
    class Rows : public ventrix::errorlog::ErrorSink {
    public:
        explicit Rows(TDM_QVNShaft& dm) : dm_(dm) {}
        void logError(const QString& unit, const QString& routine, const QString& message,
                      uint8_t criticality, const QString&, const QString&) override {
            dm_.WriteToErrLog(unit, routine, message, criticality);
        }

    private:
        TDM_QVNShaft& dm_;
    };

    void closePort();

    Rows rows_{*this};
    std::unique_ptr<platform::serial::SerialPort> ComPort;
    std::unique_ptr<QXVSampler> sampler_;
};

// ---- the plug-in's one data module ----
ventrix::shaftkit::ModuleSlot<TDM_QVNShaft>& slot();
// The module of the running measurement or call, else null.
TDM_QVNShaft* DM_QVNShaft();
using CallModule = ventrix::shaftkit::CallModule<TDM_QVNShaft>;

// The entry points' work (the C boundary converts and guards).
void startMeasure(const QString& engineName);
ShaftValues stopMeasure();
// Frees everything, whatever the host did before.
void unloadPlugin();

} // namespace qxv
