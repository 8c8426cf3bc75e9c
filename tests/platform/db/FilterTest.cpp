// Filter texts run against a small table made with plain SQL: each case states which rows it matches.

#include "platform/db/Filter.h"
#include "FilterTexts.h"
#include "platform/db/TableFile.h"
#include "platform/rtl/NumberText.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QTemporaryDir>

using namespace platform::db;
using platform::db::test::termList;
using platform::rtl::QuotedStr;

namespace {

// A temporary SQLite file holds table T with four rows. Row 4 is blank in almost every column and
// has an empty EngineName, and shares EngineNo 3 with row 2.
class FilterTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = Connection::open(dir_.filePath("T.DB"), Connection::OpenMode::CreateIfMissing);
        // Source is declared NOCASE to show that filter comparisons stay case-sensitive. Two
        // column names contain a blank, a slash or a doubled quote.
        db_.execScript(R"(CREATE TABLE T (Id INTEGER, EngineNo INTEGER, MeasureKey INTEGER, Reference INTEGER,
                 Source TEXT COLLATE NOCASE, EngineName TEXT, Approved INTEGER, Cylinders TEXT, SerialNo INTEGER,
                 EngineType TEXT, Power REAL, MeasureDate TEXT, MeasureTime TEXT, "Engine Name/No" TEXT,
                 "we""ird" TEXT, Picture BLOB))");
        db_.execScript(R"(INSERT INTO T VALUES
            (1, 1,  5, 1, '1234', 'ME1', 1, '1..6', 123, 'it''s', 12.5,  '2024-03-01', '10:15:00.000', 'A/1', 'q', x'01'),
            (2, 3,  7, 0, '1234', 'ME2', 0, '1..8', 456, 'B&W',  -3.25, '2024-03-02', '11:00:00.500', 'B/2', NULL, NULL),
            (3, 4, -1, 1, 'ab',   'me1', 1, '1',    123, 'MAN',   0.0,  '2025-01-31', '23:59:59.999', NULL, NULL, NULL),
            (4, 3,  0, NULL, NULL, '',  NULL, NULL, NULL, NULL,   NULL,  NULL,         NULL,           NULL, NULL, NULL))");
        // Keys are lower-cased so the resolver ignores case. The kind given here decides how a
        // value is parsed, whatever the SQL type: Cylinders is TEXT but Alpha, and Reference is
        // INTEGER but Logical.
        columns_ = {
            {"id", {"Id", FieldKind::AutoInc}},
            {"engineno", {"EngineNo", FieldKind::Long}},
            {"measurekey", {"MeasureKey", FieldKind::Long}},
            {"reference", {"Reference", FieldKind::Logical}},
            {"source", {"Source", FieldKind::Alpha}},
            {"enginename", {"EngineName", FieldKind::Alpha}},
            {"approved", {"Approved", FieldKind::Logical}},
            {"cylinders", {"Cylinders", FieldKind::Alpha}},
            {"serialno", {"SerialNo", FieldKind::Long}},
            {"enginetype", {"EngineType", FieldKind::Alpha}},
            {"power", {"Power", FieldKind::Number}},
            {"measuredate", {"MeasureDate", FieldKind::Date}},
            {"measuretime", {"MeasureTime", FieldKind::Time}},
            {"engine name/no", {"Engine Name/No", FieldKind::Alpha}},
            {"we\"ird", {"we\"ird", FieldKind::Memo}},
            {"picture", {"Picture", FieldKind::Blob}},
        };
    }

    FilterColumnResolver resolver() const {
        // An unknown name gives nullopt, which compileFilter reports as an unknown field.
        return [this](const QString& name) -> std::optional<FilterColumn> {
            const auto it = columns_.find(name.toLower());
            if (it == columns_.end())
                return std::nullopt;
            return *it;
        };
    }

    // Ids of the rows the filter keeps, in id order; extra is an SQL condition the filter is joined to.
    QList<int> matching(const QString& filter, const QString& extra = {}) {
        const CompiledFilter f = compileFilter(filter, resolver());
        QString sql = QStringLiteral("SELECT Id FROM T");
        QStringList conditions;
        if (!extra.isEmpty())
            conditions << extra;
        if (!f.whereSql.isEmpty())
            conditions << f.whereSql;
        // With extra given, the SQL reads "extra AND whereSql", which is correct only if whereSql
        // is one parenthesised condition.
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        sql += QStringLiteral(" ORDER BY Id");
        // Each value goes in as a bound parameter, so the number of ? marks must equal
        // params.size().
        EXPECT_EQ(sql.count(u'?'), f.params.size()) << sql.toStdString();
        Statement st = db_.prepare(sql);
        st.bindAll(f.params);
        QList<int> ids;
        while (st.next())
            ids << int(st.int64(0));
        return ids;
    }

    QTemporaryDir dir_;
    Connection db_;
    QHash<QString, FilterColumn> columns_;
};

struct MatchCase {
    QString filter;
    QList<int> ids;
};

TEST_F(FilterTable, FiltersTheSystemWritesMatchTheExpectedRows) {
    const QList<MatchCase> cases = {
        {"MeasureKey = 5", {1}},
        {"EngineNo=3 and MeasureKey > 0", {2}},
        {"(EngineNo=1 OR EngineNo=4) AND Reference=True", {1, 3}},
        {"Source = '1234'and EngineName = 'ME1'", {1}},
        {"Approved = 'True'", {1, 3}},
        {"Cylinders = 1..6", {1}},
        {"SerialNo = '123'", {1, 3}},
        {"SerialNo = 123", {1, 3}},
        {"EngineNo = '3'", {2, 4}},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(matching(c.filter), c.ids) << c.filter.toStdString();
}

TEST_F(FilterTable, EmptyFilterKeepsEveryRow) {
    // A filter of only blanks and tabs counts as empty and binds no parameters.
    EXPECT_EQ(matching(""), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(matching("  \t "), QList<int>({1, 2, 3, 4}));
    EXPECT_TRUE(compileFilter("", resolver()).params.isEmpty());
}

TEST_F(FilterTable, ComparisonsByKind) {
    // For example, EngineName > 'ME1' keeps ME2 and me1, because lowercase letters sort after
    // uppercase ones. Row 4's empty name is blank and fails every test other than a blank test.
    const QList<MatchCase> cases = {
        // text: exact and case-sensitive, even on a column declared NOCASE
        {"EngineName = 'ME1'", {1}},
        {"EngineName = 'me1'", {3}},
        {"Source = '1234'", {1, 2}},
        {"Source <> '1234'", {3}},
        {"Source = 'ab'", {3}},
        {"Source = 'AB'", {}},
        {"Cylinders = 1", {3}},
        {"EngineName > 'ME1'", {2, 3}},
        // numbers, negative and decimal, quoted or not
        {"MeasureKey > -1", {1, 2, 4}},
        {"MeasureKey >= -1", {1, 2, 3, 4}},
        {"MeasureKey<0", {3}},
        {"Power = 12.5", {1}},
        {"Power = '12.50'", {1}},
        {"Power > -3.3 and Power < -3.2", {2}},
        {"Power <= 0", {2, 3}},
        {"EngineNo = 3.5", {}},
        // logical: any case, quoted or not; a blank logical is neither
        {"Reference = TRUE", {1, 3}},
        {"Reference = false", {2}},
        {"Reference <> True", {2}},
        {"Approved = 'FALSE'", {2}},
        // dates and times in their stored form
        {"MeasureDate = '2024-03-01'", {1}},
        {"MeasureDate >= '2024-03-02'", {2, 3}},
        {"MeasureTime = '10:15'", {1}},
        {"MeasureTime > '11:00:00'", {2, 3}},
        // field names in any case, with blanks, "/" or quotes
        {"engineno = 1", {1}},
        {"[Engine Name/No] = 'A/1'", {1}},
        {"\"Engine Name/No\" = 'B/2'", {2}},
        {"\"we\"\"ird\" = 'q'", {1}},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(matching(c.filter), c.ids) << c.filter.toStdString();
}

TEST_F(FilterTable, BlankFieldsMatchOnlyBlankTests) {
    // Blank means NULL or empty text. Row 4 fails EngineNo <> 3 because its value is 3, and fails
    // SerialNo <> 123 because it is blank. A not in front does not turn a blank into a match
    // either.
    const QList<MatchCase> cases = {
        {"Source = ''", {4}},
        {"Source = NULL", {4}},
        {"EngineName = ''", {4}}, // an empty string is blank too
        {"Source <> ''", {1, 2, 3}},
        {"Source <> null", {1, 2, 3}},
        {"Power = ''", {4}},
        {"Reference = NULL", {4}},
        {"Reference <> NULL", {1, 2, 3}},
        {"Picture = ''", {2, 3, 4}},
        {"Picture <> NULL", {1}},
        {"EngineNo <> 3", {1, 3}},
        {"SerialNo <> 123", {2}},
        {"not SerialNo = 123", {2}},
        {"Source = 'NULL'", {}},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(matching(c.filter), c.ids) << c.filter.toStdString();
}

TEST_F(FilterTable, LogicalOperatorsAndPrecedence) {
    // AND binds tighter than OR: 1 or (3 and MeasureKey > 0) keeps row 1 and row 2, while row 4
    // has EngineNo 3 but MeasureKey 0.
    const QList<MatchCase> cases = {
        {"not EngineNo = 3", {1, 3}},
        {"NOT (EngineNo = 1 or EngineNo = 4)", {2, 4}},
        {"EngineNo = 1 or EngineNo = 3 and MeasureKey > 0", {1, 2}},
        {"(EngineNo = 1 or EngineNo = 3) and MeasureKey > 0", {1, 2}},
        {"(EngineNo = 1 or EngineNo = 3) and MeasureKey >= 0 and not Reference = False", {1}},
        {"((MeasureKey = 5))", {1}},
        {"EngineNo = 1 OR EngineNo = 4", {1, 3}},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(matching(c.filter), c.ids) << c.filter.toStdString();
}

TEST_F(FilterTable, CompiledConditionStaysOneConditionInsideLargerSql) {
    // Without parentheses around the filter, "Reference = 0 AND EngineNo = 1 OR EngineNo = 4"
    // would keep row 3, so an empty result shows the OR stayed inside one condition.
    EXPECT_EQ(matching("EngineNo = 1 OR EngineNo = 4", "Reference = 0"), QList<int>());
    EXPECT_EQ(matching("EngineNo = 3 OR EngineNo = 4", "MeasureKey <> 0"), QList<int>({2, 3}));
}

TEST_F(FilterTable, QuotedValuesCannotChangeTheSql) {
    // QuotedStr doubles single quotes, and the text reaches SQL only as a parameter, so it matches
    // only a row holding that exact text.
    EXPECT_EQ(matching("EngineType = " + QuotedStr("it's")), QList<int>({1}));
    EXPECT_EQ(matching("EngineType = " + QuotedStr("x' or '1'='1")), QList<int>());
    EXPECT_EQ(
        matching("EngineType = " + QuotedStr("B&W") + " or EngineType = " + QuotedStr("'; DROP TABLE T; --")),
        QList<int>({2}));
    EXPECT_EQ(matching("MeasureKey = 5"), QList<int>({1})); // the table is still there

    const CompiledFilter f = compileFilter("EngineType = 'zz top' and MeasureKey = 5", resolver());
    // Neither the text nor the number appears in the SQL; both are bound in order, with 5 as a
    // qlonglong.
    EXPECT_FALSE(f.whereSql.contains("zz"));
    EXPECT_FALSE(f.whereSql.contains("5"));
    EXPECT_EQ(f.params, QVariantList({QString("zz top"), qlonglong(5)}));
}

struct ErrorCase {
    QString filter;
    QString expected; // part of the message
};

TEST_F(FilterTable, ErrorsNameTheProblemAndPosition) {
    // Positions count characters from 1. In "EngineNo = 3 and Bar > 2", Bar starts after 17
    // characters, so it is at position 18.
    const QList<ErrorCase> cases = {
        {"Foo = 1", "position 1: unknown field \"Foo\""},
        {"IncludeAnalyze = true", "unknown field \"IncludeAnalyze\""},
        {"EngineNo = 3 and Bar > 2", "position 18: unknown field \"Bar\""},
        {"EngineNo = ", "position 12: a value was expected"},
        {"EngineNo 3", "position 10: a comparison"},
        {"(EngineNo = 3", "missing \")\""},
        {"EngineNo = 3)", "position 13: unexpected \")\""},
        {"EngineName = 'abc", "position 14: missing closing '"},
        {"[Engine Name/No = 'x'", "missing closing ]"},
        {"EngineNo = abc", "\"abc\" is not a number"},
        {"EngineNo = 1..6", "\"1..6\" is not a number"},
        {"Reference = 1", "neither True nor False"},
        {"MeasureDate = '01.03.2024'", "not a date"},
        {"MeasureTime = 'noon'", "not a time"},
        {"EngineNo = 3 and", "field name is missing"},
        {"EngineNo = 3 EngineNo = 4", "unexpected \"EngineNo\""},
        {"EngineNo > NULL", "only be tested with = or <>"},
        {"Power < ''", "only be tested with = or <>"},
        {"Picture = 'x'", "binary field"},
        {"= 3", "field name was expected"},
        {"Foo%2 = '%1'", "position 1: unknown field \"Foo%2\""},
    };
    for (const ErrorCase& c : cases) {
        try {
            compileFilter(c.filter, resolver());
            ADD_FAILURE() << "no error for " << c.filter.toStdString();
        } catch (const EFilterError& e) {
            EXPECT_TRUE(e.message().contains(c.expected))
                << c.filter.toStdString() << " gave: " << e.message().toStdString();
            // The message also quotes the whole filter, including %1 and %2 markers exactly as
            // typed.
            EXPECT_TRUE(e.message().contains(c.filter)) << e.message().toStdString();
        }
    }
}

TEST_F(FilterTable, InjectionInFieldNamesIsRefused) {
    // Each attempt must fail to compile, whether it comes through a stray quote, a semicolon, a
    // comment mark or a crafted quoted or bracketed name.
    const QStringList attempts = {
        "EngineType = 'x' or '1'='1'",
        "EngineNo = 1; DROP TABLE T",
        "\"EngineNo\" = 1 OR \"x\"\" OR 1=1 --\" = 1",
        "[EngineNo) OR (1=1] = 3",
        "EngineNo--x = 1",
        "Id = 1 OR \"Id\"\"=\"\"Id\" = 1",
    };
    for (const QString& filter : attempts)
        EXPECT_THROW(compileFilter(filter, resolver()), EFilterError) << filter.toStdString();
    // The table still answers afterwards, so nothing was run.
    EXPECT_EQ(matching("MeasureKey = 5"), QList<int>({1}));
}

// Levels of alternating "or (" and "and (" around "EngineNo = 1"; keeps rows 1 and 3 at any depth.
QString nestedFilter(int levels) {
    // For levels 2 this builds "EngineNo = 4 or (MeasureKey > -5 and (EngineNo = 1))", which keeps
    // row 3 through the first test and row 1 through the nested one.
    QString out;
    for (int i = 0; i < levels; ++i)
        out += i % 2 == 0 ? QStringLiteral("EngineNo = 4 or (") : QStringLiteral("MeasureKey > -5 and (");
    return out + QStringLiteral("EngineNo = 1") + QString(levels, u')');
}

struct LongCase {
    QString term;
    QString op;
    int count;
    QString last;
    QList<int> ids;
};

TEST_F(FilterTable, LongTermListsMatchLikeShortOnes) {
    const QList<LongCase> cases = {
        {"EngineNo = 1", "or", 89, "EngineNo = 4", {1, 3}},
        {"EngineNo = 1", "OR", 5000, "EngineNo = 4", {1, 3}},
        {"EngineNo = 1", "or", 9999, "EngineNo = 4", {1, 3}}, // as many comparisons as a filter may hold
        {"MeasureKey > -5", "and", 89, "EngineNo = 3", {2, 4}},
        {"MeasureKey > -5", "AND", 5000, "EngineNo = 3", {2, 4}},
        {"(EngineNo = 1 and Reference = True)", "or", 3000, "EngineNo = 3 and MeasureKey > 0", {1, 2}},
        {"not EngineNo = 3", "and", 1000, "(Source = 'ab' or Power > 0)", {1, 3}},
    };
    for (const LongCase& c : cases) {
        const QString filter = termList(c.term, c.op, c.count, c.last);
        SCOPED_TRACE(QStringLiteral("%1 x \"%2\" joined by %3").arg(c.count).arg(c.term, c.op).toStdString());
        EXPECT_EQ(matching(filter), c.ids);
        // Each value binds one parameter, counted here by the = and > signs in the filter.
        EXPECT_EQ(compileFilter(filter, resolver()).params.size(), filter.count(u'=') + filter.count(u'>'))
            << "one parameter per value";
    }
}

TEST_F(FilterTable, NestingUpToTheLimitMatches) {
    EXPECT_EQ(matching(nestedFilter(20)), QList<int>({1, 3}));
    EXPECT_EQ(matching(QString(20, u'(') + "EngineNo = 3" + QString(20, u')')), QList<int>({2, 4}));
    const QString nots = QStringLiteral("not ").repeated(20);
    // Twenty nots cancel out and keep rows 2 and 4. The 19 kept by left(19 * 4) leave one not,
    // which keeps rows 1 and 3.
    EXPECT_EQ(matching(nots + "EngineNo = 3"), QList<int>({2, 4}));
    EXPECT_EQ(matching(nots.left(19 * 4) + "EngineNo = 3"), QList<int>({1, 3}));
}

// Deeper or longer filters are refused with the position of the level or comparison too many, and without
// running out of stack however deep they go.
TEST_F(FilterTable, TooDeepOrTooLongFiltersAreRefusedWithThePosition) {
    const QString manyNots = QStringLiteral("not ").repeated(100000);
    const QList<ErrorCase> cases = {
        {nestedFilter(21), QStringLiteral("position %1: parentheses and \"not\" are nested more than 20 deep")
                               .arg(nestedFilter(20).indexOf("EngineNo = 1") + 17)},
        {QString(15000, u'(') + "EngineNo = 3" + QString(15000, u')'), "position 21: parentheses"},
        {manyNots + "EngineNo = 3", "position 81: parentheses"},
        {"(not " + manyNots + "(EngineNo = 3)", "nested more than 20 deep"},
        {termList("EngineNo = 1", "or", 10000, "EngineNo = 4"),
         QStringLiteral("position %1: a filter may hold at most 10000 comparisons").arg(10000 * 16 + 1)},
    };
    for (const ErrorCase& c : cases) {
        try {
            compileFilter(c.filter, resolver());
            ADD_FAILURE() << "no error for a filter of " << c.filter.size() << " characters";
        } catch (const EFilterError& e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.filter.left(100)))
                << "the message shows how the filter starts";
            // The message keeps at least the first 100 characters of the filter yet stays under
            // 400 characters overall.
            EXPECT_LT(e.message().size(), 400) << "the message quotes a long filter cut short";
        }
    }
}

TEST(FilterResolver, UsesTheDeclaredStoredFields) {
    TableDef def;
    def.name = "MeanData.DB";
    for (const auto& [name, kind] :
         {std::pair{"MeasureKey", FieldKind::Long}, {"Approved", FieldKind::Logical}}) {
        FieldDef f;
        f.name = name;
        f.kind = kind;
        def.fields.append(f);
    }
    FieldDef lookup;
    lookup.name = "EngineName";
    lookup.lookup = LookupDef{"EngineNo", "Engines.DB", "IDNumber", "Name"};
    def.fields.append(lookup);

    // filterResolverFor takes names from the TableDef in any case, and a Logical 'True' binds as
    // 1.
    const CompiledFilter f = compileFilter("measurekey = 5 and APPROVED = 'True'", filterResolverFor(def));
    EXPECT_TRUE(f.whereSql.contains("\"MeasureKey\""));
    EXPECT_TRUE(f.whereSql.contains("\"Approved\""));
    EXPECT_EQ(f.params, QVariantList({qlonglong(5), qlonglong(1)}));
    // EngineName is a lookup field, not a stored column, so the resolver does not offer it and the
    // filter is refused.
    EXPECT_THROW(compileFilter("EngineName = 'ME1'", filterResolverFor(def)), EFilterError);
}

TEST(FilterQuoting, IdentifiersDoubleEmbeddedQuotes) {
    EXPECT_EQ(quoteSqlIdentifier("MeasureKey"), "\"MeasureKey\"");
    // An embedded double quote is doubled, and the whole name is wrapped in double quotes.
    EXPECT_EQ(quoteSqlIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(quoteSqlIdentifier("Engine Name/No"), "\"Engine Name/No\"");
}

} // namespace
