/*
 * Runs the QXV data module. The constructor opens the settings table and its own error-log table.
 * startMeasure reads the engine's row, opens the serial port, makes a QXVSampler over it and feeds
 * the sampler the bytes from each arrival. stopMeasure waits for the sampler, takes its means and
 * closes the port. ComPort and sampler_ are shared by these steps, and closePort takes them down
 * in order. WriteToErrLog appends to the own log, trims it, and falls back to the shared log.
 */
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_DataModule.h"

#include "base/schema/SchemaRegistry.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/EntryGuard.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "plugins/shaftkit/ShaftSettings.h"
#include "shared/general/QVNW_General.h"

namespace qxv {

namespace {

// Once RecordCount passes this, each write deletes the first row before appending. For example,
// 10001 rows become 10000 and then 10001 again.
constexpr int kErrLogMaxRows = 10000;
constexpr qint64 kBusyWaitMs = 5000;

} // namespace

TDM_QVNShaft::TDM_QVNShaft() {
    qvnw::setGeneralVariant(qvnw::GeneralVariant::ShaftPower);
    ventrix::shaftkit::prepareShaftSession(Session_Shaft);
    ventrix::shaftkit::activateSettingsTable(TBL_QVNShaft, ventrix::schema::kShaftLqtTable);
    TBL_ErrLog.setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
    TBL_ErrLog.setTableName(QString::fromLatin1(ventrix::schema::kErrLogTable));
    if (const platform::db::TableDef* def =
            ventrix::schema::declaredTable(QString::fromLatin1(ventrix::schema::kErrLogTable)))
        TBL_ErrLog.setFieldDefs(*def);
    qvnw::ActivateTable(TBL_ErrLog, QString(), QString(), QString(), {}, true, false);
}

TDM_QVNShaft::~TDM_QVNShaft() {
    closePort();
    TBL_QVNShaft.Close();
    TBL_ErrLog.Close();
    Session_Shaft.close();
}

void TDM_QVNShaft::closePort() {
    // The sampler is stopped first, and the byte callback is cleared before the port closes. The
    // sampler is freed before the port, since it was built over *ComPort.
    if (sampler_)
        sampler_->stop();
    if (ComPort) {
        ComPort->setOnBytesArrived({});
        ComPort->close();
    }
    sampler_.reset();
    ComPort.reset();
}

std::optional<ShaftSettings> TDM_QVNShaft::settingsOf(const QString& engineName) {
    platform::db::Table& t = TBL_QVNShaft;
    if (!t.Active() || !t.FindKey({engineName}))
        return std::nullopt;
    ShaftSettings s;
    s.EngineName = t.FieldByName(QStringLiteral("EngineName")).AsString();
    s.LQTNo = t.FieldByName(QStringLiteral("LQTNo")).AsInteger();
    // Whether the field is null is kept apart from its value, so startMeasure can tell a blank
    // port from a set one.
    s.comPortSet = !t.FieldByName(QStringLiteral("ComPort")).IsNull();
    s.ComPort = t.FieldByName(QStringLiteral("ComPort")).AsInteger();
    s.BaudRate = t.FieldByName(QStringLiteral("BaudRate")).AsInteger();
    s.AutoMode = t.FieldByName(QStringLiteral("AutoMode")).AsBoolean();
    return s;
}

void TDM_QVNShaft::WriteToErrLog(const QString& unitName, const QString& functionName, const QString& message,
                                 uint8_t critical) {
    try {
        if (!TBL_ErrLog.Active())
            throw std::runtime_error("ErrLog.DB is not open");
        if (TBL_ErrLog.RecordCount() > kErrLogMaxRows) {
            TBL_ErrLog.First();
            platform::db::deleteOrRaise(TBL_ErrLog);
        }
        platform::db::appendAndPost(TBL_ErrLog, [&] {
            TBL_ErrLog.FieldByName(QStringLiteral("Date"))
                .setAsString(platform::rtl::FormatDateTime(QStringLiteral("dd-mmm-yyyy hh:nn:ss"),
                                                           platform::time::now()));
            TBL_ErrLog.FieldByName(QStringLiteral("UnitName")).setAsString(unitName);
            TBL_ErrLog.FieldByName(QStringLiteral("FunctionName")).setAsString(functionName);
            TBL_ErrLog.FieldByName(QStringLiteral("MessageStr")).setAsString(message);
            TBL_ErrLog.FieldByName(QStringLiteral("Critial")).setAsInteger(critical);
        });
    } catch (const std::exception& e) {
        // The shared log takes the row, with why the own one could not.
        ventrix::reportEntryFailure(qPrintable(unitName), qPrintable(functionName),
                                    message + QStringLiteral(" (own error log: %1)").arg(e.what()),
                                    corvel::errLogOnly);
    }
    // The message box is shown for errSimpleBox even when the row could not be written to the own
    // log.
    if (critical == ventrix::errorlog::errSimpleBox)
        platform::ui::ShowMessage(message);
}

void TDM_QVNShaft::startMeasure(const QString& engineName) {
    const std::optional<ShaftSettings> s = settingsOf(engineName);
    if (!s)
        return;
    const auto portRow = [&](const QString& why) {
        WriteToErrLog(QString::fromLatin1(kCommUnit), QStringLiteral("SP_StartMeasure"),
                      QStringLiteral("No shaft power and speed are measured for engine \"%1\": %2")
                          .arg(engineName, why),
                      ventrix::errorlog::errLogOnly);
    };
    // An unset port, or a port number below 1, is logged and leaves no sampler, so a later
    // stopMeasure returns empty values.
    if (!s->comPortSet || s->ComPort < 1) {
        portRow(QStringLiteral("its QXV COM port is not set. Choose the port in the shaft-power set-up."));
        return;
    }
    platform::serial::PortSettings port;
    port.comPort = s->ComPort;
    port.baudRate = s->BaudRate;
    ComPort = std::make_unique<platform::serial::SerialPort>(port);
    if (!ComPort->open()) {
        portRow(QStringLiteral("COM%1 could not be opened: %2").arg(s->ComPort).arg(ComPort->errorString()));
        ComPort.reset();
        return;
    }
    sampler_ = std::make_unique<QXVSampler>(*ComPort, rows_, s->AutoMode, s->LQTNo);
    ComPort->setOnBytesArrived([this] {
        // Both pointers are checked because closePort resets them.
        if (sampler_ && ComPort)
            sampler_->feed(ComPort->readAvailable(0));
    });
    sampler_->start();
}

ShaftValues TDM_QVNShaft::stopMeasure() {
    // A run that never got a sampler, for example because of a missing row or a port that failed,
    // gives empty ShaftValues.
    if (!sampler_)
        return {};
    platform::time::waitUntil([this] { return !sampler_->Busy(); }, kBusyWaitMs);
    const ShaftValues means = sampler_->finish();
    closePort();
    return means;
}

// ---- the plug-in's one data module ----

ventrix::shaftkit::ModuleSlot<TDM_QVNShaft>& slot() {
    static ventrix::shaftkit::ModuleSlot<TDM_QVNShaft> module;
    return module;
}

TDM_QVNShaft* DM_QVNShaft() {
    return slot().get();
}

void startMeasure(const QString& engineName) {
    slot().startAnew([&](TDM_QVNShaft& dm) { dm.startMeasure(engineName); });
}

ShaftValues stopMeasure() {
    return slot().stopAndFree(ShaftValues{}, [](TDM_QVNShaft& dm) { return dm.stopMeasure(); });
}

void unloadPlugin() {
    // No stop runs first here; the module's destructor closes the sampler and the port through
    // closePort.
    slot().free();
}

} // namespace qxv
