// The SQL text of queries taken apart: tokens, parameters, table names replaced by their files, and the
// names of repeated result columns.

#include "platform/db/QuerySql.h"
#include "platform/db/QueryRun.h"
#include "platform/db/TableFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace platform::db;

namespace {

TEST(QuerySqlTokens, LiteralsAndQuotedNamesStayWhole) {
    const QList<SqlToken> t =
        tokenizeSql("SELECT 'it''s FROM x', \"a\"\"b\", [c d], `e` FROM t -- FROM u\n/* FROM v */");
    QStringList raws;
    for (const SqlToken& token : t)
        if (token.kind != SqlToken::Space)
            raws << token.raw;
    EXPECT_EQ(raws, QStringList({"SELECT", "'it''s FROM x'", ",", "\"a\"\"b\"", ",", "[c d]", ",", "`e`",
                                 "FROM", "t", "-- FROM u", "/* FROM v */"}));
    // The indexes count the Space tokens too. t[0] is SELECT, t[1] a space, t[2] the string. Then
    // t[3] comma, t[4] space, t[5] "a""b", t[6] comma, t[7] space, t[8] [c d].
    EXPECT_EQ(t[2].kind, SqlToken::String);
    // name holds the text without its quotes, with each doubled quote turned back into one.
    EXPECT_EQ(t[2].name, "it's FROM x");
    EXPECT_EQ(t[5].kind, SqlToken::QuotedName);
    EXPECT_EQ(t[5].name, "a\"b");
    EXPECT_EQ(t[8].name, "c d");
    // pos counts from 1: "SELECT " is seven characters, so the literal's quote is the eighth.
    EXPECT_EQ(t[2].pos, 8);

    QString joined;
    for (const SqlToken& token : t)
        joined += token.raw;
    EXPECT_EQ(joined, "SELECT 'it''s FROM x', \"a\"\"b\", [c d], `e` FROM t -- FROM u\n/* FROM v */");
}

TEST(QuerySqlTokens, UnterminatedTextsAreErrors) {
    for (const QString& sql : QStringList{"SELECT 'abc", "SELECT \"abc", "SELECT [abc", "SELECT 'it''"}) {
        try {
            tokenizeSql(sql);
            ADD_FAILURE() << "no error for " << sql.toStdString();
        } catch (const EQueryError& e) {
            // Every case opens its unterminated text right after "SELECT ", so each error must
            // name position 8, counted as pos is.
            EXPECT_TRUE(e.message().contains("position 8")) << e.message().toStdString();
        }
    }
}

TEST(QuerySqlParams, NamedAndPositionalInOrder) {
    const QList<SqlParamUse> uses = sqlParamUses(
        tokenizeSql("WHERE a = :Key AND b = ? AND c = ':NotAParam' AND d = @x AND e = ? AND f = :key"));
    // Five uses, in the order they appear. ':NotAParam' is inside a string literal, so it is no
    // parameter. :Key and :key stay two names, case kept. Each ? is numbered among the positional
    // ones only, so the second ? gets position 1.
    ASSERT_EQ(uses.size(), 5);
    EXPECT_EQ(uses[0].name, "Key");
    EXPECT_EQ(uses[1].name, "");
    EXPECT_EQ(uses[1].position, 0);
    EXPECT_EQ(uses[2].name, "x");
    EXPECT_EQ(uses[3].position, 1);
    EXPECT_EQ(uses[4].name, "key");
    // A numbered ?2 is refused rather than read as a positional parameter.
    EXPECT_THROW(sqlParamUses(tokenizeSql("WHERE a = ?2")), EQueryError);
    EXPECT_TRUE(sqlParamUses(tokenizeSql("SELECT 1 -- :x ?\n")).isEmpty());
}

class QuerySqlRewrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The three files differ in case and extension from the names the queries use. The rewrite
        // looks the names up in this folder, so each file must exist in it.
        for (const char* file : {"MeanData.DB", "measdata.db", "Shaft_LQT.db"})
            Connection::open(dir_.filePath(file), Connection::OpenMode::CreateIfMissing)
                .execScript("SELECT 1");
    }
    RewrittenSql rewrite(const QString& sql) { return rewriteSqlForFolder(tokenizeSql(sql), dir_.path()); }
    QTemporaryDir dir_;
};

TEST_F(QuerySqlRewrite, TableNamesInTablePositionsOnly) {
    struct Case {
        QString sql;
        QString expected;
    };
    // A name in a table position (after FROM, JOIN, INTO, UPDATE, ALTER TABLE, or in a FROM list
    // after a comma) is matched without regard to case, with or without .DB, quoted or bracketed.
    // It becomes vxqN."FileName", with N counted in order of first appearance. In the DELETE case,
    // MeasData comes first and so gets vxq0. Names in literals, after a schema, inside function
    // arguments, as column qualifiers, or with a path are left alone, as are names with no file
    // (Other). :a becomes ?.
    const QList<Case> cases = {
        {"SELECT * FROM MeanData N", "SELECT * FROM vxq0.\"MeanData\" N"},
        {"SELECT * FROM MeanData.DB, MEASDATA", "SELECT * FROM vxq0.\"MeanData\", vxq1.\"measdata\""},
        {"SELECT * FROM \"MeanData.DB\" JOIN [measdata] ON 1",
         "SELECT * FROM vxq0.\"MeanData\" JOIN vxq1.\"measdata\" ON 1"},
        {"SELECT 'MeanData' AS MeanData FROM Other WHERE x = 'FROM MeanData'",
         "SELECT 'MeanData' AS MeanData FROM Other WHERE x = 'FROM MeanData'"},
        {"SELECT * FROM main.MeanData", "SELECT * FROM main.MeanData"},
        {"SELECT * FROM json_each(MeanData)", "SELECT * FROM json_each(MeanData)"},
        {"INSERT INTO MeanData (a) SELECT a FROM MeasData",
         "INSERT INTO vxq0.\"MeanData\" (a) SELECT a FROM vxq1.\"measdata\""},
        {"INSERT OR REPLACE INTO shaft_lqt VALUES (:a, ?)",
         "INSERT OR REPLACE INTO vxq0.\"Shaft_LQT\" VALUES (?, ?)"},
        {"UPDATE MeanData SET x = (SELECT MAX(y) FROM MeasData m WHERE m.k = MeanData.k)",
         "UPDATE vxq0.\"MeanData\" SET x = (SELECT MAX(y) FROM vxq1.\"measdata\" m WHERE m.k = MeanData.k)"},
        {"DELETE FROM MeasData WHERE k IN (SELECT k FROM MeanData), x", // the comma is not in a FROM list
         "DELETE FROM vxq0.\"measdata\" WHERE k IN (SELECT k FROM vxq1.\"MeanData\"), x"},
        {"SELECT (SELECT 1 FROM MeanData), MeasData FROM MeasData", // likewise
         "SELECT (SELECT 1 FROM vxq0.\"MeanData\"), MeasData FROM vxq1.\"measdata\""},
        {"SELECT * FROM MeanData a JOIN MeasData b ON a.k = b.k, MeanData c",
         "SELECT * FROM vxq0.\"MeanData\" a JOIN vxq1.\"measdata\" b ON a.k = b.k, vxq0.\"MeanData\" c"},
        {"SELECT * FROM \"../MeanData\"", "SELECT * FROM \"../MeanData\""},
        {"ALTER TABLE \"MeanData.DB\"\nADD IncludeAnalyze INTEGER",
         "ALTER TABLE vxq0.\"MeanData\"\nADD IncludeAnalyze INTEGER"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewrite(c.sql).sql, c.expected) << c.sql.toStdString();
}

TEST_F(QuerySqlRewrite, EachFileIsAttachedOnce) {
    // Nowhere has no file, so it is not attached. MeanData and meandata.db name one file, so there
    // are two entries. sqlTable is the name without its extension.
    const RewrittenSql r = rewrite("SELECT * FROM MeanData a, meandata.db b, MeasData, Nowhere");
    ASSERT_EQ(r.files.size(), 2);
    EXPECT_EQ(QFileInfo(r.files[0].path).fileName(), "MeanData.DB");
    EXPECT_EQ(r.files[0].schema, "vxq0");
    EXPECT_EQ(r.files[0].sqlTable, "MeanData");
    EXPECT_EQ(QFileInfo(r.files[1].path).fileName(), "measdata.db");
}

TEST(QueryColumnNames, RepeatedNamesGetNumbers) {
    struct Case {
        QStringList names;
        QStringList unique;
    };
    // A repeat of an earlier name, compared without case, gets _N with the next free number; its
    // own spelling is kept. In {"A","A_1","A"} the suffix _1 is already taken, so the second A
    // becomes A_2.
    const QList<Case> cases = {
        {{"MeasureKey", "EngineNo"}, {"MeasureKey", "EngineNo"}},
        {{"MeasureKey", "MeasureKey"}, {"MeasureKey", "MeasureKey_1"}},
        {{"MeasureKey", "measurekey", "MeasureKey"}, {"MeasureKey", "measurekey_1", "MeasureKey_2"}},
        {{"A", "A_1", "A"}, {"A", "A_1", "A_2"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniqueColumnNames(c.names), c.unique) << c.names.join(",").toStdString();
}

} // namespace
