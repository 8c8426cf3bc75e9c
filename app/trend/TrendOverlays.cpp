/*
 * Keeps the trend's data sets, each with a shown flag and a colour, together with six record
 * combos that decide those flags. load() builds both lists, choose() moves one combo, and
 * reselect() then rebuilds every flag from all six combos. overlayChartItems reads the flags and
 * colours to show one cylinder's curves for each shown set.
 */
#include "app/trend/TrendOverlays.h"

#include "platform/rtl/DateTimeText.h"

#include <algorithm>

namespace qvnw {

using platform::chart::Series;

const std::array<QColor, 6>& overlayColours() {
    // Index i is the colour of combo i, and after load() also of entry i.
    static const std::array<QColor, 6> colours = {QColor(255, 0, 0),   QColor(0, 255, 0),
                                                  QColor(0, 0, 255),   QColor(0, 128, 0),
                                                  QColor(255, 255, 0), QColor(255, 0, 255)};
    return colours;
}

void TrendOverlays::load(const QList<TMeasureKeyData>& sets) {
    entries_ = sets;
    for (int i = 0; i < entries_.size(); ++i) {
        // With 8 sets, entries 0 to 5 are shown in colours 0 to 5, and entries 6 and 7 stay hidden
        // and colourless until a combo picks them.
        entries_[i].selected = i < kCombos;
        entries_[i].colour = i < kCombos ? overlayColours()[std::size_t(i)] : QColor();
    }
    const int count = int(entries_.size());
    for (int i = 0; i < kCombos; ++i) {
        RecordCombo& box = combos_[std::size_t(i)];
        box = RecordCombo{};
        // The combo lists hold positions in entries_. With 8 sets, combo 2 lists {2, 6, 7}; with 3
        // sets, combos 3 to 5 list nothing.
        if (i < count)
            box.entries << i;
        for (int e = kCombos; e < count; ++e)
            box.entries << e;
        // Item 0 is the combo's own entry, so the combos agree with the flags set above.
        box.current = box.entries.isEmpty() ? -1 : 0;
        // An empty combo chooses nothing and shows no colour.
        box.colour = i < count ? overlayColours()[std::size_t(i)] : QColor(Qt::black);
    }
}

QString TrendOverlays::entryText(int entry) const {
    const TMeasureKeyData& e = entries_.at(entry);
    using platform::rtl::FormatDateTime;
    // A set without a date (or time) is listed by what it has.
    QStringList parts;
    if (e.measureDate.isValid())
        parts << FormatDateTime(QStringLiteral("ddddd"), e.measureDate);
    if (e.measureTime.isValid())
        parts << FormatDateTime(QStringLiteral("tt"), e.measureTime);
    // Gives an empty string when both the date and the time are invalid.
    return parts.join(u' ');
}

QString TrendOverlays::legendDate(int entry) const {
    const TMeasureKeyData& e = entries_.at(entry);
    if (!e.measureDate.isValid())
        return {};
    using platform::rtl::FormatDateTime;
    const QString date = FormatDateTime(QStringLiteral("ddddd"), e.measureDate);
    // The lambda compares addresses to skip the entry itself, so two entries with equal dates both
    // count as shared.
    const bool shared = std::any_of(entries_.begin(), entries_.end(), [&e](const TMeasureKeyData& other) {
        return &other != &e && other.measureDate == e.measureDate;
    });
    // For example, two sets measured on the same day both get their time added, while a set alone
    // on its day gets its date only.
    if (!shared || !e.measureTime.isValid())
        return date;
    return date + u' ' + FormatDateTime(QStringLiteral("tt"), e.measureTime);
}

void TrendOverlays::choose(int combo, int item) {
    if (combo < 0 || combo >= kCombos)
        return;
    RecordCombo& box = combos_[std::size_t(combo)];
    // An empty combo accepts no item.
    if (item < 0 || item >= box.entries.size())
        return;
    box.current = item;
    reselect(combo);
}

void TrendOverlays::reselect(int newestCombo) {
    // Clearing every flag first means a set that one combo no longer shows stays shown if any
    // other combo still picks its key.
    for (TMeasureKeyData& e : entries_)
        e.selected = false;
    // The newest choice last, so its colour wins over an older combo's that shows the same set.
    for (int k = 1; k <= kCombos; ++k) {
        // For newestCombo 2, k runs over combos 3, 4, 5, 0, 1, 2, so the newest combo is visited
        // last.
        const RecordCombo& box = combos_[std::size_t((newestCombo + k) % kCombos)];
        if (box.current < 0)
            continue;
        const int32_t key = entries_[box.entries[box.current]].measureKey;
        for (TMeasureKeyData& e : entries_)
            if (e.measureKey == key) {
                e.selected = true;
                e.colour = box.colour;
            }
    }
}

QList<ChartListItem> overlayChartItems(platform::chart::Chart& chart, const QList<TMeasureKeyData>& entries,
                                       const QList<int>& order, int position) {
    QList<ChartListItem> items;
    const int n = int(order.size());
    for (int i = 0; i < int(chart.series().size()); ++i) {
        Series& s = chart.series()[std::size_t(i)];
        // Every series starts hidden, so only the curves matched below end up visible.
        s.visible = false;
        const bool curve = s.name.startsWith(QLatin1String("Cyl_Angle_")) ||
                           s.name.startsWith(QLatin1String("Fuel_Angle_")) ||
                           s.name.startsWith(QLatin1String("Cyl_Vol"));
        // A tag below 1 fits no set, and n of 0 would divide by zero.
        if (!curve || n == 0 || s.tag < 1)
            continue;
        // With n = 6 and tag 15: set = 14 / 6 = 2 and crank = 15 − 12 = 3.
        const int set = (s.tag - 1) / n;
        const int crank = s.tag - n * set;
        // A crank missing from order gives indexOf −1, and −1 + 1 = 0 never matches a position.
        if (set >= entries.size() || !entries[set].selected || order.indexOf(crank) + 1 != position)
            continue;
        s.colour = entries[set].colour;
        s.visible = true;
        // The list item refers to the series by its index in the chart.
        items << ChartListItem{s.legendText(), {i}};
    }
    return items;
}

} // namespace qvnw
