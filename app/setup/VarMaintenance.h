#pragma once
// What the variable list and the variable details decide, without widgets. They work on the data module's
// VarConfig.DB cursor; questions and warnings go through platform::ui.

#include "platform/db/Table.h"

#include <QString>
#include <QStringList>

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
    // Asks whether the current variable is the source, then appends and posts a row with an empty name
    // (copying every other field of the source). Returns the details' header.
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
    // The navigator moved the cursor.
    void navigated();

    // Stores the row. False keeps the details open (a name that cannot be a column name); true closes
    // them, also after a name that exists already was refused and the empty row removed.
    bool ok();
    // Drops the edit and the empty row Add posted.
    void cancel();
    // Asks for a new name for the current variable and moves its column in both data tables. Nothing
    // changes when the answer is empty, unchanged or cannot be a column name; the user is told why.
    void rename();

private:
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

// Why another row of vars has this name in another letter case (or, with sameSpelling, also in the same
// one), leaving out the current row. Empty when none has. An exact repeat is otherwise left to the key.
QString variableNameClash(const platform::db::Table& vars, const QString& name, bool sameSpelling);

} // namespace qvnw
