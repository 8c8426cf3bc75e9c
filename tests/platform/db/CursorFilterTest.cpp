// A cursor takes a filter only when it can run it: a refused filter leaves the filter, the Filtered flag
// and the current row as they were, and every move goes on working under the old filter. The longest and
// deepest filters it takes run in every kind of statement the cursor makes.
#include "FilterTexts.h"
#include "TableFixture.h"

#include <sqlite3.h>

namespace platform::db::test {

namespace {

struct RefusedCase {
    QString filter;
    QString problem; // part of the message
};

QList<RefusedCase> refusedFilters() {
    return {
        {"Power >", "a value was expected"},
        {"Nope = 1", "unknown field \"Nope\""},
        {QString(15000, u'(') + "IDNumber = 3" + QString(15000, u')'), "nested more than 20 deep"},
        {QStringLiteral("not ").repeated(100000) + "IDNumber = 3", "nested more than 20 deep"},
        {termList("IDNumber = 1", "or", 10000, "IDNumber = 2"), "at most 10000 comparisons"},
    };
}

} // namespace

// Engines 1..12, engine n with power n * 100 and the name "E<n>".
class CursorFilterTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesDef());
        t = open("Engines.DB");
        for (int id = 1; id <= 12; ++id)
            addEngines(*t, {{id, QStringLiteral("E%1").arg(id), id * 100.0}});
    }

    int id() const { return t->FieldByName("IDNumber").AsInteger(); }

    // Tries the filter and checks the message; the cursor's state is for the caller to check.
    void expectRefused(const RefusedCase& c, const std::function<void()>& apply) {
        try {
            apply();
            ADD_FAILURE() << "the filter was taken";
        } catch (const EFilterError& e) {
            EXPECT_TRUE(e.message().contains(c.problem)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.filter.left(60))) << e.message().toStdString();
            EXPECT_LT(e.message().size(), 500) << "a long filter is quoted cut short";
        }
    }

    // Filtered with "Power > 250" on engine 4, the filter c is refused and the cursor goes on as before.
    void expectOldFilterKept(const RefusedCase& c);

    std::unique_ptr<Table> t;
};

void CursorFilterTest::expectOldFilterKept(const RefusedCase& c) {
    t->setFilter("Power > 250");
    t->setFiltered(true);
    t->First();
    t->Next();
    ASSERT_EQ(id(), 4);
    expectRefused(c, [&] { t->setFilter(c.filter); });
    EXPECT_EQ(t->Filter(), "Power > 250");
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(id(), 4);
    t->Next();
    EXPECT_EQ(id(), 5);
    t->Prior();
    t->Prior();
    EXPECT_EQ(id(), 3);
    t->Prior();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecordCount(), 10);
    t->Last();
    EXPECT_EQ(id(), 12);
    EXPECT_FALSE(t->FindKey({2})) << "the old filter still holds";
    EXPECT_TRUE(t->FindKey({7}));
    EXPECT_EQ(t->RecNo(), 5);
    EXPECT_TRUE(t->Locate("Name", QString("E9")));
    EXPECT_EQ(id(), 9);
    t->setFiltered(false);
}

TEST_F(CursorFilterTest, RefusedFilterKeepsTheOldFilterAndRow) {
    for (const RefusedCase& c : refusedFilters()) {
        SCOPED_TRACE(c.problem.toStdString());
        expectOldFilterKept(c);
    }
}

// An SQLite built to bind fewer values per statement refuses a filter the parser takes; the cursor
// refuses it then with SQLite's reason, as it refuses any other.
TEST_F(CursorFilterTest, FilterSQLiteCannotRunIsRefusedWithItsReason) {
    sqlite3* db = Connection::open(t->filePath()).handle();
    const int usual = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 500);
    expectOldFilterKept({termList("IDNumber = 1", "or", 600, "IDNumber = 2"),
                         "the table engine cannot run it (too many SQL variables)"});
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, usual);
}

TEST_F(CursorFilterTest, RefusedFilterLeavesTheCursorUnfiltered) {
    for (const RefusedCase& c : refusedFilters()) {
        SCOPED_TRACE(c.problem.toStdString());
        ASSERT_TRUE(t->FindKey({2}));
        t->setFilter(c.filter); // not compiled while the cursor is not filtered
        expectRefused(c, [&] { t->setFiltered(true); });
        EXPECT_FALSE(t->Filtered());
        EXPECT_EQ(t->Filter(), c.filter) << "the text stays readable";
        EXPECT_EQ(id(), 2);
        t->Next();
        EXPECT_EQ(id(), 3);
        EXPECT_EQ(t->RecordCount(), 12);
        t->First();
        EXPECT_EQ(id(), 1);
        t->setFilter("");
    }
}

// Twenty levels of alternating "or (" and "and (" around a list of 5,000 terms: the deepest and one of
// the longest filters the cursor takes, in every statement it makes.
TEST_F(CursorFilterTest, DeepestFilterWithALongListRunsInEveryMove) {
    QString filter;
    for (int level = 0; level < 20; ++level)
        filter += level % 2 == 0 ? QStringLiteral("IDNumber = 99 or (") : QStringLiteral("Power > 0 and (");
    filter += termList("IDNumber = 100", "or", 5000, "IDNumber = 4 or IDNumber = 6 or IDNumber = 8");
    filter += QString(20, u')');
    t->setFilter(filter);
    t->setFiltered(true);
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"4", "6", "8"}));
    t->Last();
    t->Prior();
    EXPECT_EQ(id(), 6);
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->rowIds().size(), 3);
    EXPECT_FALSE(t->FindKey({5}));
    EXPECT_TRUE(t->FindKey({8}));
    t->FindNearest({5});
    EXPECT_EQ(id(), 6);
    EXPECT_TRUE(t->Locate("Name", QString("E4")));
    EXPECT_EQ(t->Lookup("IDNumber", {6}, "Name").toString(), "E6");
    t->SetRange({5}, {12});
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"6", "8"}));
    t->First();
    t->Refresh();
    EXPECT_EQ(id(), 6);
}

} // namespace platform::db::test
