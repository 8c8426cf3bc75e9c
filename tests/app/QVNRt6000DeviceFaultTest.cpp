// Device faults seen through the real QVN: the simulator on the demo vessel's two-cylinder engine misbehaves
// in the second cylinder (or its preparation), and QVN must end by itself within the bound, with the rows
// that say what happened, the boxes the script expects, and no data set of the failed run; the earlier
// data set stays as it was. A fault the plug-in can ride out stores the run's data set.

#include "tests/app/QVNRt6000Env.h"

#include <functional>

namespace qvnw::test {
namespace {

using ventrix::sim::FaultKind;

struct DeviceFault {
    const char* name;
    std::function<void(ventrix::sim::Scenario&)> provoke;
    // Prompts after the measurement dialog, as script JSON ("" for none).
    const char* prompts;
    // The error log's rows, each by its beginning, in order.
    QStringList rows;
    bool withFuel = false;
    bool stored = false; // the run stores its data set after all
};

void PrintTo(const DeviceFault& fault, std::ostream* os) {
    *os << fault.name;
}

const QString kLost = QStringLiteral("QVNW_RT6000_Communic/CommWaitForReply: The connection on COM");
const QString kUnableToMeasure =
    QStringLiteral("QVNW_RT6000/Datalogger_MeasureCylinde: Unable to measure cylinder. Measurement has been "
                   "aborted.");
const QString kCannotMeasure = QStringLiteral("QVNW_Measure/MeasureCylData: Cannot measure cylinder");
// The error box of a criticality-1 row; the rows say which.
constexpr char kErrorBox[] = R"(, {"kind": "modal", "contains": "TFrm_SimpleError", "answer": "ok"})";

// The second cylinder's pressure transfer brings these samples, one cycle of them (34 x 60).
std::function<void(ventrix::sim::Scenario&)> secondCurve(const QStringList& samples) {
    return [samples](ventrix::sim::Scenario& s) {
        s.faults = {{"DTC", 2, FaultKind::Fields, 0, samples.join(u',').toLatin1()}};
    };
}
QStringList flat(const char* sample) {
    return QStringList(34 * 60, QString::fromLatin1(sample));
}
QStringList withSpike(const char* spike) {
    QStringList samples = flat("0.0500");
    samples[1000] = QString::fromLatin1(spike);
    return samples;
}
// The row of curves no sensor gives: the demo's sensor measures -32 to 320 bar (a tenth of twice PmaxAbs
// 160 bar below zero, twice it above), at 20 mV/bar.
QString refused(const char* why) {
    return QStringLiteral("QVNW_RT6000/Datalogger_MeasureCylinde: The datalogger sent curves no sensor gives "
                          "on this engine: ") +
           QString::fromLatin1(why);
}

class QVNRt6000DeviceFault : public QVNRt6000EndToEnd, public ::testing::WithParamInterface<DeviceFault> {};

TEST_P(QVNRt6000DeviceFault, RunEndsByItselfWithItsRows) {
    const DeviceFault& c = GetParam();
    ventrix::sim::Scenario s = scenario();
    c.provoke(s);
    startFaultRun(std::move(s));
    const QvnRun run =
        runQvn(QStringLiteral(R"({"actions": ["ACT_MeasureEngine"],
            "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": [%1], "answer": "ok"}%2]})")
                   .arg(QLatin1String(c.withFuel ? "\"RB_WithFuel\"" : ""), QLatin1String(c.prompts))
                   .toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join("\n").toStdString();

    const QStringList rows = errLog();
    ASSERT_EQ(rows.size(), c.rows.size()) << rows.join("\n").toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i].startsWith(c.rows[i])) << rows[i].toStdString();
    if (c.stored) {
        EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2}));
        EXPECT_EQ(rowsOf(ventrix::schema::kMeasDataTable, 2).size(), 2u);
    } else {
        EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{1});
        EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{1});
    }
    expectEarlierSetUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QVNRt6000DeviceFault,
    ::testing::Values(
        // The line goes dead while the box measures the second cylinder: the wait for its completion has
        // no time-out of its own. The lost line is the box; the cylinder not measured is a row without one.
        DeviceFault{"HangUpInTheCompletionWait",
                    [](ventrix::sim::Scenario& s) {
                        s.faults = {{"MSR", 2, FaultKind::HangUpAfter, 100, {}}};
                    },
                    kErrorBox,
                    {kLost, kUnableToMeasure, kCannotMeasure}},
        // The line goes dead while the sensors of the first cylinder are still on.
        DeviceFault{
            "HangUpInTheDisconnectLoop",
            [](ventrix::sim::Scenario& s) {
                s.portable.disconnectAfterChecks = 2;
                s.faults = {{"DCN", 2, FaultKind::HangUp, 0, {}}};
            },
            kErrorBox,
            {kLost, QStringLiteral("QVNW_Measure/MeasureCylData: Cannot check disconnect of sensor(s)")}},
        // Another box answers the engine box's connect with "ready": it is asked again, and the run goes on.
        DeviceFault{"ForeignSerialInTheConnectReply",
                    [](ventrix::sim::Scenario& s) {
                        s.faults = {{"DON", 2, FaultKind::WrongEcho, 0, {}}};
                    },
                    "",
                    {QStringLiteral("QVNW_RT6000_Communic/CommWaitForReply: Header error in received string. "
                                    "instring: $BA,DON,2102,7")},
                    false,
                    true},
        DeviceFault{
            "CylinderCurveOfTheWrongLength",
            [](ventrix::sim::Scenario& s) {
                s.faults = {{"DTC", 2, FaultKind::ExtraField, 0, {}}};
            },
            kErrorBox,
            {QStringLiteral("QVNW_RT6000/Datalogger_MeasureCylinde: The datalogger sent 2041 samples of "
                            "the cylinder pressure curve where the measurement asked for 2040"),
             kUnableToMeasure, kCannotMeasure}},
        DeviceFault{
            "FuelCurveOfTheWrongLength",
            [](ventrix::sim::Scenario& s) {
                s.faults = {{"DTF", 2, FaultKind::MissingField, 0, {}}};
            },
            kErrorBox,
            {QStringLiteral("QVNW_RT6000/Datalogger_MeasureCylinde: The datalogger sent 2039 samples of "
                            "the fuel pressure curve where the measurement asked for 2040"),
             kUnableToMeasure, kCannotMeasure},
            true},
        // Curves no sensor on the engine gives stay refused.
        DeviceFault{
            "CurveOf1e20",
            secondCurve(flat("1e20")),
            kErrorBox,
            {refused("sample 1 of the cylinder pressure curve reads 1e20, which is 5e+21 bar, outside "
                     "the -32 to 320 bar"),
             kUnableToMeasure, kCannotMeasure}},
        DeviceFault{
            "CurveOfMinus5",
            secondCurve(flat("-5")),
            kErrorBox,
            {refused("sample 1 of the cylinder pressure curve reads -5, which is -250 bar, outside the "
                     "-32 to 320 bar"),
             kUnableToMeasure, kCannotMeasure}},
        DeviceFault{"CurveJustBelowTheLowestReading",
                    secondCurve(withSpike("-0.6402")),
                    kErrorBox,
                    {refused("sample 1001 of the cylinder pressure curve reads -0.6402, which is -32.01 bar"),
                     kUnableToMeasure, kCannotMeasure}},
        DeviceFault{"CurveBeyondTwicePmaxAbs",
                    secondCurve(withSpike("6.5000")),
                    kErrorBox,
                    {refused("sample 1001 of the cylinder pressure curve reads 6.5000, which is 325 bar, "
                             "outside the -32 to 320 bar"),
                     kUnableToMeasure, kCannotMeasure}},
        DeviceFault{"CurveWithoutVariation",
                    secondCurve(flat("1.0000")),
                    kErrorBox,
                    {refused("every sample of the cylinder pressure curve reads 1.0000 (50 bar): the curve "
                             "shows no compression"),
                     kUnableToMeasure, kCannotMeasure}},
        DeviceFault{
            "SpeedThatNoEngineRunsAt",
            [](ventrix::sim::Scenario& s) {
                s.faults = {{"MSR", 2, FaultKind::CompletionSpeed, 0, "1e300"}};
            },
            kErrorBox,
            {QStringLiteral("QVNW_RT6000/Datalogger_MeasureCylinde: The datalogger reported an engine "
                            "speed of "),
             kUnableToMeasure, kCannotMeasure}}),
    [](const ::testing::TestParamInfo<DeviceFault>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvnw::test
