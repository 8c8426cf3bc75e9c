#pragma once
// A data folder with the library's data module and a few UnitsConfig.DB rows, and the short-string calls
// of the unit entry points.

#include "base/schema/TableNames.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QLabel>

namespace corvel::test {

struct UnitRow {
    const char* name;
    double factorPos;
    double factorNeg;
    double offset;
};

// The units the tests convert with.
inline const UnitRow kTestUnits[] = {
    {"pct", 0.01, 0, 0},           // hundredths
    {"degC", 1, 0, 273.15},        // kelvin shown as degrees Celsius
    {"twofour", 2, 4, 0},          // another factor for negative values
    {"offneg", 2, 4, 10},          // the sign of value - offset picks the factor
    {"zero", 0, 0, 5},             // no factor: nothing converts to SI
    {"zeroneg", 0, 3, 5},          // no factor for values at or above the offset
    {"DegCelsius", 1, 0, -273.15}, // ten characters: the longest name
};

class UnitEnv : public CorvelEnv {
protected:
    void SetUp() override {
        CorvelEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
        for (const UnitRow& u : kTestUnits)
            addUnit(u);
    }

    void addUnit(const UnitRow& u) const {
        platform::db::Connection c =
            platform::db::Connection::open(tablePath(ventrix::schema::kUnitsConfigTable));
        c.execute(QStringLiteral("INSERT INTO UnitsConfig (UnitName, FactorPos, FactorNeg, \"Offset\") "
                                 "VALUES (?, ?, ?, ?)"),
                  {QString::fromLatin1(u.name), u.factorPos, u.factorNeg, u.offset});
    }

    // ErrLog.DB rows as "unit|routine|message|criticality", oldest first.
    QStringList errRows() const {
        return sql(ventrix::schema::kErrLogTable,
                   QStringLiteral("SELECT UnitName || '|' || FunctionName || '|' || MessageStr "
                                  "|| '|' || Critial FROM ErrLog ORDER BY rowid"));
    }
};

// Expects the simple error box of a criticality-1 row and keeps the message it shows.
inline void expectSimpleBox(ventrix::test::ScriptedResponder& responder, QString& shown) {
    responder.expectModal("TFrm_SimpleError", [&shown](QDialog& form) {
        shown = form.findChild<QLabel*>("Lbl_ErrMsg")->text();
        return platform::ui::mrOk;
    });
}

inline double toSI(const QString& unit, double value, bool* ok = nullptr) {
    const ShortString name = toShortString(unit);
    return ConvertToSI(&name, value, ok);
}

inline double fromSI(const QString& unit, double value, bool* ok = nullptr) {
    const ShortString name = toShortString(unit);
    return ConvertFromSI(&name, value, ok);
}

inline bool unitInfo(const QString& unit) {
    const ShortString name = toShortString(unit);
    return GetUnitInfo(&name);
}

} // namespace corvel::test
