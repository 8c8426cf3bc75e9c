#pragma once
// The two set-up screens of trend and analysis without widgets: the performance variables the view offers
// (PerformanceVariables.DB, which always regains its thirteen defaults) and the load ranges per engine
// (AnalyzeRangeSetup.DB), with their automatic fill from the engine type's MCR power.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::db {
class Table;
}

namespace qvnw {

class TDM_QVNW;

// "&Add": a row with the name and description; an empty name adds nothing. A name already listed is added
// again (the grid shows both).
void addPerformanceVariable(platform::db::Table& variables, const QString& name, const QString& description);

// Every default whose VarName has no row gets one: its displayed name, included, no description.
void restoreDefaultPerformanceVariables(platform::db::Table& variables);

// The performance-variable screen: the names it offers and what its close does.
class PerformanceVariablesModel {
public:
    explicit PerformanceVariablesModel(TDM_QVNW& dm);
    ~PerformanceVariablesModel(); // restores the defaults, however the screen closes
    PerformanceVariablesModel(const PerformanceVariablesModel&) = delete;
    PerformanceVariablesModel& operator=(const PerformanceVariablesModel&) = delete;

    platform::db::Table& table() const;
    // The VarName of every VarConfig.DB row, in table order.
    QStringList nameChoices() const;
    void add(const QString& name, const QString& description);

private:
    TDM_QVNW& dm_;
};

// The powers of the automatic fill: for 50, 60, 70, 75, 80, 90 and 100 % of the MCR power (rounded to a
// whole number first), each rounded to the nearest whole number, halves to even.
struct AutoRange {
    int condition;
    double power; // a whole number of kW, which may be more than a range row can hold
};
QList<AutoRange> autoFillRanges(double mcrPower);

// The range screen: one tab per engine, the shown engine's rows (AnalyzeRangeSetup.DB filtered on it) and
// its engine type's MCR power and name.
class RangeSetupModel {
public:
    // Asks whether to overwrite the shown engine's rows; false keeps them.
    using AskOverwrite = std::function<bool()>;

    explicit RangeSetupModel(TDM_QVNW& dm);
    ~RangeSetupModel(); // the ranges' filter off, the data module's hooks removed
    RangeSetupModel(const RangeSetupModel&) = delete;
    RangeSetupModel& operator=(const RangeSetupModel&) = delete;

    QStringList engineNames() const { return engines_; }
    int shownEngine() const { return shown_; }
    // Filters the ranges on the engine of tab index and moves EngineTypes.DB to its type.
    void showEngine(int index);
    QString engineTypeName() const;
    QString mcrText() const; // MCR power in the display unit with the unit

    // The grid's column titles: condition, power, from and to speed, with the display units.
    QStringList columnTitles() const;

    // Replaces the shown engine's rows with the automatic ones; asks first when it has rows.
    void autoFill(const AskOverwrite& ask);

    // "&OK" is enabled once a range row has been edited or added; the handler hears it.
    bool okEnabled() const { return okEnabled_; }
    void setOkEnabledHandler(std::function<void()> handler) { okEnabledHandler_ = std::move(handler); }

private:
    int shownEngineNo() const;

    TDM_QVNW& dm_;
    QStringList engines_;
    int shown_ = -1;
    bool okEnabled_ = false;
    std::function<void()> okEnabledHandler_;
};

} // namespace qvnw
