// Open cursors and a change of structure: what they could not go on with is refused before anything
// changes; once the change is committed, it stands and every cursor follows it.
#include "RestructureTestSupport.h"
#include "platform/db/BatchMove.h"
#include "platform/db/Restructure.h"

#include <QDir>
#include <functional>

namespace platform::db::test {

namespace {

using RestructureCursorTest = RestructureTest;

// A key-only structure with one Long field "Other" that shares no field or index with Engines, so
// replacing Engines with it takes away everything a cursor could rely on.
TableDef otherStructure() {
    TableDef d;
    d.name = "Engines.DB";
    d.fields = {field("Other", FieldKind::Long)};
    d.primaryKey = {"Other"};
    return d;
}

} // namespace

// Each case gives an open cursor an order, filter or range, then tries a change that would take it
// away. The change must throw naming what would be lost, the file's dump must stay the same, and
// after Refresh the cursor must read the same Name column.
TEST_F(RestructureCursorTest, AChangeAnOpenCursorCouldNotFollowIsRefusedBeforeItCommits) {
    struct Case {
        const char* name;
        std::function<void(Table&)> arrange;
        std::function<void(const QString& folder)> change;
        QString inMessage;
    };
    const QList<Case> cases = {
        {"ordered by an index the change drops", [](Table& t) { t.setIndexName("ByName"); },
         [](const QString& f) { dropColumn(f, "Engines.DB", "Name"); }, "ByName"},
        {"ordered by a field the change drops", [](Table& t) { t.setIndexFieldNames("Power"); },
         [](const QString& f) { dropColumn(f, "Engines.DB", "Power"); }, "Power"},
        {"filtered on a field the change renames",
         [](Table& t) {
             t.setFilter("Name = 'ME2'");
             t.setFiltered(true);
         },
         [](const QString& f) { renameColumn(f, "Engines.DB", "Name", "EngineName"); }, "Name = 'ME2'"},
        {"a range on a key the change replaces", [](Table& t) { t.SetRange({1}, {2}); },
         [](const QString& f) {
             // A new primary key on Name replaces the IDNumber key that the range from 1 to 2 is
             // set on, so the message must name the range.
             IndexDef byName;
             byName.primary = true;
             byName.fields = {"Name"};
             addIndex(f, "Engines.DB", byName);
         },
         "range"},
        {"ordered by an index a replaced table lacks", [](Table& t) { t.setIndexName("ByName"); },
         [](const QString& f) { createOrReplaceTable(f, otherStructure()); }, "ByName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = open("Engines.DB");
        c.arrange(*t);
        // Read through the arranged cursor, so these names follow its order, filter or range.
        const QStringList names = column(*t, "Name");
        const QString before = dumpTableFile(path());
        try {
            c.change(folder());
            // Reached only when the change did not throw; ADD_FAILURE, unlike FAIL, lets the dump
            // and cursor checks below still run.
            ADD_FAILURE() << "changed";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.inMessage)) << e.message().toStdString();
        }
        EXPECT_EQ(dumpTableFile(path()), before) << "nothing changed";
        t->Refresh();
        EXPECT_EQ(column(*t, "Name"), names) << "the cursor goes on as it was";
    }
}

TEST_F(RestructureCursorTest, AnEditThatCannotBePostedRefusesTheChangeAndStaysOpen) {
    auto t = open("Engines.DB");
    ASSERT_TRUE(t->FindKey({2}));
    t->Edit();
    // Row 2 now holds key 1, which row 1 already has, so posting fails with a key violation; the
    // restructure posts first and refuses with that error.
    t->FieldByName("IDNumber").setAsInteger(1); // the key of another row
    const QString before = dumpTableFile(path());
    try {
        addColumn(folder(), "Engines.DB", field("Extra", FieldKind::Number));
        ADD_FAILURE() << "changed";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("edit") && e.message().contains("Key violation"))
            << e.message().toStdString();
    }
    EXPECT_EQ(dumpTableFile(path()), before);
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1) << "the edit is kept for the user to mend";
    // Once the edit is cancelled the same column goes in, and the open cursor gains the new field.
    t->Cancel();
    addColumn(folder(), "Engines.DB", field("Extra", FieldKind::Number));
    EXPECT_NE(t->FindField("Extra"), nullptr);
}

TEST_F(RestructureCursorTest, APendingEditIsPostedBeforeTheChange) {
    auto t = open("Engines.DB");
    ASSERT_TRUE(t->FindKey({2}));
    t->Edit();
    t->FieldByName("Power").setAsFloat(222);
    // The pending Power of 222 is posted before Name goes, so the cursor ends in Browse on row 2
    // and a fresh cursor reads the new value.
    dropColumn(folder(), "Engines.DB", "Name");
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(t->FindField("Name"), nullptr);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 2);
    auto fresh = open("Engines.DB");
    EXPECT_EQ(column(*fresh, "Power"), QStringList({"100", "222", "300"}));
}

TEST_F(RestructureCursorTest, OnceCommittedTheChangeStandsAndEveryCursorFollowsIt) {
    // A cursor whose AfterScroll handler reads a field the change takes away fails while it follows the
    // change; the change is done by then and must not be reported as failed, and the others follow it too.
    std::vector<std::unique_ptr<Table>> cursors;
    for (int i = 0; i < 4; ++i)
        cursors.push_back(open("Engines.DB"));
    // Counts AfterScroll calls on cursor 1: a count above zero proves its handler ran, and failed,
    // while the cursors followed the committed change.
    int scrolls = 0;
    cursors[1]->setAfterScroll([&](Table& t) {
        ++scrolls;
        t.FieldByName("Name");
    });
    EXPECT_NO_THROW(createOrReplaceTable(folder(), otherStructure()));
    EXPECT_GT(scrolls, 0);
    EXPECT_EQ(def().fields.size(), 1);
    // Every cursor, the one whose handler failed among them, stays open on the single new field
    // with no rows.
    for (const auto& t : cursors) {
        ASSERT_TRUE(t->Active());
        EXPECT_EQ(t->fieldNames(), QStringList({"Other"}));
        EXPECT_TRUE(t->IsEmpty());
    }
}

TEST_F(RestructureCursorTest, ABatchMoveOverAnOpenDestinationFollowsTheSameRules) {
    ASSERT_TRUE(QDir(folder()).mkdir("dest"));
    const QString dest = platform::os::joinPath(folder(), "dest");
    TableDef fleet = otherStructure();
    fleet.name = "Fleet.DB";
    IndexDef byOther;
    byOther.name = "ByOther";
    byOther.fields = {"Other"};
    fleet.indexes = {byOther};
    createTable(dest, fleet);
    auto ordered = std::make_unique<Table>();
    ordered->setDatabaseName(dest);
    ordered->setTableName("Fleet.DB");
    ordered->Open();
    ordered->setIndexName("ByOther");
    const QString fleetPath = resolveTablePath(dest, "Fleet.DB");
    const QString before = dumpTableFile(fleetPath);
    try {
        // A copy gives Fleet.DB the Engines structure, which has no ByOther, so with a cursor
        // ordered by that index the copy is refused by the same rule a restructure keeps.
        batchMove(folder(), "Engines.DB", dest, "Fleet.DB", BatchMoveMode::Copy);
        ADD_FAILURE() << "copied";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("ByOther")) << e.message().toStdString();
    }
    EXPECT_EQ(dumpTableFile(fleetPath), before);
    // With the order cleared the copy goes through, and the still-open cursor follows it to the
    // three engine names.
    ordered->setIndexName("");
    EXPECT_NO_THROW(batchMove(folder(), "Engines.DB", dest, "Fleet.DB", BatchMoveMode::Copy));
    EXPECT_EQ(column(*ordered, "Name"), QStringList({"ME1", "ME2", "ME3"}));
}

} // namespace platform::db::test
