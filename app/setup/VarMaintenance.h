#pragma once
// What the variable list and the variable details decide, without widgets. They work on the data module's
// VarConfig.DB cursor; questions and warnings go through platform::ui.

#include "platform/db/Table.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qvnw {

class TDM_QVNW;

inline constexpr char kAddVariableHeader[] = "Add a new variable.";
inline constexpr char kEditVariableHeader[] = "Edit the current variable.";

// The variable types offered, in this order.
const QStringList& variableTypes();

class VarListModel {
public:
    // Goes to the first variable.
    explicit VarListModel(TDM_QVNW& dm);

    platform::db::Table& table() const;
    // Asks whether the current variable is the source, then appends a row with an empty name (copying
    // every other field of the source). The row is not posted: the details post it under a valid name or
    // drop it. Returns the details' header.
    QString add();
    // Asks, then deletes the current variable. A failure is logged.
    void deleteCurrent();
    // After the list is closed: the variable columns of both data tables, the two tables read again and
    // the report-data tables made anew.
    void closed();

private:
    TDM_QVNW& dm_;
};

class VarEditModel {
public:
    VarEditModel(TDM_QVNW& dm, const QString& header);
    // A change the details neither stored nor cancelled (they were closed some other way) is dropped as
    // Cancel drops it: only OK stores.
    ~VarEditModel();
    VarEditModel(const VarEditModel&) = delete;
    VarEditModel& operator=(const VarEditModel&) = delete;

    const QString& header() const { return header_; }
    bool adding() const { return header_ == QLatin1String(kAddVariableHeader); }
    platform::db::Table& table() const;

    bool okEnabled() const { return okEnabled_; }
    bool nameEnabled() const { return nameEnabled_; }
    bool renameEnabled() const { return !adding(); }
    // The text beside both limits: the chosen unit, "N/A" before one is chosen.
    const QString& unitText() const { return unitText_; }
    // UnitName of every row of UnitsConfig.DB, in key order.
    QStringList unitNames() const;

    // The details are shown: the controls show the current row.
    void activate();
    // The user changed a field.
    void changed() { okEnabled_ = true; }
    void refreshUnit();
    // The navigator moves the cursor with move. A pending change is stored first as OK stores it; false,
    // with the cursor where it was, when the change was refused (the user was told why).
    bool navigate(const std::function<void(platform::db::Table&)>& move);

    // Stores the row. False keeps the details open (a name that cannot be a column name); true closes
    // them, also after a name that exists already was refused and the new row dropped.
    bool ok();
    // Drops the edit or the new row Add appended; a stored row without a name is deleted.
    void cancel();
    // Asks for a new name for the current variable and moves its column in both data tables. Nothing
    // changes when the answer is empty, unchanged or cannot be a column name; the user is told why.
    void rename();

private:
    enum class Stored { Posted, Refused, Dropped };
    // Checks the name the row is about to be posted with and posts it: Refused keeps the change for the
    // user to correct, Dropped tells that a name that exists already cancelled it.
    Stored store();
    void navigated();
    void deleteWhenNameless();

    TDM_QVNW& dm_;
    QString header_;
    bool okEnabled_ = false;
    bool nameEnabled_ = true;
    QString unitText_ = QStringLiteral("N/A");
};

// One field of every row of the table like's file, in key order, read through a cursor of its own so the
// cursor like stays where it is.
QStringList fieldOfEveryRow(const platform::db::Table& like, const QString& field);

} // namespace qvnw
