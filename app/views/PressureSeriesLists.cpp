/*
 * Sorts the series of a drawn pressure chart into the tool window's lists by tag and name, then
 * hangs each compression curve on the cylinder item with the same tag so both show and hide
 * together; itemChecks builds the check states for such a list.
 */
#include "app/views/PressureSeriesLists.h"

namespace qvnw {

PressureSeriesLists sortPressureSeries(const platform::chart::Chart& chart, bool volumeView,
                                       const std::function<QString(int)>& displayId) {
    PressureSeriesLists lists;
    std::vector<std::pair<int, int>> compression; // series index, tag
    const auto& series = chart.series();
    for (int i = 0; i < int(series.size()); ++i) {
        const platform::chart::Series& s = series[std::size_t(i)];
        // Tag ranges are tested before any name, so a mean or reference curve whose name contains
        // "Cyl" still lands in its own list.
        if (s.tag >= 100 && s.tag <= 199)
            lists.engineMean.push_back(i);
        else if (s.tag >= 200 && s.tag <= 299)
            lists.reference.push_back(i);
        else if (s.tag >= 300)
            continue;
        else if (s.name.contains(QStringLiteral("Compression")))
            compression.emplace_back(i, s.tag);
        else if (volumeView || s.name.contains(QStringLiteral("Cyl")))
            lists.cylinders.append({QStringLiteral("C") + displayId(s.tag), {i}});
        else if (s.name.contains(QStringLiteral("Fuel")))
            lists.fuel.append({QStringLiteral("F") + displayId(s.tag), {i}});
    }
    // A compression curve shows and hides with its cylinder's curve.
    for (auto [index, tag] : compression)
        for (ChartListItem& item : lists.cylinders)
            if (series[std::size_t(item.series.front())].tag == tag)
                item.series.push_back(index);
    return lists;
}

QList<bool> itemChecks(int count, int index) {
    QList<bool> checks;
    for (int i = 0; i < count; ++i)
        checks << (index == -1 || index == i);
    return checks;
}

} // namespace qvnw
