/*
 * Checks that Next and Prior follow the table as it changes during a scan. The changes are
 * inserts, deletes, edits and key changes made by the same cursor or another one in this process.
 * A seeded random run compares each step with a std::map model. Other cases cover a filter on the
 * key and columns first read partway through a scan.
 */
#include "TableFixture.h"

#include <map>
#include <random>

namespace platform::db::test {

// Fourteen rows with ids 1, 4, 7 up to 40; b is opened after they are in.
class CursorScanTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesDef());
        a = open("Engines.DB");
        for (int id = 1; id <= 40; id += 3) // 1, 4, 7, ... 40
            addEngines(*a, {{id, QString("n%1").arg(id), double(id)}});
        b = open("Engines.DB");
    }
    int id(Table& t) { return t.FieldByName("IDNumber").AsInteger(); }
    std::unique_ptr<Table> a, b;
};

TEST_F(CursorScanTest, AScanSeesChangesMadeInThisProcessMidway) {
    a->First();
    a->Next();
    a->Next(); // the scan has read ahead by now
    ASSERT_EQ(id(*a), 7);
    // b deletes 10, the row a would reach next, and inserts 8 between 7 and 10; a's next steps
    // must follow the table as it is now.
    ASSERT_TRUE(b->FindKey({10}));
    ASSERT_TRUE(b->Delete());
    addEngines(*b, {{8, "new", 8}});
    a->Next();
    EXPECT_EQ(id(*a), 8) << "a row inserted ahead of the scan shows";
    a->Next();
    EXPECT_EQ(id(*a), 13) << "a row deleted ahead of the scan does not";
}

TEST_F(CursorScanTest, ForwardAndBackwardScansAgree) {
    QList<int> forward, backward;
    for (a->First(); !a->Eof(); a->Next())
        forward.append(id(*a));
    for (a->Last(); !a->Bof(); a->Prior())
        backward.prepend(id(*a));
    EXPECT_EQ(forward.size(), 14);
    EXPECT_EQ(forward, backward);
    // Turning round in the middle of a read-ahead batch.
    a->First();
    // MoveBy(5) from row 1 goes five rows on, to 1 + 5 * 3 = 16.
    a->MoveBy(5);
    EXPECT_EQ(id(*a), 16);
    a->Prior();
    EXPECT_EQ(id(*a), 13);
    a->Next();
    a->Next();
    // Two steps on from 13 land on 19, so turning round neither skipped nor repeated a row.
    EXPECT_EQ(id(*a), 19);
}

TEST_F(CursorScanTest, AnEditDuringAScanKeepsTheScanGoing) {
    int visited = 0;
    // Each row is posted before Next, and the loop must still reach each of the 14 rows once.
    for (a->First(); !a->Eof(); a->Next()) {
        a->Edit();
        a->FieldByName("Power").setAsFloat(a->FieldByName("Power").AsFloat() * 2);
        EXPECT_TRUE(a->Post());
        ++visited;
    }
    EXPECT_EQ(visited, 14);
    b->Refresh();
    ASSERT_TRUE(b->FindKey({40}));
    // b refreshes so it reads the new value: row 40's power was 40 and is now doubled to 80.
    EXPECT_EQ(b->FieldByName("Power").AsFloat(), 80.0);
}

TEST_F(CursorScanTest, ChangingTheKeyOfTheCurrentRowMovesItInTheOrder) {
    ASSERT_TRUE(a->FindKey({4}));
    a->Edit();
    // Changing the key to 100 moves the row from second place to last, and the cursor stays with
    // the row, not with the position.
    a->FieldByName("IDNumber").setAsInteger(100);
    ASSERT_TRUE(a->Post());
    EXPECT_EQ(id(*a), 100);
    a->Next();
    EXPECT_TRUE(a->Eof()) << "the row now sits at the end of the key order";
    a->First();
    a->Next();
    // With 4 gone from the front, the second row is now 7.
    EXPECT_EQ(id(*a), 7);
}

TEST_F(CursorScanTest, FilterOnAKeyColumnWithScan) {
    a->setFilter("IDNumber > 30 or IDNumber = 1");
    a->setFiltered(true);
    QList<int> seen;
    for (a->First(); !a->Eof(); a->Next())
        seen.append(id(*a));
    // The filter keeps the one row below 30 that it names, plus the four from 31 up.
    EXPECT_EQ(seen, QList<int>({1, 31, 34, 37, 40}));
    EXPECT_EQ(a->RecordCount(), 5);
}

using CursorScanModelTest = TableTest;

// While one cursor scans, another inserts, deletes and renames rows at random. Every step of the scan
// must land on the row that follows in the file as it is at that moment.
TEST_F(CursorScanModelTest, AScanAlwaysSeesTheFileAsItIsNow) {
    create(enginesDef());
    auto a = open("Engines.DB");
    auto b = open("Engines.DB");
    std::map<int, QString> model;
    std::mt19937 random(7);
    // Even ids 0 to 198 go in, leaving the odd ids and 200 to 219 free for random inserts.
    for (int id = 0; id < 200; id += 2) {
        addEngines(*b, {{id, QString("r%1").arg(id), 0}});
        model[id] = QString("r%1").arg(id);
    }
    a->First();
    int steps = 0;
    // The step cap bounds the run, because rows keep being inserted ahead of the scan.
    while (!a->Eof() && steps < 400) {
        ++steps;
        const int previous = a->FieldByName("IDNumber").AsInteger();
        const int target = int(random() % 220);
        switch (random() % 4) {
        case 0:
            if (!model.count(target)) {
                addEngines(*b, {{target, "new", 0}});
                model[target] = "new";
            }
            break;
        case 1:
            // The row a is on is never deleted, so the expected next row is always the model's
            // first key after it.
            if (model.count(target) && target != previous && b->FindKey({target})) {
                ASSERT_TRUE(b->Delete());
                model.erase(target);
            }
            break;
        case 2:
            if (model.count(target) && b->FindKey({target})) {
                b->Edit();
                b->FieldByName("Name").setAsString(QString("x%1").arg(steps));
                ASSERT_TRUE(b->Post());
                model[target] = QString("x%1").arg(steps);
            }
            break;
        default:
            break; // a plain step
        }
        a->Next();
        // The expected row is the first model key above the one a was on, with the model's current
        // name for it.
        auto expected = model.upper_bound(previous);
        if (expected == model.end()) {
            EXPECT_TRUE(a->Eof()) << "after " << previous;
            break;
        }
        ASSERT_FALSE(a->Eof()) << "after " << previous;
        ASSERT_EQ(a->FieldByName("IDNumber").AsInteger(), expected->first) << "after " << previous;
        ASSERT_EQ(a->FieldByName("Name").AsString(), expected->second) << "row " << expected->first;
    }
    // Fails a run that reached Eof too early to have tested much.
    EXPECT_GT(steps, 50);
}

using CursorColumnsTest = TableTest;

// Columns are read as fields ask for them; every field still shows its row's value, whichever field was
// read first and however the cursor moved.
TEST_F(CursorColumnsTest, FieldsReadInAnyOrderShowTheirRow) {
    create(enginesDef());
    auto t = open("Engines.DB");
    for (int id = 1; id <= 30; ++id) {
        t->Append();
        t->FieldByName("IDNumber").setAsInteger(id);
        t->FieldByName("Name").setAsString(QString("n%1").arg(id));
        t->FieldByName("Power").setAsFloat(id * 10);
        // Notes is a 5000-character memo whose letter changes with the id, so a value from the
        // wrong row shows up.
        t->FieldByName("Notes").setAsString(QString(5000, QChar('a' + id % 26)));
        ASSERT_TRUE(t->Post());
    }
    auto u = open("Engines.DB");
    int id = 0;
    for (u->First(); !u->Eof(); u->Next()) {
        ++id;
        ASSERT_EQ(u->FieldByName("IDNumber").AsInteger(), id);
        if (id % 3 == 0) { // a field first asked for in the middle of a scan
            EXPECT_EQ(u->FieldByName("Power").AsFloat(), id * 10.0);
        }
        // Notes is read only on every seventh row and Name only after row 20, so these fields are
        // first asked for deep into the scan.
        if (id % 7 == 0) {
            EXPECT_EQ(u->FieldByName("Notes").AsString(), QString(5000, QChar('a' + id % 26)));
        }
        if (id > 20) {
            EXPECT_EQ(u->FieldByName("Name").AsString(), QString("n%1").arg(id));
        }
    }
    EXPECT_EQ(id, 30);
    u->Last();
    u->Edit();
    u->FieldByName("Notes").setAsString("short");
    ASSERT_TRUE(u->Post());
    EXPECT_EQ(u->FieldByName("Power").AsFloat(), 300.0) << "a posted edit keeps the other fields";
    EXPECT_EQ(u->FieldByName("Name").AsString(), "n30");
    EXPECT_EQ(u->FieldByName("Notes").AsString(), "short");
}

// b writes row 0 after the filter is on; First must see it, whether it comes straight after the
// filter change or after a Next.
TEST_F(CursorScanTest, FirstAfterAFilterChangeSeesWhatWasWrittenInBetween) {
    a->setFilter("IDNumber < 5");
    a->setFiltered(true); // moves to the first row
    addEngines(*b, {{0, "zero", 0}});
    a->First();
    EXPECT_EQ(id(*a), 0);
    a->Next();
    a->First();
    EXPECT_EQ(id(*a), 0) << "back from the second row";
    QList<int> seen;
    for (a->First(); !a->Eof(); a->Next())
        seen.append(id(*a));
    // The filter IDNumber < 5 holds 0, 1 and 4 once row 0 is in.
    EXPECT_EQ(seen, QList<int>({0, 1, 4}));
}

} // namespace platform::db::test
