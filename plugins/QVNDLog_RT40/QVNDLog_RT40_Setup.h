#pragma once
// The set-up of the datalogger chains (TFRM_DataloggerSetup's logic): Transducers.db rows edited through the
// sensor- and amplifier-type rules that fill in their defaults, adding and deleting chains, and the
// confirmation before a changed row is saved. The window only shows it (QVNDLog_RT40_SetupDialog.*).

#include "platform/db/Table.h"

#include <QString>
#include <QStringList>

namespace rt40 {

inline const QStringList kFuelSensorTypes = {"N/A",
                                             "IPT-01 1000 bar",
                                             "ScanSense PS2000",
                                             "Omega PX605-20K",
                                             "Intersonde GX-22",
                                             "Special 0-1500 bar"};
inline const QStringList kScavAirSensorTypes = {"Danfoss 0-4 bar", "Philips 0-4 bar", "Wika-S10 0-4 bar",
                                                "Custom"};
inline const QStringList kAmplifierTypes = {"TA-60", "TA-50M", "TA-50"};
inline const QStringList kCylSensorTypes = {"7613B/C", "7613A"};

// A sensitivity as the set-up stores it: truncated to two decimals.
double truncatedToCents(double value);

class TRt40Setup {
public:
    // Installs the confirmation before posts on the table and goes to its first row; userConfigOnly: only
    // the serial-port settings (no pages, no adding or deleting).
    TRt40Setup(platform::db::Table& chains, bool userConfigOnly);
    // Puts the table's own handlers back.
    ~TRt40Setup();
    TRt40Setup(const TRt40Setup&) = delete;
    TRt40Setup& operator=(const TRt40Setup&) = delete;

    // The type handlers: each writes its defaults while the row is edited or inserted, and sets which
    // editors may be used.
    void FuelSensorTypeChange(const QString& type);
    void ScavAirSensorTypeChange(const QString& type);
    void AmplifierTypeChange(const QString& type);
    void CylSensorTypeChange(const QString& type);

    // Asks for a name and appends a chain with its defaults (left in insert mode).
    void AddChain();
    // Asks, then deletes the current chain.
    void DeleteChain();
    // Saves a changed row without asking; false (with the message) when it cannot be saved.
    bool OK();
    void Cancel();
    // Moves to another row as the grid does; a changed row is saved first (asking).
    void moveTo(int row);

    bool pagesEnabled() const { return pagesEnabled_; }
    bool pagesVisible() const { return !userConfigOnly_; }
    bool addEnabled() const { return !userConfigOnly_; }
    bool deleteEnabled() const { return !userConfigOnly_ && pagesEnabled_; }
    bool fuelSensitivityEditable = false;
    bool fuelOffsetEditable = false;
    bool scavSensitivityEditable = false;
    bool scavOffsetEditable = false;
    bool amplifierFuelGainEditable = false;

private:
    bool editing() const;
    void set(const char* field, const QVariant& value);
    QString text(const char* field) const;
    void applyTypeHandlers();

    platform::db::Table& t_;
    bool userConfigOnly_;
    bool askSave_ = false;
    bool pagesEnabled_ = false;
    platform::db::Table::Event previousBeforePost_;
};

} // namespace rt40
