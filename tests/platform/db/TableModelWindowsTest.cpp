// The table model over lists longer than a screen: it reads the bookmarks of the rows a view asks for a
// window at a time (never the whole list), and every place, from both ends and across the windows' edges,
// holds the row the cursor has there, under its order, filter and range, also after moves, deletions,
// appends and other cursors' changes. Cursor windows of the table itself (rowIds, placeOf, RecNo) first.

#include "TableFixture.h"
#include "TableModelCases.h"

#include "platform/dbwidgets/TableModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTableView>
#include <sqlite3.h>

#include <algorithm>

namespace platform::db::test {

namespace {

constexpr int kEngines = 1000;

// Engine i (1 .. kEngines) is "E<i>" with power (i * 37) % 101: powers repeat, so the descending power index
// has runs of equal keys; every seventh name is written in lower case, so the case-insensitive name index is
// no plain sort of the stored texts.
QString nameOf(int i) {
    const QString name = QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0'));
    return i % 7 == 0 ? name.toLower() : name;
}
double powerOf(int i) {
    return (i * 37) % 101;
}

// Rows SQLite hands to this process on one table file while it lives: what any cursor or model read there.
class RowsRead {
public:
    explicit RowsRead(const QString& path) : connection_(Connection::open(path)) {
        sqlite3_trace_v2(connection_.handle(), SQLITE_TRACE_ROW, &RowsRead::count, this);
    }
    ~RowsRead() { sqlite3_trace_v2(connection_.handle(), 0, nullptr, nullptr); }
    RowsRead(const RowsRead&) = delete;
    RowsRead& operator=(const RowsRead&) = delete;
    int rows() const { return rows_; }

private:
    static int count(unsigned, void* self, void*, void*) {
        ++static_cast<RowsRead*>(self)->rows_;
        return 0;
    }
    Connection connection_;
    int rows_ = 0;
};

} // namespace

class LongListTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesWithPowerIndex());
        {
            Connection c = Connection::open(folder() + "/Engines.DB");
            Transaction tx(c);
            for (int i = 1; i <= kEngines; ++i)
                c.execute("INSERT INTO Engines (IDNumber, Name, Power) VALUES (?, ?, ?)",
                          {i, nameOf(i), powerOf(i)});
            tx.commit();
        }
        t = open("Engines.DB");
        t->First();
    }

    // The IDNumbers the cursor walks through, First to Eof (then back on its row).
    QList<int> walked() {
        const Bookmark here = t->GetBookmark();
        QList<int> ids;
        for (t->First(); !t->Eof(); t->Next())
            ids.append(t->FieldByName("IDNumber").AsInteger());
        if (here.isValid())
            t->GotoBookmark(here);
        return ids;
    }
    // The IDNumbers the model shows, top to bottom.
    static QList<int> shown(const TableModel& m) {
        QList<int> ids;
        for (int r = 0; r < m.rowCount(); ++r)
            ids.append(m.data(m.index(r, 0)).toInt());
        return ids;
    }

    std::unique_ptr<Table> t;
};

// ---- the cursor's own windows ----

struct ShapeCase : ArrangedCase {
    QList<int> (*expected)(); // worked out here from the rows' values, not by the engine
};

QList<int> idsWhere(const std::function<bool(int)>& keep, const std::function<bool(int, int)>& before) {
    QList<int> ids;
    for (int i = 1; i <= kEngines; ++i)
        if (keep(i))
            ids.append(i);
    std::stable_sort(ids.begin(), ids.end(), before);
    return ids;
}

const ShapeCase kShapes[] = {
    {{"primary", [](Table&) {}}, [] { return idsWhere([](int) { return true; }, std::less<int>()); }},
    {{"case_insensitive_index", [](Table& t) { t.setIndexName("ByName"); }},
     [] {
         return idsWhere([](int) { return true; },
                         [](int a, int b) { return nameOf(a).compare(nameOf(b), Qt::CaseInsensitive) < 0; });
     }},
    // Equal powers keep the index's order of the key, walked backwards: the higher key first.
    {{"descending_index_with_ties", [](Table& t) { t.setIndexName("ByPowerDesc"); }},
     [] {
         return idsWhere(
             [](int) { return true; },
             [](int a, int b) { return powerOf(a) != powerOf(b) ? powerOf(a) > powerOf(b) : a > b; });
     }},
    {{"filter_on_descending_index",
      [](Table& t) {
          t.setIndexName("ByPowerDesc");
          t.setFilter("Power < 50 and IDNumber > 100");
          t.setFiltered(true);
      }},
     [] {
         return idsWhere(
             [](int i) { return powerOf(i) < 50 && i > 100; },
             [](int a, int b) { return powerOf(a) != powerOf(b) ? powerOf(a) > powerOf(b) : a > b; });
     }},
    {{"range", [](Table& t) { t.SetRange({150}, {777}); }},
     [] { return idsWhere([](int i) { return i >= 150 && i <= 777; }, std::less<int>()); }},
    {{"fields_order", [](Table& t) { t.setIndexFieldNames("Power;Name"); }},
     [] {
         return idsWhere([](int) { return true; },
                         [](int a, int b) {
                             return powerOf(a) != powerOf(b) ? powerOf(a) < powerOf(b)
                                                             : nameOf(a) < nameOf(b);
                         });
     }},
};

class CursorWindows : public LongListTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CursorWindows, EveryWindowAndPlaceIsTheWholeListsFromEitherEnd) {
    GetParam().arrange(*t);
    const QList<int> expected = GetParam().expected();
    ASSERT_EQ(walked(), expected) << "the cursor itself";
    // IDNumber is the rowid's order here: rows were inserted by it.
    const QList<qint64> all = t->rowIds();
    ASSERT_EQ(all.size(), expected.size());
    for (int i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], expected[i]) << "place " << i;
    const int n = int(all.size());
    // Windows near the start, across the middle and at the end (read backwards), and past it.
    for (int offset : {0, 1, 63, 64, n / 2 - 5, n - 70, n - 64, n - 1, n})
        for (int limit : {1, 64, 100}) {
            const int from = std::clamp(offset, 0, n);
            EXPECT_EQ(t->rowIds(offset, limit), all.mid(from, std::min(limit, n - from)))
                << offset << " + " << limit;
        }
    EXPECT_TRUE(t->rowIds(-1, 5).isEmpty());
    EXPECT_TRUE(t->rowIds(0, 0).isEmpty());
    // Every place, by bookmark and as RecNo of the cursor standing there.
    const QString file = t->GetBookmark().file;
    for (int i = 0; i < n; i += std::max(1, n / 97)) {
        EXPECT_EQ(t->placeOf({all[i], file}), i);
        t->GotoBookmark({all[i], file});
        EXPECT_EQ(t->RecNo(), i + 1);
    }
    EXPECT_EQ(t->placeOf({all.last(), file}), n - 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CursorWindows, ::testing::ValuesIn(kShapes),
                         caseName<::testing::TestParamInfo<ShapeCase>>);

TEST_F(LongListTest, APlaceOutsideTheFilterOrOfAnotherFileIsNone) {
    // Powers: engine 1 has 37, engine 2 74, engine 3 10, engine 1000 34.
    t->setFilter("Power < 50");
    t->setFiltered(true);
    const QString file = t->GetBookmark().file;
    EXPECT_EQ(t->placeOf({1, file}), 0);
    EXPECT_EQ(t->placeOf({2, file}), -1) << "outside the filter";
    EXPECT_EQ(t->placeOf({3, file}), 1);
    EXPECT_EQ(t->placeOf({kEngines, file}), int(t->rowIds().size()) - 1);
    EXPECT_EQ(t->placeOf({1, QStringLiteral("another file")}), -1);
    EXPECT_EQ(t->placeOf({kEngines + 5, file}), -1) << "no such row";
    EXPECT_EQ(t->placeOf({}), -1);
}

// The COUNT statements SQLite runs on one table file while it lives, from any cursor of this process.
class CountsRun {
public:
    explicit CountsRun(const QString& path) : connection_(Connection::open(path)) {
        sqlite3_trace_v2(connection_.handle(), SQLITE_TRACE_STMT, &CountsRun::seen, this);
    }
    ~CountsRun() { sqlite3_trace_v2(connection_.handle(), 0, nullptr, nullptr); }
    CountsRun(const CountsRun&) = delete;
    CountsRun& operator=(const CountsRun&) = delete;
    int counts() const { return counts_; }

private:
    static int seen(unsigned, void* self, void* statement, void*) {
        if (QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).startsWith("SELECT COUNT"))
            ++static_cast<CountsRun*>(self)->counts_;
        return 0;
    }
    Connection connection_;
    int counts_ = 0;
};

// A list counted again over an unchanged file (a dialog opened again on the same filter) takes the count
// kept for it; a change through this process, a commit of another connection and a rolled-back change are
// each counted afresh.
TEST_F(LongListTest, ACountIsKeptWhileTheFileIsUnchanged) {
    const auto expected = [](int from, int to) {
        int n = 0;
        for (int i = from; i <= to; ++i)
            n += powerOf(i) > 50 ? 1 : 0;
        return n;
    };
    const auto countWith = [&](const char* filter) {
        t->setFilter(filter);
        t->setFiltered(true);
        return t->RecordCount();
    };
    CountsRun run(t->filePath());
    ASSERT_EQ(countWith("Power > 50"), expected(1, kEngines));
    ASSERT_EQ(countWith("IDNumber <= 10"), 10);
    ASSERT_EQ(run.counts(), 2);
    EXPECT_EQ(countWith("Power > 50"), expected(1, kEngines));
    EXPECT_EQ(countWith("IDNumber <= 10"), 10);
    EXPECT_EQ(run.counts(), 2) << "counted again over an unchanged file";

    // Through this process: a cursor on the same file.
    addEngines(*open("Engines.DB"), {{kEngines + 1, "Late", 99}});
    EXPECT_EQ(countWith("Power > 50"), expected(1, kEngines) + 1);
    EXPECT_EQ(run.counts(), 3);

    // Another connection's commit shows at the refresh, as before the counts were kept.
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(t->filePath().toUtf8().constData(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Engines (IDNumber, Name, Power) VALUES (2001, 'Far', 77)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    t->Refresh();
    EXPECT_EQ(countWith("Power > 50"), expected(1, kEngines) + 2);

    // A row counted inside a transaction that rolls back is no row afterwards.
    {
        Connection c = Connection::open(t->filePath());
        Transaction tx(c);
        c.execute("INSERT INTO Engines (IDNumber, Name, Power) VALUES (2002, 'Gone', 88)");
        t->setFilter("IDNumber <= 10");
        EXPECT_EQ(countWith("Power > 50"), expected(1, kEngines) + 3);
    }
    t->Refresh();
    EXPECT_EQ(countWith("IDNumber <= 10"), 10);
    EXPECT_EQ(countWith("Power > 50"), expected(1, kEngines) + 2);
}

// ---- the model ----

TEST_F(LongListTest, TheModelReadsAScreenNotTheList) {
    t->setIndexName("ByPowerDesc");
    RowsRead read(t->filePath());
    TableModel m(*t, {{"IDNumber", "", false}, {"Name", "", false}});
    QTableView view;
    view.setModel(&m);
    m.followSelection(view.selectionModel());
    view.resize(300, 400);
    view.show();
    QCoreApplication::processEvents();
    view.grab(); // paints the first screen
    EXPECT_EQ(m.rowCount(), kEngines);
    EXPECT_EQ(m.currentRow(), 0);
    // A screen of rows and their neighbours: a window of bookmarks and one of texts, and a count, not the
    // thousand bookmarks of the list.
    EXPECT_LT(read.rows(), kEngines / 4) << "rows SQLite returned for the first screen";
}

class ModelWindows : public LongListTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ModelWindows, EveryRowIsTheCursorsAtItsPlace) {
    GetParam().arrange(*t);
    TableModel m(*t, {{"IDNumber", "", false}, {"Name", "", false}});
    const QList<int> expected = GetParam().expected();
    ASSERT_EQ(m.rowCount(), expected.size());
    // From the bottom up, so the windows are first read backwards from the end.
    for (int r = m.rowCount() - 1; r >= 0; --r) {
        ASSERT_EQ(m.data(m.index(r, 0)).toInt(), expected[r]) << "row " << r;
        ASSERT_EQ(m.data(m.index(r, 1)).toString(), nameOf(expected[r])) << "row " << r;
    }
    EXPECT_EQ(shown(m), expected);
    // Bookmarks and places agree both ways, across windows.
    for (int r : {0, 63, 64, 65, int(expected.size()) / 2, int(expected.size()) - 1}) {
        const Bookmark b = m.bookmark(r);
        ASSERT_TRUE(b.isValid()) << r;
        EXPECT_EQ(b.rowid, expected[r]);
        EXPECT_EQ(m.rowOf(b), r);
    }
    EXPECT_FALSE(m.bookmark(int(expected.size())).isValid());
}

INSTANTIATE_TEST_SUITE_P(Shapes, ModelWindows, ::testing::ValuesIn(kShapes),
                         caseName<::testing::TestParamInfo<ShapeCase>>);

TEST_F(LongListTest, TheCurrentRowFollowsTheCursorFarDownTheListAndBack) {
    t->setIndexName("ByName");
    TableModel m(*t, {{"IDNumber", "", false}});
    QTableView view;
    view.setModel(&m);
    m.followSelection(view.selectionModel());
    EXPECT_EQ(m.currentRow(), 0);
    ASSERT_TRUE(t->Locate("IDNumber", 777));
    const int place = t->RecNo() - 1;
    EXPECT_GT(place, 64) << "outside the first window";
    EXPECT_EQ(m.currentRow(), place);
    EXPECT_EQ(view.currentIndex().row(), place);
    t->Last();
    EXPECT_EQ(m.currentRow(), kEngines - 1);
    // The view moves the cursor as far.
    view.setCurrentIndex(m.index(500, 0));
    EXPECT_EQ(t->RecNo(), 501);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), m.data(m.index(500, 0)).toInt());
    ASSERT_TRUE(m.setCurrentRow(3));
    EXPECT_EQ(t->RecNo(), 4);
}

TEST_F(LongListTest, DeletingFarDownTheListMovesTheRowsAfterUp) {
    TableModel m(*t, {{"IDNumber", "", false}});
    ASSERT_EQ(m.data(m.index(900, 0)).toInt(), 901);
    ASSERT_TRUE(m.removeRows(600, 3)); // engines 601 .. 603
    EXPECT_EQ(m.rowCount(), kEngines - 3);
    QList<int> expected;
    for (int i = 1; i <= kEngines; ++i)
        if (i < 601 || i > 603)
            expected.append(i);
    EXPECT_EQ(shown(m), expected);
    EXPECT_EQ(walked(), expected);
    EXPECT_EQ(m.rowOf(t->GetBookmark()), m.currentRow());
}

TEST_F(LongListTest, AnAppendedRowTakesItsPlaceInTheOrder) {
    t->setIndexName("ByName");
    TableModel m(*t, {{"IDNumber", "", false}, {"Name", "", false}});
    ASSERT_EQ(m.rowCount(), kEngines);
    ASSERT_TRUE(m.insertRows(kEngines, 1));
    EXPECT_EQ(m.rowCount(), kEngines + 1);
    EXPECT_TRUE(m.setData(m.index(kEngines, 0), "5000"));
    EXPECT_TRUE(m.setData(m.index(m.currentRow(), 1), "E0500a")); // sorts right after E0500
    const int place = m.currentRow();
    EXPECT_EQ(m.data(m.index(place, 0)).toInt(), 5000);
    EXPECT_EQ(m.data(m.index(place - 1, 1)).toString(), "E0500");
    EXPECT_EQ(m.rowCount(), kEngines + 1);
    EXPECT_EQ(shown(m), walked());
}

TEST_F(LongListTest, AnotherCursorsChangesShowAfterTheRefresh) {
    TableModel m(*t, {{"IDNumber", "", false}, {"Name", "", false}});
    ASSERT_EQ(m.data(m.index(kEngines - 1, 0)).toInt(), kEngines);
    auto other = open("Engines.DB");
    addEngines(*other, {{kEngines + 1, "Late", 1}});
    ASSERT_TRUE(other->FindKey({500}));
    other->Edit();
    other->FieldByName("Name").setAsString("Renamed");
    ASSERT_TRUE(other->Post());
    ASSERT_TRUE(other->FindKey({2}));
    ASSERT_TRUE(other->Delete());
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.refresh();
    EXPECT_EQ(reset.count(), 1) << "the rows moved";
    EXPECT_EQ(m.rowCount(), kEngines);
    EXPECT_EQ(m.data(m.index(1, 0)).toInt(), 3);
    EXPECT_EQ(m.data(m.index(498, 1)).toString(), "Renamed");
    EXPECT_EQ(m.data(m.index(kEngines - 1, 1)).toString(), "Late");
}

TEST_F(LongListTest, ARefreshThatFindsTheSameRowsKeepsTheViewsPlace) {
    TableModel m(*t, {{"IDNumber", "", false}, {"Name", "", false}});
    ASSERT_EQ(m.data(m.index(700, 1)).toString(), nameOf(701));
    auto other = open("Engines.DB");
    ASSERT_TRUE(other->FindKey({701}));
    other->Edit();
    other->FieldByName("Name").setAsString("Same place");
    ASSERT_TRUE(other->Post());
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.refresh();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m.data(m.index(700, 1)).toString(), "Same place");
}

TEST_F(LongListTest, ANewFilterShowsNoOldPlacesBeforeTheRefresh) {
    TableModel m(*t, {{"IDNumber", "", false}});
    ASSERT_EQ(m.rowCount(), kEngines);
    t->setFilter("IDNumber > 990");
    t->setFiltered(true);
    t->First();
    // Until the refresh the model still says a thousand rows: none of them may show another filter's row at
    // a wrong place.
    for (int r : {0, 5, 500, 999}) {
        const QString text = m.data(m.index(r, 0)).toString();
        EXPECT_TRUE(text.isEmpty() || text.toInt() == r + 1) << r << ": " << text.toStdString();
    }
    m.refresh();
    EXPECT_EQ(m.rowCount(), 10);
    EXPECT_EQ(shown(m), (QList<int>{991, 992, 993, 994, 995, 996, 997, 998, 999, 1000}));
    EXPECT_EQ(m.currentRow(), 0);
}

} // namespace platform::db::test
