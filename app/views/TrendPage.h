#pragma once
// What the tool window's trend-and-analysis page shows, as plain values: the variable list, the curve
// choice, the chart list, the overlays' cylinder and their six record combos. The trend's model fills it;
// the page presents it and tells the clicks back.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace qvnw {

// "Trend Curves:" True and Rel., "Press. Curves:" Cyl vs Angle, Fuel vs Angle, Cyl vs Volume: one of the
// two groups has a choice, never both.
enum class TrendCurves { True, Relative, CylAngle, FuelAngle, CylVolume };

struct TrendPageState {
    QStringList variables; // the displayed names offered
    int currentVariable = -1;
    QString variableLabel;
    TrendCurves curves = TrendCurves::True;
    QStringList chartItems;
    QList<bool> chartChecks;
    // The overlays: the cylinder chooser and the combos work only while they are shown.
    bool overlays = false;
    int cylinder = 1;
    struct Combo {
        QStringList items;
        int current = -1;
        QColor colour;
    };
    std::array<Combo, 6> combos;
};

} // namespace qvnw
