#pragma once
// TFRM_Options without its widgets: the ship name and the four display units of General.DB, curve
// smoothing per four-stroke engine type (the engines of every type whose box was clicked are recalculated
// on OK), and the datalogger plug-in's serial-port set-up. Nothing is written before OK.

#include "shared/datamodule/QVNW_DataModuleTables.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qvnw {

class TDM_QVNW;

inline constexpr int kShipNameMax = 50; // General.DB ShipName, alpha 50

struct SmoothingRow {
    QString type; // EngineTypes.DB Name
    bool on = false;
};

class OptionsModel {
public:
    struct Services {
        // Recalculates an engine's data sets; empty: RecalculateEngine without asking.
        std::function<void(int engineNo)> recalculate;
        // The plug-in's serial-port panel; empty: Datalogger_RunSetup (true) of the loaded plug-in.
        std::function<void()> serialSetup;
    };

    explicit OptionsModel(TDM_QVNW& dm, Services services = {});

    // ---- "General" ----
    QString shipName() const { return shipName_; }
    void setShipName(const QString& name) { shipName_ = name; }
    // The units offered for a kind, with a stored text the list lacks first, so it shows as it is.
    QStringList unitChoices(TUnitKind kind) const;
    QString unit(TUnitKind kind) const;
    void setUnit(TUnitKind kind, const QString& unit);

    // ---- "Settings" ----
    // The four-stroke types in key order; empty: the grid is hidden behind "No 4-stroke engines found".
    const std::vector<SmoothingRow>& smoothing() const { return smoothing_; }
    // A click on a type's box: its state flips and the type joins the clicked list unless it is there.
    void clickSmoothing(int row);
    // The types whose box was clicked, in the order of their first click.
    const QStringList& clickedTypes() const { return clicked_; }
    // "Configuration" is offered in the measuring modes only (0 and 3).
    bool serialSetupEnabled() const;
    void runSerialSetup();

    // ---- buttons ----
    // Why OK cannot close yet (a message the widget shows), or none when every value can be stored.
    std::optional<QString> validate() const;
    // OK, first step: validates (a refusal is shown and nothing is written: false), then writes General.DB
    // and the smoothing flags. A table that refuses the write raises.
    bool store();
    // OK, second step: every engine of each clicked type, in click order. A failing recalculation passes
    // on after Engines.DB's filter is put back.
    void recalculateClicked();

private:
    void recalculateType(const QString& type);

    TDM_QVNW& dm_;
    Services services_;
    QString shipName_;
    QString units_[4]; // by TUnitKind - 1
    std::vector<SmoothingRow> smoothing_;
    QStringList clicked_;
};

} // namespace qvnw
