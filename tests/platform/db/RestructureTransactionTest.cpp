/*
 * Checks MultiTableTransaction, which opens the first file as schema "main" and attaches the
 * others under schemas of their own, so changes to the rows and columns of several files commit
 * together or not at all. The fixture adds MeasData.DB beside the three engines. Tests cover
 * commit and rollback, the names that table and schema give, refusal of unknown or unreadable
 * files, and column renames and drops inside the transaction. Open cursors are covered too: what
 * they cannot follow refuses the commit, and pending edits of files named in the third constructor
 * argument are posted when the transaction starts.
 */
#include "platform/db/RestructureTransaction.h"
#include "RestructureTestSupport.h"

#include "platform/db/TableRepair.h"

#include <functional>

namespace platform::db::test {

namespace {

class MultiTableTransactionTest : public RestructureTest {
protected:
    void SetUp() override {
        RestructureTest::SetUp();
        TableDef meas;
        meas.name = "MeasData.DB";
        meas.fields = {field("MeasureKey", FieldKind::Long), field("CylinderNo", FieldKind::Short)};
        meas.primaryKey = {"MeasureKey", "CylinderNo"};
        create(meas);
        auto t = open("MeasData.DB");
        // CylinderNo comes from RecordCount()+1, which gives 1, 2, 3 (a later test reads Cylinder
        // 3 on the last row), so the rows are (1,1), (1,2), (2,3); the pair key lets MeasureKey 1
        // appear twice.
        for (int key : {1, 1, 2}) {
            t->Append();
            t->FieldByName("MeasureKey").setAsInteger(key);
            t->FieldByName("CylinderNo").setAsInteger(t->RecordCount() + 1);
            ASSERT_TRUE(t->Post());
        }
    }
    QString measPath() const { return resolveTablePath(folder(), "MeasData.DB"); }
    // A new cursor is opened each time, so the count reflects what the file holds after the
    // transaction has ended.
    int count(const QString& table) {
        auto t = open(table);
        return t->RecordCount();
    }
    // Deletes engine 1 and its measurement rows.
    void cascadeDelete(MultiTableTransaction& tx) {
        // Table names come from tx.table, so the main file's table is named alone and the attached
        // one with its schema; this deletes engine 1 and the two rows with MeasureKey 1.
        tx.connection().execute(
            QStringLiteral("DELETE FROM %1 WHERE \"IDNumber\" = 1").arg(tx.table(path())));
        tx.connection().execute(
            QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" = 1").arg(tx.table(measPath())));
    }
};

} // namespace

TEST_F(MultiTableTransactionTest, CommitChangesEveryFile) {
    {
        MultiTableTransaction tx(path(), {measPath()});
        cascadeDelete(tx);
        tx.commit();
    }
    // The commit applied both deletes: three engines less one, and three measurement rows less
    // two.
    EXPECT_EQ(count("Engines.DB"), 2);
    EXPECT_EQ(count("MeasData.DB"), 1);
}

TEST_F(MultiTableTransactionTest, WithoutCommitNoFileChanges) {
    const QString engines = dumpTableFile(path());
    const QString meas = dumpTableFile(measPath());
    try {
        MultiTableTransaction tx(path(), {measPath()});
        cascadeDelete(tx);
        // The exception destroys the transaction without a commit, so both files' dumps must come
        // out unchanged.
        throw std::runtime_error("the caller fails after both deletes");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dumpTableFile(path()), engines);
    EXPECT_EQ(dumpTableFile(measPath()), meas);
}

TEST_F(MultiTableTransactionTest, NamesTablesOfItsFilesAndRefusesOthers) {
    // The attached file given twice is accepted and named under schema "vx1"; a file the
    // transaction was not given is refused.
    MultiTableTransaction tx(path(), {measPath(), measPath()});
    EXPECT_EQ(tx.table(path()), "\"Engines\"");
    EXPECT_EQ(tx.table(measPath()), "\"vx1\".\"MeasData\"");
    EXPECT_EQ(tx.schema(path()), "\"main\"");
    EXPECT_THROW(tx.table(platform::os::joinPath(folder(), "Other.DB")), EDatabaseError);
}

TEST_F(MultiTableTransactionTest, DetachesWhenDoneSoTheConnectionIsPlainAgain) {
    {
        MultiTableTransaction tx(path(), {measPath()});
        tx.commit();
    }
    Connection c = Connection::open(path());
    Statement st = c.prepare("SELECT count(*) FROM pragma_database_list");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.int64(0), 1);
    EXPECT_FALSE(c.inTransaction());
}

TEST_F(MultiTableTransactionTest, AFileThatIsNoDatabaseIsRefusedClearly) {
    const QString junk = platform::os::joinPath(folder(), "Junk.DB");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file SQLite cannot read as a database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        MultiTableTransaction tx(path(), {junk});
        tx.connection().execute(QStringLiteral("SELECT count(*) FROM %1").arg(tx.table(junk)));
        FAIL() << "a file that is no database was accepted";
    } catch (const EDatabaseError& e) {
        // The refusal may come when the file is attached or at the first query; either way the
        // error names the file or says it is no database, and Engines keeps its three rows.
        EXPECT_TRUE(e.message().contains("Junk", Qt::CaseInsensitive) || e.message().contains("database"))
            << e.message().toStdString();
    }
    EXPECT_EQ(count("Engines.DB"), 3);
}

// A column moves inside the transaction together with the rows of the other files: the data table's column,
// its metadata and the index lists that name it, in the main file and in an attached one.
TEST_F(MultiTableTransactionTest, ColumnsAreRenamedAndDroppedWithTheOtherFilesChanges) {
    const QString before = dumpTableFile(measPath());
    {
        MultiTableTransaction tx(path(), {measPath()});
        // "cylinderno" matches CylinderNo without regard to case, and the column takes the new
        // name in the case given, as columns() shows.
        tx.renameColumn(measPath(), "cylinderno", "Cylinder");
        tx.renameColumn(path(), "Name", "Title");
        tx.dropColumn(path(), "Notes");
        EXPECT_EQ(tx.columns(measPath()), QStringList({"MeasureKey", "Cylinder"}));
        // Not committed: nothing of it stays.
    }
    EXPECT_EQ(dumpTableFile(measPath()), before);
    {
        MultiTableTransaction tx(path(), {measPath()});
        tx.renameColumn(measPath(), "cylinderno", "Cylinder");
        tx.renameColumn(path(), "Name", "Title");
        tx.dropColumn(path(), "Notes");
        tx.commit();
    }
    const TableDef meas = readTableDef(folder(), "MeasData.DB");
    // Once committed, the rename reaches the key and field metadata of the attached file, and the
    // ByName index list of the main one, which keeps Name's size of 20.
    EXPECT_EQ(meas.primaryKey, QStringList({"MeasureKey", "Cylinder"})) << "the key follows";
    ASSERT_NE(meas.field("Cylinder"), nullptr);
    EXPECT_EQ(meas.field("Cylinder")->kind, FieldKind::Short) << "the metadata follows";
    const TableDef engines = def();
    QStringList names;
    for (const FieldDef& f : engines.fields)
        names << f.name;
    // Notes is gone, and the other fields keep their order, with Title in the place of Name.
    EXPECT_EQ(names, QStringList({"IDNumber", "Title", "Power", "Active", "Built"}));
    EXPECT_EQ(engines.index("ByName")->fields, QStringList({"Title"}));
    EXPECT_EQ(engines.field("Title")->size, 20);
    EXPECT_EQ(verifyTable(path()).level, 0);
    EXPECT_EQ(verifyTable(measPath()).level, 0);
    auto t = open("MeasData.DB");
    t->Last();
    EXPECT_EQ(t->FieldByName("Cylinder").AsInteger(), 3);
}

TEST_F(MultiTableTransactionTest, AColumnChangeThatCannotBeIsRefusedAndChangesNothing) {
    const QString before = dumpTableFile(path());
    // Each change is refused for its own reason: no such column, "power" taken by Power apart from
    // case, "oid" being a name SQLite gives the rowid, and a drop of a missing column.
    const struct {
        const char* name;
        std::function<void(MultiTableTransaction&)> change;
    } cases[] = {
        {"missing column", [&](MultiTableTransaction& tx) { tx.renameColumn(path(), "Nope", "X"); }},
        {"taken name", [&](MultiTableTransaction& tx) { tx.renameColumn(path(), "Name", "power"); }},
        {"row id name", [&](MultiTableTransaction& tx) { tx.renameColumn(path(), "Name", "oid"); }},
        {"drop missing", [&](MultiTableTransaction& tx) { tx.dropColumn(path(), "Nope"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MultiTableTransaction tx(path(), {measPath()});
        EXPECT_THROW(c.change(tx), EDatabaseError);
    }
    // Each transaction is dropped uncommitted after its refusal; this one dump after all the cases
    // shows that none of them touched the file.
    EXPECT_EQ(dumpTableFile(path()), before);
}

// An open cursor on a file whose columns the transaction changes: what it could not go on with (an edit not
// posted, an order or filter on the column) refuses the commit, so nothing is lost and nothing changes.
TEST_F(MultiTableTransactionTest, AColumnChangeAnOpenCursorCouldNotFollowIsRefusedBeforeItCommits) {
    const struct {
        const char* name;
        std::function<void(Table&)> arrange;
        std::function<void(MultiTableTransaction&)> change;
        QString inMessage;
    } cases[] = {
        {"an edit not posted",
         [](Table& t) {
             ASSERT_TRUE(t.FindKey({2}));
             t.Edit();
             t.FieldByName("Power").setAsFloat(222);
         },
         [&](MultiTableTransaction& tx) { tx.renameColumn(path(), "Name", "Title"); }, "edit"},
        {"filtered on the renamed column",
         [](Table& t) {
             t.setFilter("Name = 'ME2'");
             t.setFiltered(true);
         },
         [&](MultiTableTransaction& tx) { tx.renameColumn(path(), "Name", "Title"); }, "Name = 'ME2'"},
        {"ordered by the dropped column", [](Table& t) { t.setIndexFieldNames("Power"); },
         [&](MultiTableTransaction& tx) { tx.dropColumn(path(), "Power"); }, "Power"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = open("Engines.DB");
        c.arrange(*t);
        const QString before = dumpTableFile(path());
        try {
            // Engines.DB is only attached here and not named in the third argument, so a pending
            // edit on it is not posted at the start; the commit refuses it instead.
            MultiTableTransaction tx(measPath(), {path()});
            c.change(tx);
            tx.commit();
            ADD_FAILURE() << "committed";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.inMessage)) << e.message().toStdString();
        }
        EXPECT_EQ(dumpTableFile(path()), before) << "nothing changed";
        ASSERT_TRUE(t->Active()) << "the cursor goes on as it was";
        // Only the edit case leaves the cursor in Edit; posting afterwards shows the refused
        // commit lost none of the user's change.
        if (t->State() == DataSetState::Edit) {
            EXPECT_EQ(t->FieldByName("Power").AsFloat(), 222) << "the edit is kept for the user";
            ASSERT_TRUE(t->Post());
            auto fresh = open("Engines.DB");
            EXPECT_EQ(column(*fresh, "Power"), QStringList({"100", "222", "300"}));
        }
    }
}

// Named when the transaction starts, the file's pending edits are posted before anything changes, and its
// cursors follow the new columns once committed, keeping their rows.
TEST_F(MultiTableTransactionTest, AnEditPendingOnAFileToRestructureIsPostedFirst) {
    auto t = open("Engines.DB");
    ASSERT_TRUE(t->FindKey({2}));
    t->Edit();
    t->FieldByName("Power").setAsFloat(222);
    {
        // Naming Engines.DB in the third argument posts its pending edit as the transaction
        // starts, before any change, so the cursor is already in Browse.
        MultiTableTransaction tx(measPath(), {path()}, {path()});
        EXPECT_EQ(t->State(), DataSetState::Browse);
        tx.renameColumn(path(), "Name", "Title");
        tx.commit();
    }
    EXPECT_EQ(t->FindField("Name"), nullptr);
    ASSERT_NE(t->FindField("Title"), nullptr);
    // After the commit the cursor follows the rename and stays on row 2, with the name under its
    // new field.
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 2);
    EXPECT_EQ(t->FieldByName("Title").AsString(), "ME2");
    auto fresh = open("Engines.DB");
    EXPECT_EQ(column(*fresh, "Power"), QStringList({"100", "222", "300"}));

    // An edit that cannot be posted keeps the transaction from starting, and stays for the user to mend.
    ASSERT_TRUE(t->FindKey({2}));
    t->Edit();
    t->FieldByName("IDNumber").setAsInteger(1); // the key of another row
    const QString before = dumpTableFile(path());
    try {
        // Key 1 on row 2 makes the edit unpostable, so the constructor itself throws naming the
        // file, and no transaction begins.
        MultiTableTransaction tx(measPath(), {path()}, {path()});
        ADD_FAILURE() << "began";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Engines.DB") && e.message().contains("edit"))
            << e.message().toStdString();
    }
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_EQ(dumpTableFile(path()), before);
    t->Cancel();
}

// SQLite cannot drop a column an index uses: the table is built anew beside the old one inside the
// transaction, in the main file as in an attached one, and the rows keep their rowids.
TEST_F(MultiTableTransactionTest, AnIndexedColumnIsDroppedInsideTheTransaction) {
    const auto ids = rowids();
    {
        MultiTableTransaction tx(measPath(), {path()});
        // ByName uses Name, so dropping it rebuilds the Engines table inside the transaction; the
        // rowids taken before must come back unchanged.
        tx.dropColumn(path(), "Name");
        // The key left without the column must still tell the rows apart.
        tx.connection().execute(
            QStringLiteral("DELETE FROM %1 WHERE \"CylinderNo\" = 2").arg(tx.table(measPath())));
        // The delete before leaves MeasureKey 1 and 2 once each, so the key left after CylinderNo
        // goes still tells the rows apart; with row (1,2) still there, two rows would share key 1.
        tx.dropColumn(measPath(), "CylinderNo");
        tx.commit();
    }
    const TableDef engines = def();
    EXPECT_EQ(engines.field("Name"), nullptr);
    EXPECT_EQ(engines.index("ByName"), nullptr) << "an index left without fields goes";
    EXPECT_EQ(engines.primaryKey, QStringList({"IDNumber"}));
    EXPECT_EQ(rowids(), ids);
    EXPECT_EQ(verifyTable(path()).level, 0);
    const TableDef meas = readTableDef(folder(), "MeasData.DB");
    EXPECT_EQ(meas.field("CylinderNo"), nullptr);
    EXPECT_EQ(meas.primaryKey, QStringList({"MeasureKey"})) << "the key loses the column";
    EXPECT_EQ(verifyTable(measPath()).level, 0);
    // Three measurement rows less the one deleted leave two.
    EXPECT_EQ(count("MeasData.DB"), 2);
    auto t = open("Engines.DB");
    EXPECT_EQ(column(*t, "Power"), QStringList({"100", "200", "300"}));
}

} // namespace platform::db::test
