// A column that is not in the file (another program renamed it) is an error naming the column and the
// table, never the text of its own name: double-quoted text is always a name to the engine.
#include "TableFixture.h"
#include "tests/platform/db/QueryTestData.h"

#include <functional>
#include <sqlite3.h>

namespace platform::db::test {

// Fixture: a fresh Engines table holding two rows (keys 1 and 2) and cursor a open on it. Each
// test changes the file behind the cursor's back.
class MissingColumnTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesDef());
        a = open("Engines.DB");
        addEngines(*a, {{1, "one", 1}, {2, "two", 2}});
    }

    // Another program renames the column Name; the table's field list still has it.
    void renameNameElsewhere() {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(a->filePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        const int rc = sqlite3_exec(other, "ALTER TABLE \"Engines\" RENAME COLUMN \"Name\" TO \"Title\"",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // The return code is checked only after sqlite3_close, because a failing ASSERT returns
        // from the function and would otherwise leave the other connection open.
        ASSERT_EQ(rc, SQLITE_OK);
    }

    // Passes only when action throws EDatabaseError and its message holds both the double-quoted
    // column "Name" and the table Engines. An action that returns normally is reported as a
    // failure, labelled with what.
    static void expectNamesColumnAndTable(const std::function<void()>& action, const char* what) {
        try {
            action();
            ADD_FAILURE() << what << " went on without the column";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains("\"Name\"")) << what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Engines")) << what << ": " << e.message().toStdString();
        }
    }

    std::unique_ptr<Table> a;
};

TEST_F(MissingColumnTest, AnOpenCursorReadingARenamedColumnFailsClearly) {
    renameNameElsewhere();
    expectNamesColumnAndTable(
        [&] {
            a->First();
            // Getting here means First read a row from a file that lacks the column, so the value
            // it produced is printed.
            ADD_FAILURE() << "Name reads as \"" << a->FieldByName("Name").AsString().toStdString() << "\"";
        },
        "First");
}

TEST_F(MissingColumnTest, AFilterOnARenamedColumnFailsInsteadOfMatchingNothing) {
    renameNameElsewhere();
    expectNamesColumnAndTable(
        [&] {
            a->setFilter("Name = 'one'");
            a->setFiltered(true);
            // A filter whose missing column matched no rows would reach this line with a row count
            // instead of throwing.
            ADD_FAILURE() << "the filter matched " << a->RecordCount() << " rows";
        },
        "a filter");
}

TEST_F(MissingColumnTest, AnIndexOnAMissingColumnIsRefused) {
    Connection c = Connection::open(a->filePath());
    // Grade is no column of Engines. The statement must fail, not build an index on a constant
    // string.
    EXPECT_THROW(c.execute("CREATE INDEX \"ByGrade\" ON \"Engines\" (\"Grade\")"), EDatabaseError)
        << "an index on the constant 'Grade' would be made";
}

class MissingColumnQueryTest : public QueryData {};

TEST_F(MissingColumnQueryTest, AQueryNamingAMissingColumnFailsNamingIt) {
    Query q(session_, "QVN");
    q.setSQL("SELECT \"Grade\" FROM engines");
    try {
        // Only EQueryError is caught; any other exception type escapes and fails the test on its
        // own.
        q.Open();
        FAIL() << "the query read " << q.RecordCount() << " rows";
    } catch (const EQueryError& e) {
        EXPECT_TRUE(e.message().contains("Grade")) << e.message().toStdString();
    }
}

} // namespace platform::db::test
