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

#include <optional>

namespace rt6000 {

using platform::db::Table;

namespace {

constexpr char kPulseRoutine[] = "BTN_BBoxAutoPulseCountClick";
constexpr uint8_t kCountPrepareMode = 2;
// The portable datalogger cannot count fewer pulses reliably: those are set by hand.
constexpr int kFewestCountedPulses = 4;
// Per cent of a pulse gap; the engine's field holds no more.
constexpr double kHighestIndexPosition = 99.0;
// A measurement asks MeasurePoints - 2 samples of each pulse gap, and a gap must keep one.
constexpr int kFewestGapPoints = 3;

// Clears the running flag however the detection ends.
struct RunningFlag {
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    bool& flag_;
};

// What the detection sets in the engine: speed pulses per revolution and the index pulse's position.
struct PulseSetup {
    int count = 0;
    double position = 0;
};

QString percent(double value) {
    return platform::rtl::FormatFloat(QStringLiteral("0.#"), value);
}

// The most pulses a revolution may have: the most n with MeasurePoints(setting, n) >= 3. As points div n is
// 3 or more exactly when n is at most points div 3, that is MeasurePoints(setting, 3).
int mostPulses(qvnw::TDM_QVNW& dm) {
    return MeasurePoints(
        dm.TBL_EngineTypes.FieldByName(QStringLiteral("PointPSegMultRpmPulsePRev")).AsInteger(),
        kFewestGapPoints);
}

bool indexInsideItsGap(double position) {
    return position > 0 && position <= kHighestIndexPosition;
}

QString enginesValues(Table& engines) {
    return QStringLiteral("The engine keeps %1 pulses with the index pulse at %2 %.")
        .arg(engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).AsString(),
             percent(engines.FieldByName(QStringLiteral("RpmIndexPulsePos")).AsFloat()));
}

// True for a count the engine can take; false with a row that names what the box replied.
bool possibleCount(qvnw::TDM_QVNW& dm, const PulseSetup& counted) {
    const int most = mostPulses(dm);
    if (counted.count >= kFewestCountedPulses && counted.count <= most && indexInsideItsGap(counted.position))
        return true;
    setupRow(kPulseRoutine,
             QStringLiteral("The portable datalogger counted %1 speed pulses per revolution with the index "
                            "pulse at %2 %, which no flywheel of this engine can have: %3 to %4 pulses (each "
                            "pulse gap keeps a sample of the measurement) and the index pulse above 0 and at "
                            "most %5 % of its gap. ")
                     .arg(counted.count)
                     .arg(platform::rtl::FloatToStr(counted.position))
                     .arg(kFewestCountedPulses)
                     .arg(most)
                     .arg(percent(kHighestIndexPosition)) +
                 enginesValues(dm.TBL_Engines),
             // The box of the failed count that follows sends the user to the error log for this.
             corvel::errLogOnly);
    return false;
}

// Step 4: the count of the portable datalogger, or two pulses; nothing when the engine stays as it is.
std::optional<PulseSetup> countedPulses(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    if (dm.TBL_Engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).AsInteger() == 2)
        return PulseSetup{2, 50};
    PulseSetup counted;
    const bool replied = comm.CBox_CountRPMPulses(counted.count, counted.position);
    if (comm.UserAbort)
        return std::nullopt;
    if (replied && possibleCount(dm, counted))
        return counted;
    setupRow(kPulseRoutine,
             QStringLiteral("Unable to read RPM pulses automatically.\rPlease check error log for details. "
                            "Please note that\rless than 4 pulses need to be set manually."),
             corvel::errSimpleBox);
    const QString network = dl.TBL_ABoxes.FieldByName(QStringLiteral("NetworkID")).AsString();
    // A refused two-pulse set-up leaves the engine as it was.
    if (platform::ui::MessageDlg(
            QStringLiteral("Do you want to automatically configure index pulse pos. with "
                           "2 pulses cofiguration \"") +
                network + QStringLiteral("\""),
            platform::ui::DialogType::Warning, platform::ui::Buttons::YesNo) != platform::ui::mrYes)
        return std::nullopt;
    return PulseSetup{2, 50};
}

// Steps 5 to 9: the portable datalogger measures with the new settings; the engine takes them only when the
// check finds the pulses it counted.
bool checkAndKeep(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm, PulseSetup setup) {
    QVNW_RT6000_Communication& comm = dl.Comm;
    Table& engines = dm.TBL_Engines;
    TEngineSetup sent = engineSetup(dm);
    sent.RpmPulsesPerRev = setup.count;
    sent.RpmIndexPulsePos = setup.position;
    bool ok = comm.CBox_SendSetup(sent) && !comm.UserAbort;
    double rpm = 0;
    QStringList angles;
    if (!comm.UserAbort && !comm.CBox_RPMTestMeasurement(rpm, angles))
        setupRow(kPulseRoutine,
                 QStringLiteral("Unable to read RPM signal in routine: \"CBox_RPMTestMeasurement\" "),
                 corvel::errBeep);
    if (setup.count == 2 && !comm.UserAbort) {
        double angle = 0;
        if (!angles.isEmpty() && platform::rtl::TryStrToFloat(angles.first(), angle)) {
            const double position = angle / 180.0 * 100.0;
            if (!indexInsideItsGap(position)) {
                setupRow(
                    kPulseRoutine,
                    QStringLiteral("The first pulse angle %1 puts the index pulse at %2 % of its gap, "
                                   "where it must lie above 0 and at most at %3 %. Check the speed pick-up "
                                   "and the flywheel, then run the detection again. ")
                            .arg(angles.first(), percent(position), percent(kHighestIndexPosition)) +
                        enginesValues(engines),
                    corvel::errSimpleBox);
                return false;
            }
            setup.position = position;
        }
        ok = true;
    }
    if (!comm.UserAbort && angles.size() != setup.count + 1) {
        setupRow(kPulseRoutine,
                 QStringLiteral("There was a error when checking your new settings\rDatalogger found ") +
                     QString::number(setup.count) +
                     QStringLiteral(" pulses, but then testing\rthe new settings the datalogger found ") +
                     QString::number(angles.size() - 1) +
                     QStringLiteral("pulses.\rPlease run the test again."),
                 corvel::errSimpleBox);
        ok = false;
    }
    if (!ok || comm.UserAbort)
        return false;
    platform::db::editAndPost(engines, [&] {
        engines.FieldByName(QStringLiteral("RpmPulsesPerRev")).setAsInteger(setup.count);
        engines.FieldByName(QStringLiteral("RpmIndexPulsePos")).setAsFloat(setup.position);
    });
    return true;
}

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
    // Whatever happens once the preparation began, the lights go off, the engine boxes off and the port
    // closes.
    try {
        if (PrepareMeasurement(engineNo, kCountPrepareMode, false, false, 0, 1))
            if (const std::optional<PulseSetup> counted = countedPulses(dl, dm))
                ok = checkAndKeep(dl, dm, *counted);
    } catch (const std::exception& e) {
        setupRow(kPulseRoutine,
                 QStringLiteral("The speed pulses could not be detected: %1. The engine keeps its settings.")
                     .arg(QString::fromUtf8(e.what())),
                 corvel::errSimpleBox);
        ok = false;
    }
    ok = ok && !comm.UserAbort;
    FinishMeasurement();
    if (ok)
        platform::ui::MessageDlg(QStringLiteral("Number of RPM pulses and Index position\rare successfully "
                                                "configured."),
                                 platform::ui::DialogType::Information, platform::ui::Buttons::OK);
}

} // namespace rt6000
