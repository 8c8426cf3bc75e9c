#pragma once
// Shared set-up of the table-engine tests: a temporary data folder and small declared tables.

#include "platform/db/Schema.h"
#include "platform/db/Table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::db::test {

inline FieldDef field(const QString& name, FieldKind kind, int size = 0) {
    FieldDef f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    return f;
}

// "Engines.DB": IDNumber (long, key), Name (alpha 20), Power (number), Active (logical), Built (date),
// Notes (memo); secondary index "ByName" on Name, case-insensitive.
inline TableDef enginesDef() {
    TableDef def;
    def.name = QStringLiteral("Engines.DB");
    def.fields = {field("IDNumber", FieldKind::Long), field("Name", FieldKind::Alpha, 20),
                  field("Power", FieldKind::Number),  field("Active", FieldKind::Logical),
                  field("Built", FieldKind::Date),    field("Notes", FieldKind::Memo, 1)};
    def.primaryKey = {QStringLiteral("IDNumber")};
    IndexDef byName;
    byName.name = QStringLiteral("ByName");
    byName.fields = {QStringLiteral("Name")};
    byName.caseInsensitive = true;
    def.indexes = {byName};
    return def;
}

// enginesDef with a descending secondary index "ByPowerDesc" on Power.
inline TableDef enginesWithPowerIndex() {
    TableDef def = enginesDef();
    IndexDef byPower;
    byPower.name = QStringLiteral("ByPowerDesc");
    byPower.fields = {QStringLiteral("Power")};
    byPower.descending = true;
    def.indexes.append(byPower);
    return def;
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString folder() const { return dir.path(); }

    // Creates the table and opens a cursor on it.
    void create(const TableDef& def) { createTable(folder(), def); }

    std::unique_ptr<Table> open(const QString& name, const std::optional<TableDef>& declared = std::nullopt) {
        auto t = std::make_unique<Table>();
        t->setDatabaseName(folder());
        t->setTableName(name);
        if (declared)
            t->setFieldDefs(*declared);
        t->Open();
        return t;
    }

    // Appends engines (id, name, power).
    void addEngines(Table& t, const QList<std::tuple<int, QString, double>>& rows) {
        for (const auto& [id, name, power] : rows) {
            t.Append();
            t.FieldByName("IDNumber").setAsInteger(id);
            t.FieldByName("Name").setAsString(name);
            t.FieldByName("Power").setAsFloat(power);
            ASSERT_TRUE(t.Post());
        }
    }

    // The values of one field over the whole cursor, First to Eof.
    static QStringList column(Table& t, const QString& name) {
        QStringList out;
        t.First();
        while (!t.Eof()) {
            out.append(t.FieldByName(name).AsString());
            t.Next();
        }
        return out;
    }

    QTemporaryDir dir;
};

// Engines 1 "Main" 7000, 2 "Aux" 800.5 and 3 "Bow" 300, and a cursor t on the first: the rows the model
// and binder tests show.
class ThreeEnginesTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesDef());
        t = open("Engines.DB");
        addEngines(*t, {{1, "Main", 7000}, {2, "Aux", 800.5}, {3, "Bow", 300}});
        t->First();
    }

    std::unique_ptr<Table> t;
};

} // namespace platform::db::test
