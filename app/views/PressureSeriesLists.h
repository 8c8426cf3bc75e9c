#pragma once
// How the series of a drawn pressure chart sort into the tool window's chart page: one cylinder item per
// cylinder curve ("C" + display identifier), one fuel item per fuel curve ("F" + ...), the engine-mean
// curves that follow "Engine mean" and the reference curves that follow "Ref. data".

#include "platform/chart/ChartModel.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace qvnw {

struct ChartListItem {
    QString text;
    std::vector<int> series; // indices into the chart's series: the curve and its compression curve
    bool operator==(const ChartListItem&) const = default;
};

struct PressureSeriesLists {
    QList<ChartListItem> cylinders;
    QList<ChartListItem> fuel;
    std::vector<int> engineMean; // tags 100 to 199
    std::vector<int> reference;  // tags 200 to 299
};

// volumeView: every curve that is not a mean or a reference is a cylinder curve and there is no fuel list.
// The valve gates (tags from 300) stay out of the lists.
PressureSeriesLists sortPressureSeries(const platform::chart::Chart& chart, bool volumeView,
                                       const std::function<QString(int crankNo)>& displayId);

// Each item checked when index is -1 (all cylinders) or its position.
QList<bool> itemChecks(int count, int index);

} // namespace qvnw
