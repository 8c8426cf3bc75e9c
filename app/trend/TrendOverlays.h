#pragma once
// The pressure-curve overlays of trend and analysis without widgets: the list of the trend's data sets
// with the six that show their curves and the colour of each, the six colour-coded record combos that
// choose them, and the chart list of one cylinder's shown curves.

#include "app/trend/TrendChart.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QTime>
#include <array>
#include <cstdint>

namespace qvnw {

// The colours of the six combos, in order: red, lime, blue, green, yellow, fuchsia.
const std::array<QColor, 6>& overlayColours();

struct TMeasureKeyData {
    int32_t measureKey = 0;
    QDate measureDate;
    QTime measureTime;
    bool selected = false;
    QColor colour;
};

// A record combo: the entries it lists (positions in the list, each standing for its MeasureKey), the one it
// shows (-1 none) and its colour.
struct RecordCombo {
    QList<int> entries;
    int current = -1;
    QColor colour = Qt::black;
};

class TrendOverlays {
public:
    static constexpr int kCombos = 6;

    // LoadTandAMeasurements, FillRecordSelectCombos, and each combo showing its first item: one entry per
    // data set in the order given; entries 1 to 6 selected in the six colours. Combo i lists entry i when
    // there is one, then entries 7 on; with more than six sets the combos take the six colours.
    void load(const QList<TMeasureKeyData>& sets);

    const QList<TMeasureKeyData>& entries() const { return entries_; }
    const std::array<RecordCombo, kCombos>& combos() const { return combos_; }
    // An entry's text in a combo: its date and time as short date and long time.
    QString entryText(int entry) const;
    // What the legend names an entry's curves by, after "#" and the cylinder: its short date, and its
    // time as well when another entry has the same date. Empty for a set without a date.
    QString legendDate(int entry) const;

    // SelectTandARecord: combo shows its item item. The data set it showed before is no longer shown by
    // it, the chosen one is shown in the combo's colour. Matched by MeasureKey, never by text; a set that
    // another combo still shows stays shown, in that combo's colour.
    void choose(int combo, int item);

private:
    void reselect(int newestCombo);

    QList<TMeasureKeyData> entries_;
    std::array<RecordCombo, kCombos> combos_;
};

// The overlays' chart list of the cylinder at drawing position position (1..n): the curve series of that
// cylinder of every shown set, each coloured as its set; every other series is hidden (so are the
// compression curves). A series stands for set d and crank number c by its tag n * d + c, whatever other
// series the drawing added; order gives the crank numbers in drawing order.
QList<ChartListItem> overlayChartItems(platform::chart::Chart& chart, const QList<TMeasureKeyData>& entries,
                                       const QList<int>& order, int position);

} // namespace qvnw
