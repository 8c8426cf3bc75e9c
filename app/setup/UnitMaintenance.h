#pragma once
// What the unit list and the unit details decide, without widgets. They work on the data module's
// UnitsConfig.DB cursor; questions and warnings go through platform::ui.

#include "platform/db/Table.h"

#include <QString>
#include <QStringList>

namespace qvnw {

class TDM_QVNW;

inline constexpr char kAddUnitHeader[] = "Add a new unit.";
inline constexpr char kEditUnitHeader[] = "Edit the current unit.";

// Asks, then deletes the current unit of units. A failure (also an empty table) is logged.
void deleteCurrentUnit(platform::db::Table& units);

class UnitEditModel {
public:
    UnitEditModel(TDM_QVNW& dm, const QString& header);

    const QString& header() const { return header_; }
    bool adding() const { return header_ == QLatin1String(kAddUnitHeader); }
    platform::db::Table& table() const;
    bool okEnabled() const { return okEnabled_; }
    // The internal-unit list: UnitName of every row, in key order, read on activation.
    const QStringList& internalUnits() const { return internalUnits_; }

    // The details are shown: the list is filled and, when adding, the new row appended (once).
    void activate();
    void changed() { okEnabled_ = true; }
    // The navigator moved the cursor.
    void navigated() { okEnabled_ = false; }
    // Posts the row. True closes the details; after a name that exists already the edit is dropped and the
    // user warned.
    bool ok();
    void cancel();

private:
    TDM_QVNW& dm_;
    QString header_;
    bool okEnabled_ = false;
    bool appended_ = false;
    QStringList internalUnits_;
};

} // namespace qvnw
