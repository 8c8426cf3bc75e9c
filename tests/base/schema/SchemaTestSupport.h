#pragma once
// A temporary data folder in which declared tables are created through the table engine.

#include "base/schema/SchemaRegistry.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace ventrix::schema::test {

inline const platform::db::TableDef& declared(const QString& name) {
    const platform::db::TableDef* def = declaredTable(name);
    if (!def)
        throw std::runtime_error("table not declared: " + name.toStdString());
    return *def;
}

// A test name part made of letters, digits and "_" ("B-Boxes.DB" -> "B_Boxes_DB").
inline std::string testName(const QString& text) {
    std::string name;
    for (const QChar c : text)
        name += c.isLetterOrNumber() && c.unicode() < 128 ? char(c.unicode()) : '_';
    return name.empty() ? std::string("empty") : name;
}

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString folder() const { return dir.path(); }

    // Creates the table from its declaration, unless it exists, and opens a cursor with the declared fields.
    std::unique_ptr<platform::db::Table> openDeclared(const QString& name) {
        const platform::db::TableDef& def = declared(name);
        if (!platform::db::tableExists(folder(), def.name))
            platform::db::createTable(folder(), def);
        auto t = std::make_unique<platform::db::Table>();
        t->setDatabaseName(folder());
        t->setTableName(def.name);
        t->setFieldDefs(def);
        t->Open();
        return t;
    }

private:
    QTemporaryDir dir;
};

} // namespace ventrix::schema::test
