#pragma once
// The engine load diagram: the engine type's limit curve, the measured operating point and the MCR point,
// in per cent of MCR on logarithmic axes.

#include "platform/chart/ChartModel.h"

#include <array>

namespace qvnw {

class TDM_QVNW;

struct LoadDiagramInput {
    struct LimitPoint {
        int power = 0; // LoadDiagPower i, % MCR
        int rpm = 0;   // LoadDiagRpm i, % MCR
    };
    std::array<LimitPoint, 5> limits;
    double MCRPower = 0, MCRRpm = 0;     // EngineTypes.DB
    double MeanPindACC = 0, MeanRPM = 0; // MeanData.DB
};

void drawLoadDiagram(const LoadDiagramInput& input, platform::chart::Chart& chart);

// The current EngineTypes.DB and MeanData.DB rows.
LoadDiagramInput readLoadDiagramInput(TDM_QVNW& dm);
void LoadDiagramUpdateGraphics(TDM_QVNW& dm, platform::chart::Chart& chart);

} // namespace qvnw
