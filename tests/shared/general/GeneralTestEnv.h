#pragma once
// A private data folder (alias "QVN") with the Corvel error log open in it, and helpers to build table files
// of older layouts from the declared ones.

#include "base/schema/SchemaRegistry.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "shared/general/QVNW_General.h"
#include "tests/common/DataFolderEnv.h"

namespace qvnw::test {

class GeneralEnv : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
        pauses_.clear();
    }
    void TearDown() override {
        CorvelFreeDM();
        platform::db::setRestructureStepHook({});
        setGeneralVariant(GeneralVariant::Standard);
        DataFolderEnv::TearDown();
    }

    // A table component on the data folder with the declared fields of the registry.
    void declare(platform::db::Table& table, const QString& name) {
        table.setSession(&session_);
        table.setDatabaseName(QStringLiteral("QVN"));
        table.setTableName(name);
        table.setFieldDefs(*ventrix::schema::declaredTable(name));
    }

    // Opens the table with the keys the registry declares, as the data module does.
    static void activate(platform::db::Table& table, bool create = true) {
        const platform::db::TableDef* def = ventrix::schema::declaredTable(table.TableName());
        QString indexName, indexFields;
        IndexOptions options;
        if (!def->indexes.isEmpty()) {
            indexName = def->indexes.first().name;
            indexFields = def->indexes.first().fields.join(u';');
            options.setFlag(IndexOption::Descending, def->indexes.first().descending);
        }
        ActivateTable(table, def->primaryKey.join(u';'), indexName, indexFields, options, create, true);
    }

    // Creates the declared table without the given columns (and without its keys when asked): a file of an
    // older layout.
    void createOldTable(const QString& name, const QStringList& without, bool withKeys = true) const {
        platform::db::TableDef def = *ventrix::schema::declaredTable(name);
        def.fields.removeIf([&](const platform::db::FieldDef& f) { return without.contains(f.name); });
        if (!withKeys) {
            def.primaryKey.clear();
            def.indexes.clear();
        }
        platform::db::createTable(dataDir(), def);
    }

    QStringList fileColumns(const QString& name) const {
        QStringList names;
        for (const platform::db::FieldDef& f : platform::db::readTableDef(dataDir(), name).fields)
            names << f.name;
        return names;
    }

    static QStringList declaredColumns(const QString& name) {
        QStringList names;
        for (const platform::db::FieldDef& f : ventrix::schema::declaredTable(name)->fields)
            if (f.isStored())
                names << f.name;
        return names;
    }

    platform::db::Session session_{QStringLiteral("GeneralTest")};

    // "Unit|Routine|Message" of every error-log row, oldest first.
    QStringList logRows() const {
        return sql(QStringLiteral("ErrLog.DB"),
                   QStringLiteral("SELECT UnitName || '|' || FunctionName || '|' || MessageStr FROM ErrLog "
                                  "ORDER BY rowid"));
    }
};

} // namespace qvnw::test
