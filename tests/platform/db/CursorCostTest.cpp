// What a cursor's ranges and filters cost must not grow with the table: the same work on a small and on
// a large file, measured without clocks. SQLite's virtual-machine steps count the rows a query visits
// (an index seek is one step however deep the tree), and its cache-miss counter counts pages read from
// the file.
#include "TableFixture.h"

#include <sqlite3.h>

namespace platform::db::test {

namespace {

constexpr int kCylinders = 10;

// MeasureKey;CylinderNo is the key, 10 cylinders per key; Grade has an index of its own, "ByKeyDesc" walks
// the keys downwards.
TableDef readingsDef() {
    TableDef def;
    def.name = "Readings.DB";
    def.fields = {field("MeasureKey", FieldKind::Long), field("CylinderNo", FieldKind::Short),
                  field("Grade", FieldKind::Long), field("Pmi", FieldKind::Number),
                  field("Remark", FieldKind::Alpha, 20)};
    def.primaryKey = {"MeasureKey", "CylinderNo"};
    IndexDef byGrade;
    byGrade.name = "ByGrade";
    byGrade.fields = {"Grade"};
    IndexDef byKeyDesc;
    byKeyDesc.name = "ByKeyDesc";
    byKeyDesc.fields = {"MeasureKey"};
    byKeyDesc.descending = true;
    def.indexes = {byGrade, byKeyDesc};
    return def;
}

// Row r: key r / 10 + 1, cylinder r % 10 + 1, grade r % grades (each grade's rows spread over the file).
void fillReadings(const QString& folder, int rows, int grades) {
    createTable(folder, readingsDef());
    Connection c = Connection::open(resolveTablePath(folder, "Readings.DB"));
    Transaction tx(c);
    for (int r = 0; r < rows; ++r)
        c.execute("INSERT INTO \"Readings\" VALUES (?, ?, ?, ?, 'steady load')",
                  {r / kCylinders + 1, r % kCylinders + 1, r % grades, 18.0 + r % 97});
    tx.commit();
}

int countStep(void* steps) {
    ++*static_cast<qint64*>(steps);
    return 0;
}

// Virtual-machine steps the connection of t's file runs during work.
template <typename Work> qint64 vmSteps(Table& t, Work work) {
    sqlite3* db = Connection::open(t.filePath()).handle();
    qint64 steps = 0;
    sqlite3_progress_handler(db, 1, countStep, &steps);
    work();
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return steps;
}

// Pages the connection of t's file reads from the file during work.
template <typename Work> int cacheMisses(Table& t, Work work) {
    sqlite3* db = Connection::open(t.filePath()).handle();
    int current = 0, highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    work();
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    return current;
}

// First to Eof and Last to Bof; the rows seen each way.
std::pair<int, int> walkBothWays(Table& t) {
    int forwards = 0, backwards = 0;
    for (t.First(); !t.Eof(); t.Next())
        forwards += t.FieldByName("Pmi").AsFloat() > 0;
    for (t.Last(); !t.Bof(); t.Prior())
        backwards += t.FieldByName("Pmi").AsFloat() > 0;
    return {forwards, backwards};
}

struct RangeCase {
    const char* index; // "" is the primary index
    int startOffset;   // the range's ends in index order, as offsets from the first key of the 10
    int endOffset;
};

} // namespace

class CursorCostTest : public TableTest {};

// Ten keys (100 rows) at the start, in the middle and at the end of the file, walked both ways and
// counted: the steps must stay the same when the file holds ten times as many rows.
TEST_F(CursorCostTest, RangeWorkDoesNotGrowWithTheTable) {
    const QList<RangeCase> cases = {{"", 0, 9}, {"ByKeyDesc", 9, 0}};
    const QList<int> sizes = {2000, 20000};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.index);
        QList<qint64> steps;
        for (int rows : sizes) {
            QTemporaryDir sized;
            ASSERT_TRUE(sized.isValid());
            fillReadings(sized.path(), rows, 100);
            Table t;
            t.setDatabaseName(sized.path());
            t.setTableName("Readings.DB");
            t.setIndexName(c.index);
            t.Open();
            const int keys = rows / kCylinders;
            steps.append(vmSteps(t, [&] {
                for (int first : {1, keys / 2, keys - 9}) {
                    t.SetRange({first + c.startOffset}, {first + c.endOffset});
                    EXPECT_EQ(walkBothWays(t), std::make_pair(100, 100)) << "from key " << first;
                    EXPECT_EQ(t.RecordCount(), 100);
                }
            }));
        }
        EXPECT_LE(double(steps[1]), 1.2 * double(steps[0]))
            << sizes[0] << " rows: " << steps[0] << " steps, " << sizes[1] << " rows: " << steps[1];
    }
}

// A filter on an indexed field keeps 100 rows of each grade, spread over a file larger than SQLite's
// default page cache; every third grade has rows on every page. After one walk over those grades, a
// second walk reads every page it needs from the cache.
TEST_F(CursorCostTest, FilteredRowsAreReadFromTheCacheOnTheNextWalk) {
    constexpr int kRows = 60000;
    constexpr int kGrades = kRows / 100;
    fillReadings(folder(), kRows, kGrades);
    const QFileInfo file(resolveTablePath(folder(), "Readings.DB"));
    ASSERT_GT(file.size(), 3 * 1024 * 1024) << "the file must be larger than SQLite's default cache";
    auto t = open("Readings.DB");
    t->setFiltered(true);
    auto walkEveryThirdGrade = [&] {
        int rows = 0;
        for (int grade = 0; grade < kGrades; grade += 3) {
            t->setFilter(QStringLiteral("Grade = %1").arg(grade));
            for (t->First(); !t->Eof(); t->Next())
                rows += t->FieldByName("Pmi").AsFloat() > 0;
        }
        return rows;
    };
    EXPECT_EQ(walkEveryThirdGrade(), 200 * 100);
    int rows = 0;
    EXPECT_EQ(cacheMisses(*t, [&] { rows = walkEveryThirdGrade(); }), 0);
    EXPECT_EQ(rows, 200 * 100);
}

} // namespace platform::db::test
