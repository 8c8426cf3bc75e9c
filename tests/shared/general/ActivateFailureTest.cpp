// ActivateTable on tables that do not open: what is rebuilt, what is logged, what stays closed.

#include "tests/shared/general/GeneralTestEnv.h"

#include <QFile>

namespace qvnw::test {
namespace {

QStringList notActivatedRows(const QString& reasonStart, const QString& table) {
    return {QStringLiteral("QVNW_General|ActivateTable|") + reasonStart,
            QStringLiteral("QVNW_General|ActivateTable|Warning: \rCould not activate the %1 database table.")
                .arg(table)};
}

TEST_F(GeneralEnv, AMissingTableNotToBeCreatedIsLoggedTwiceAndStaysClosed) {
    Table table;
    declare(table, "Engines.DB");
    ActivateTable(table, "IDNumber", {}, {}, {}, false, true);

    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(tableExists("Engines.DB"));
    const QStringList rows = logRows();
    ASSERT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("QVNW_General|ActivateTable|")) << rows[0].toStdString();
    EXPECT_GT(rows[0].size(), QStringLiteral("QVNW_General|ActivateTable|").size()) << "the reason is logged";
    EXPECT_EQ(rows[1], notActivatedRows({}, "Engines.DB")[1]);
    EXPECT_EQ(rebuildPauses(), 0) << "a missing file is not rebuilt";
}

TEST_F(GeneralEnv, AFileBeyondRepairIsRebuiltOnceWithTheWindowThenLogged) {
    QFile file(tablePath("Engines.DB"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    Table table;
    declare(table, "Engines.DB");
    ActivateTable(table, "IDNumber", {}, {}, {}, true, true);

    EXPECT_FALSE(table.Active());
    EXPECT_EQ(rebuildPauses(), 1) << "exactly one rebuild";
    const QStringList rows = logRows().filter("QVNW_General|ActivateTable|");
    ASSERT_EQ(rows.size(), 2) << logRows().join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].contains("not a database")) << rows[0].toStdString();
    EXPECT_EQ(rows[1], notActivatedRows({}, "Engines.DB")[1]);
}

TEST_F(GeneralEnv, AMissingUndeclaredTableCannotBeCreated) {
    Table table(&session_);
    table.setDatabaseName("QVN");
    table.setTableName("NoSuchTable.DB");
    try {
        ActivateTable(table, {}, {}, {}, {}, true, true);
        FAIL() << "an undeclared table has nothing to be created from";
    } catch (const platform::db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("NoSuchTable.DB")) << e.message().toStdString();
    }
    EXPECT_FALSE(tableExists("NoSuchTable.DB"));
}

} // namespace
} // namespace qvnw::test
