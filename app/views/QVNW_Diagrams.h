#pragma once
// The bar diagrams of an open data set: the engine balance (nine kinds of cylinder values against limits
// and the engine mean) and the RPM-pulse angles. The builders fill a chart model whose series are declared
// already; they find them by a part of their name, so a report's copy with prefixed names works too.

#include "base/rpmtest/RpmTestData.h"
#include "platform/chart/ChartModel.h"
#include "shared/datamodule/QVNW_DataModuleTables.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qvnw {

class TDM_QVNW;

inline const QColor kBarGreen = QColor(0, 128, 0);
inline const QColor kBarRed = QColor(255, 0, 0);
inline const QColor kLimitBlue = QColor(0, 0, 255);

// ---- balance ----

enum BalanceStyle : uint8_t {
    bsRelative = 1,   // the cylinder value less the engine mean
    bsUpperLine = 2,  // a line at +limit
    bsLowerLine = 4,  // a line at -limit
    bsLowerField = 8, // a lower line at the separate lower-limit field
};

struct BalanceKind {
    const char* cylinderField; // MeasData.DB
    const char* meanField;     // MeanData.DB, relative kinds only
    const char* limitField;    // EngineTypes.DB
    const char* lowerField;    // EngineTypes.DB, bsLowerField only
    TUnitKind unitKind;
    uint8_t style;
    const char* chartTitle;
    const char* axisTitleBefore; // the unit's text goes between these two
    const char* axisTitleAfter;
};
// Kinds 1 to 9; none for any other.
const BalanceKind* balanceKind(int kind);

// What a balance is drawn from, read from the tables (readBalanceData) or given by a test.
struct BalanceData {
    double mean = 0.0;       // engine mean of the kind's field (relative kinds)
    double limit = 0.0;      // limit field, unconverted
    double lowerLimit = 0.0; // lower-limit field, unconverted (kind 9)
    double factor = 1.0;     // display unit's conversion factor
    QString format;          // display unit's number format
    QString unitText;        // display unit's text
    struct Cylinder {
        QString displayId;
        double value = 0.0; // the kind's cylinder field, unconverted
    };
    std::vector<Cylinder> cylinders; // in display order
};

// The declared balance chart: "BarsOK", "BarsNotOK", "ZeroLine", "UpperLimit", "LowerLimit" (the three
// lines on a hidden top axis from 0 to 1).
platform::chart::Chart makeBalanceChart();

// Draws kind from data into chart; returns the kind's unit kind. Another kind empties the bar series and the
// title and shows "Not yet implemented" (ukNone). A series the chart should not hold is named in a message.
TUnitKind drawBalance(int kind, const BalanceData& data, platform::chart::Chart& chart);

// The open data set's values of kind: cylinders in display order, one MeasData.DB row each; a cylinder
// without a row is left out.
BalanceData readBalanceData(TDM_QVNW& dm, const BalanceKind& kind);

// readBalanceData and drawBalance.
TUnitKind BalanceUpdateGraphics(TDM_QVNW& dm, int kind, platform::chart::Chart& chart);

// ---- RPM-pulse angles ----

using ventrix::TRpmTestData;
using ventrix::TRpmTestEntry;

// Which side of +-tolerance an entry's deviation lies: +1 above, -1 below, 0 within. The deviation is
// judged in the single precision it is kept in: within the rounding of its measured and nominal angles it
// equals the tolerance (6.8 - 6 is 0.8000002 there, which is 0.8).
int toleranceSide(const TRpmTestEntry& entry, double tolerance);

// One entry per pulse interval: max(pulsesPerRev, lines) of them, the first pulsesPerRev nominal
// 360 / pulsesPerRev, the first lines measured from the lines ("." numbers). pulsesPerRev must be above 0.
// A line that is no number raises EConvertError.
TRpmTestData buildRpmTestData(int pulsesPerRev, const QStringList& lines, double tolerance);

// The declared RPM-angle chart: "OK", "Not", "HighLimit" and "LowLimit"; value marks as "0.0".
platform::chart::Chart makeRpmAnglesChart();

// Bars of the first count deviations against ±tolerance; marks shown when showValues. Errors are logged,
// not raised, and leave what was drawn.
void RPMAnglesUpdateGraphics(const TRpmTestData& results, platform::chart::Chart& chart, int count,
                             double tolerance, bool showValues);

} // namespace qvnw
