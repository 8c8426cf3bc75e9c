#pragma once
// What the sensor test makes of its loggings, on values alone: the four analog channels' statistics, the
// oscillating simulator's levels and verdict, and the 31 flywheel angles against their nominal values.

#include "plugins/dataloggerkit/DataloggerSensorTest.h"

#include <QString>
#include <QStringList>
#include <array>

namespace rt40 {

struct StepSimData {
    double Expected;
    double Tolerance;
    QString Unit;
};
inline const StepSimData kCylinderStepSim{2.5, 0.025, QStringLiteral("V")};
// The fuel channel's constant for a fuel sensor type; nullptr for a type the simulator check does not know.
const StepSimData* fuelStepSim(const QString& fuelSensorType);

struct ChannelRecord {
    std::array<float, 5> readings{};
    double Total = 0, Mean = 0, SumSq = 0, StdDev = 0;
    float Physical = 0;
    int HighCount = 0, LowCount = 0, OutsideCount = 0;
    double HighTotal = 0, HighMean = 0, LowTotal = 0, LowMean = 0;
    QString Comment;
};

struct RpmRow {
    float Expected = 12, Actual = 0, Deviation = 0, Mean = 0, MeanDev = 0;
    int TimesHigh = 0, TimesLow = 0;
};

// The columns of the flywheel-angle table, and which of its cells are drawn in red: an angle whose
// deviation, or mean deviation, is beyond the tolerance, and a count of such loggings above 0.
enum class RpmColumn { Pos, Expected, Actual, Deviation, Mean, MeanDev, TimesHigh, TimesLow };
inline constexpr int kRpmColumnCount = 8;
bool drawnInRed(const RpmRow& row, RpmColumn column, double tolerance);

using ventrix::dataloggerkit::kStepSimMinCount;
using ventrix::dataloggerkit::notEnoughDataComment;

class TSensorTestData {
public:
    TSensorTestData() { reset(); }
    // A new run: no loggings, every channel and angle zero, the nominal angles 3, 9 and 29 x 12.
    void reset();
    // Starts the simulator check of channels 1 and 2 afresh.
    void resetSimulator();

    // One logging from the 54 words of an "S4" string at rpm. Scavenging-air channels get their physical
    // value with the chain's multipliers (scav1Mult, scav2Mult, the sensor's offset and sensitivity).
    void addLogging(const QStringList& words, double rpm, double tolerance, double scav1Mult,
                    double scav2Mult, double scavOffset, double scavSensitivity);
    // The simulator check of channel c (0 or 1) with its constant and multipliers.
    void analyseSimulator(int c, const StepSimData& d, double m1, double m2);

    int LogCount = 0;
    double FirstRpm = 0, LastRpm = 0, MeanRpm = 0;
    std::array<ChannelRecord, 4> channels;
    std::array<RpmRow, 31> rpm;
};

} // namespace rt40
