#pragma once
// What the sensor test of the second-generation datalogger makes of its loggings, on values alone: the
// analog channels' statistics and the oscillating simulator's verdict, the engine-box grid's headings, the
// speed pulses against the flywheel's nominal angles, the sampling of a working cycle or a revolution, the
// crank-angle scale of the cylinder signal and the potmeter value a box takes.

#include "base/rpmtest/RpmTestData.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"
#include "plugins/dataloggerkit/DataloggerSensorTest.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rt6000 {

// ---- analog channels ----

// One channel of the portable datalogger or of an engine box. Values are kept in single precision, as the
// readings are.
struct SensorChannel {
    std::array<float, 5> Readings{}; // newest first
    int Count = 0;                   // values this channel received in the run
    double Total = 0;                // sum of the newest readings from the sixth value on
    float Mean = 0;
    float SumSq = 0;
    float StdDev = 0;
    float Physical = 0;
    int32_t HighCount = 0, LowCount = 0, OutsideCount = 0;
    double HighTotal = 0, LowTotal = 0;
    float HighMean = 0, LowMean = 0;
    QString Comment; // the simulator's verdict, lines separated by line feeds

    // Mean, standard deviation and physical value are shown from the sixth value on.
    bool hasStatistics() const { return Count > 5; }
};
using SensorChannels = std::array<SensorChannel, 6>;

// Shifts the value in as the newest reading and, from the channel's sixth value on, adds it to the mean
// and the squared deviations of the five readings from the new mean. The divisor is the number of values
// the channel really received from its sixth on, so a logging that ended before its reading leaves it right.
void addReading(SensorChannel& channel, float value);

// The portable datalogger's inputs the six channels take: C0, C1, C2, C3, C5 and C6.
inline constexpr std::array<int, 6> kPortableInputs{0, 1, 2, 3, 5, 6};
inline constexpr std::array<const char*, 6> kPortableInputNames{"cylinder pressure",    "fuel pressure",
                                                                "cylinder temperature", "24 V supply test",
                                                                "5 V supply test",      "-5 V supply test"};
// The supply tests' physical values (C3, C5, C6) from the newest readings, as the speed step scales them.
void supplyPhysicals(SensorChannels& channels);

// The oscillating simulator's levels on a channel.
struct StepSimLevels {
    float high;      // high when the reading is at least this
    float low;       // low when the reading is at most this
    float expected;  // high mean - low mean of a working simulator
    float tolerance; // allowed deviation from expected
};
inline constexpr StepSimLevels kCylinderStepSim{1.25f, 0.2f, 1.25f, 0.0125f};
inline constexpr StepSimLevels kFuelStepSim{2.3f, 0.58f, 1.92f, 0.0192f};
using ventrix::dataloggerkit::kStepSimMinCount;
using ventrix::dataloggerkit::notEnoughDataComment;

// Counts and means back to 0, the comment back to notEnoughDataComment().
void resetSimulator(SensorChannel& channel);
// Classifies the newest reading and, once both counts are above 12, gives the verdict.
void classifySimulator(SensorChannel& channel, const StepSimLevels& levels);

// The analog grids' cells: rows 1 to 5 the readings, 6 to 8 mean, standard deviation and physical value
// (empty until the channel's sixth value), all "0.00"; row 0 is the heading.
QString analogCell(const SensorChannel& channel, int row);

// ---- readings no sensor can give ----
// A damaged reply can carry any number; a reading no box input can give counts as no value, so it never
// reaches the statistics (a square of 1e20 is beyond single precision) or what the run shows and prints.

// The boxes' analog inputs read volts and run on 24 V: no input gives a reading beyond this either way.
inline constexpr double kMaxInputVolts = 1000;
// Why an analog input's reading (volts) comes from no sensor, without the value; empty when one can give it.
QString inputReadingProblem(double volts);
// Why the gaps of a speed-pulse reply come from no pick-up: a gap between two pulses of one revolution lies
// within 0 to 360 degrees. Empty when every gap does.
QString pulseAnglesProblem(const QStringList& Angles);
// Why a program version from the portable datalogger's status reply is not one to store in C-Boxes.DB's
// ProgramVersion (fieldSize characters): the preparation takes only a number, and a longer text would be
// cut to another one. Empty when it may be stored.
QString programVersionProblem(const QString& version, int fieldSize);

// ---- the engine box's grid ----

// An EngineChannels.DB row of the box and engine, as the heading needs it.
struct BoxChannelRow {
    QString Channel;     // "Ana0" .. "Ana4", "Pulse0"
    QString Description; // the signal
};
struct GridColumn {
    QString heading;
    int width; // pixels
};
// Columns 1 to 6 of the engine-box grid: per input "Ana0" .. "Ana4" and "Pulse0" the first row naming it,
// as Serial + " " + channel + " (" + description + ")", or Serial + " (empty)"; 6 pixels per character.
std::array<GridColumn, 6> engineBoxColumns(const QString& Serial, const QList<BoxChannelRow>& rows);
inline constexpr int kRowHeadWidth = 60;

// ---- speed pulses ----

using ventrix::TRpmTestData;
using ventrix::TRpmTestEntry;

// What the speed-pulse loggings of a run have found.
struct SpeedTest {
    TRpmTestData entries;
    int loggings = 0;     // speed-pulse loggings with a speed
    int expected = 0;     // pulses including the index pulse
    int found = 0;        // angles in the last reply
    bool outside = false; // the last logging found a gap outside the tolerance or a wrong count
    double FirstRpm = 0, LastRpm = 0, MeanRpm = 0;
    // The bars of the last logging: x from 1, the index pulse's two halves as one gap.
    std::vector<float> bars;
    // The numerical page's rows of the last logging (speedGridRows, before the halves were joined), and
    // which of their cells show red (speedGridColours, from the same values).
    QList<QStringList> grid;
    QList<std::array<bool, 8>> gridRed;
};

// Nominal gaps with P pulses a revolution and the index pulse at IndexPulsePos percent of its gap: the
// index pulse's two parts, then P - 1 gaps of 360 / P. P must be above 0.
std::vector<float> nominalAngles(int P, double IndexPulsePos);
// One speed-pulse logging: the reply's angles against the nominal gaps; means over the speed loggings of
// the run, counts of gaps beyond +-Tolerance (compared in single precision, as the angles are kept).
// P must be above 0; an angle that is no number raises.
void addSpeedLogging(SpeedTest& test, int P, double IndexPulsePos, double Tolerance, double Rpm,
                     const QStringList& Angles);
// Whether a bar, or a grid cell of the numerical page, shows beyond the tolerance.
bool beyond(float value, double Tolerance);
// The numerical page's rows: position, expected, actual, deviation, mean, mean deviation ("0.00"), times
// high, times low.
QList<QStringList> speedGridRows(const SpeedTest& test);
// Which cells of those rows are red, judged on the values the cells show: "Actual" and "Deviation" when the
// deviation is beyond the tolerance, "Mean" and "Mean dev." when the mean deviation is, the counts above 0.
QList<std::array<bool, 8>> speedGridColours(const SpeedTest& test, double Tolerance);

// ---- sampling and angles ----

struct Sampling {
    int points;
    int intervalUs;
};
// Points samples of one cycle (60 s for a revolution, 120 s for two) at Rpm: the interval rounded to whole
// microseconds (a half to even); below 20 us the points are halved (likewise rounded) until it is 20 or
// more. nullopt when Rpm is not above 0 or the interval exceeds what a box can take.
std::optional<Sampling> sampleCycle(double cycleSeconds, double Rpm, int points);
inline constexpr int kMinIntervalUs = 20;
// The cylinder/fuel test's sampling: one working cycle in 1024 points.
std::optional<Sampling> cylinderSampling(int Stroke, double Rpm);
// The oscilloscope's points from the text of "Numbers of samples:": a whole number from 2 to 8192, else
// the default 4096.
int oscilloscopePoints(const QString& text);
inline constexpr int kDefaultOscPoints = 4096;
inline constexpr int kMaxOscPoints = 8192;

// The largest value of the list and the index of its first occurrence; the running maximum starts at 0
// with index 0. An entry that is no number raises.
struct MaxValue {
    double value;
    int index;
};
MaxValue FindFirstMaxValue(const QStringList& list);
// The crank angle ("0.00") of every cylinder sample: the first maximum at 12 degrees, the angles within
// +-Stroke x 90; with a four-stroke engine the half cycle with the higher sample at the angle nearest 0
// gets the angles around 0.
QStringList cylinderAngles(const QStringList& samples, int Stroke);

// A speed typed into the manual-speed dialog: digits only, at most five; nullopt when it is none.
std::optional<int> manualRpm(const QString& text);

} // namespace rt6000
