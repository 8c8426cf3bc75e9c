// The set-up's two automatic detections: an engine box's serial number from the box itself, and the
// engine's speed pulses and index position counted by the portable datalogger.

#include "common/CorvelConstants.h"
#include "platform/db/Table.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_EngineBoxID.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Measure.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Prepare.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Setup.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace rt6000 {

using platform::db::Table;

namespace {

constexpr char kPulseRoutine[] = "BTN_BBoxAutoPulseCountClick";
constexpr uint8_t kCountPrepareMode = 2;

void setEngine(Table& engines, const char* field, double value) {
    platform::db::editAndPost(engines, [&] { engines.FieldByName(QLatin1String(field)).setAsFloat(value); });
}

// Clears the running flag however the detection ends.
struct RunningFlag {
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    bool& flag_;
};

} // namespace

void TRt6000Setup::AutoSerialNo() {
    Table& b = dl.TBL_BBoxes;
    if (!b.Active() || (b.IsEmpty() && b.State() != platform::db::DataSetState::Insert))
        return;
    const QString network = b.FieldByName(QStringLiteral("NetworkID")).AsString();
    // The engine box's communication box decides the port the identification listens on.
    if (network.isEmpty() || !dl.TBL_ABoxes.FindKey({network})) {
        platform::ui::ShowMessage(QStringLiteral("Please select a NetworkID for this Datalogger"));
        return;
    }
    const QString serial = IdentifyEngineBox();
    if (serial.isEmpty())
        return;
    bool whole = false;
    const int number = serial.toInt(&whole);
    if (!whole || number < 1 || number > 32767) {
        platform::ui::MessageDlg(QStringLiteral("The engine box reported the serial number \"") + serial +
                                     QStringLiteral("\", which cannot be stored (1 to 32767). Check the box "
                                                    "and try again."),
                                 platform::ui::DialogType::Error, platform::ui::Buttons::OK);
        return;
    }
    if (b.State() == platform::db::DataSetState::Browse)
        b.Edit();
    b.FieldByName(QStringLiteral("SerialNo")).setAsInteger(number);
}

void TRt6000Setup::AutoPulseCount() {
    QVNW_RT6000_Communication& comm = dl.Comm;
    if (pulseCountRunning_) {
        comm.UserAbort = true;
        return;
    }
    Table& engines = dm.TBL_Engines;
    if (!engines.Active() || engines.IsEmpty())
        return;
    RunningFlag running(pulseCountRunning_);
    // A pending change of the engine row is kept before the preparation moves the table.
    if (engines.State() != platform::db::DataSetState::Browse)
        platform::db::postOrRaise(engines);
    const int engineNo = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();

    bool ok = false;
    if (PrepareMeasurement(engineNo, kCountPrepareMode, false, false, 0, 1)) {
        int count = 0;
        double position = 0;
        bool counted = true;
        if (engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).AsInteger() == 2) {
            count = 2;
            position = 50;
        } else if (!comm.CBox_CountRPMPulses(count, position) && !comm.UserAbort) {
            setupRow(kPulseRoutine,
                     QStringLiteral(
                         "Unable to read RPM pulses automatically.\rPlease check error log for details. "
                         "Please note that\rless than 4 pulses need to be set manually."),
                     corvel::errSimpleBox);
            const QString network = dl.TBL_ABoxes.FieldByName(QStringLiteral("NetworkID")).AsString();
            counted =
                platform::ui::MessageDlg(
                    QStringLiteral("Do you want to automatically configure index pulse pos. with 2 pulses "
                                   "cofiguration \"") +
                        network + QStringLiteral("\""),
                    platform::ui::DialogType::Warning, platform::ui::Buttons::YesNo) == platform::ui::mrYes;
            if (counted) {
                count = 2;
                position = 50;
            }
        }
        // A refused two-pulse set-up or a cancel leaves the engine as it was.
        if (counted && !comm.UserAbort) {
            platform::db::editAndPost(engines, [&] {
                engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).setAsInteger(count);
                engines.FieldByName(QStringLiteral("RpmIndexPulsePos")).setAsFloat(position);
            });
            ok = comm.CBox_SendSetup(engineSetup(dm)) && !comm.UserAbort;
            double rpm = 0;
            QStringList angles;
            if (!comm.UserAbort && !comm.CBox_RPMTestMeasurement(rpm, angles))
                setupRow(kPulseRoutine,
                         QStringLiteral("Unable to read RPM signal in routine: \"CBox_RPMTestMeasurement\" "),
                         corvel::errBeep);
            if (count == 2 && !comm.UserAbort) {
                double angle = 0;
                if (!angles.isEmpty() && platform::rtl::TryStrToFloat(angles.first(), angle))
                    setEngine(engines, "RpmIndexPulsePos", angle / 180.0 * 100.0);
                ok = true;
            }
            if (!comm.UserAbort && angles.size() != count + 1) {
                setupRow(
                    kPulseRoutine,
                    QStringLiteral("There was a error when checking your new settings\rDatalogger found ") +
                        QString::number(count) +
                        QStringLiteral(" pulses, but then testing\rthe new settings the datalogger found ") +
                        QString::number(angles.size() - 1) +
                        QStringLiteral("pulses.\rPlease run the test again."),
                    corvel::errSimpleBox);
                ok = false;
            }
        }
    }
    ok = ok && !comm.UserAbort;
    FinishMeasurement();
    if (ok)
        platform::ui::MessageDlg(QStringLiteral("Number of RPM pulses and Index position\rare successfully "
                                                "configured."),
                                 platform::ui::DialogType::Information, platform::ui::Buttons::OK);
}

} // namespace rt6000
