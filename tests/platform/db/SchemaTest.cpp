/*
 * Tests how tables are created, described and changed in a folder. createTable writes a TableDef
 * into a file, readTableDef reads it back, and the rename, delete, empty, add-column and
 * restructure calls change it. Each test works in the TableTest fixture's folder and starts from
 * enginesDef, spoiling a copy to check refusals. A refused creation or change must leave the
 * folder as it was: no new file, no staging folder and an untouched table. Files written directly
 * through SQL are described by their column types, and a file that holds no table raises
 * EDatabaseError.
 */
#include "TableFixture.h"
#include "platform/db/Restructure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace platform::db::test {

using SchemaTest = TableTest;

// Field 2 is Power: it gets a default and a range. Field 1 becomes required and field 4 gets a
// date default. The unique descending index is appended after the ByName index that enginesDef
// already has.
TEST_F(SchemaTest, ADeclarationReadsBackFromTheFile) {
    TableDef def = enginesDef();
    def.fields[1].required = true;
    def.fields[2].defaultValue = 1.5;
    def.fields[2].minimum = 0.0;
    def.fields[2].maximum = 99.0;
    def.fields[4].defaultValue = QDate(2020, 1, 2);
    IndexDef unique;
    unique.name = "ByPower";
    unique.fields = {"Power", "Built"};
    unique.unique = true;
    unique.descending = true;
    def.indexes.append(unique);
    create(def);
    // The table is named in lower case, yet the declaration read back carries the file's own
    // spelling, Engines.DB.
    const TableDef back = readTableDef(folder(), "engines.db");
    EXPECT_EQ(back.name, "Engines.DB");
    ASSERT_EQ(back.fields.size(), def.fields.size());
    for (int i = 0; i < def.fields.size(); ++i) {
        SCOPED_TRACE(def.fields[i].name.toStdString());
        EXPECT_EQ(back.fields[i].name, def.fields[i].name);
        EXPECT_EQ(back.fields[i].kind, def.fields[i].kind);
        EXPECT_EQ(back.fields[i].size, def.fields[i].size);
        EXPECT_EQ(back.fields[i].required, def.fields[i].required);
        EXPECT_EQ(back.fields[i].defaultValue, def.fields[i].defaultValue);
        EXPECT_EQ(back.fields[i].maximum, def.fields[i].maximum);
    }
    EXPECT_EQ(back.primaryKey, QStringList({"IDNumber"}));
    // ByName comes from enginesDef and is read back first, as case-insensitive; the added index
    // follows it.
    ASSERT_EQ(back.indexes.size(), 2);
    EXPECT_EQ(back.indexes[0].name, "ByName");
    EXPECT_TRUE(back.indexes[0].caseInsensitive);
    EXPECT_EQ(back.indexes[1].fields, QStringList({"Power", "Built"}));
    EXPECT_TRUE(back.indexes[1].unique);
    EXPECT_TRUE(back.indexes[1].descending);
}

TEST_F(SchemaTest, InconsistentDeclarationsAreRefusedAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::function<void(TableDef&)> spoil;
    };
    const QList<Case> cases = {
        {"duplicate field", [](TableDef& d) { d.fields.append(field("name", FieldKind::Long)); }},
        {"key on unknown field", [](TableDef& d) { d.primaryKey = {"Nope"}; }},
        {"index on unknown field", [](TableDef& d) { d.indexes[0].fields = {"Nope"}; }},
        {"unnamed index", [](TableDef& d) { d.indexes[0].name.clear(); }},
        {"no stored field",
         [](TableDef& d) {
             // The key and index name fields too, so they are cleared as well. The lack of any
             // stored field is then the only fault left.
             d.fields.clear();
             d.primaryKey.clear();
             d.indexes.clear();
         }},
    };
    // Each case spoils a fresh copy of enginesDef; creation must raise and leave no table file
    // behind.
    for (const Case& c : cases) {
        TableDef def = enginesDef();
        c.spoil(def);
        EXPECT_THROW(createTable(folder(), def), EDatabaseError) << c.name;
        EXPECT_FALSE(tableExists(folder(), "Engines.DB")) << c.name;
    }
    // Once a valid table exists, creating the same declaration again raises, and so does a folder
    // that does not exist.
    create(enginesDef());
    EXPECT_THROW(create(enginesDef()), EDatabaseError) << "exists already";
    EXPECT_THROW(createTable(folder() + "/missing", enginesDef()), EDatabaseError);
}

TEST_F(SchemaTest, NamesTheEngineCouldNotUseAfterwardsAreRefusedAtCreation) {
    struct Case {
        const char* name;
        QString inMessage;
        std::function<void(TableDef&)> spoil;
    };
    // A renamed field is renamed in the primary key and in every index as well, so the new name is
    // the only cause of any refusal.
    const auto renameField = [](const QString& from, const QString& to) {
        return [=](TableDef& d) {
            d.fields[d.fieldIndex(from)].name = to;
            d.primaryKey.replaceInStrings(from, to);
            for (IndexDef& ix : d.indexes)
                ix.fields.replaceInStrings(from, to);
        };
    };
    // The byname and engines cases differ from existing names only in letter case, so those names
    // clash regardless of case. rowid, OID and _rowid_ are the names SQLite gives a row's built-in
    // id.
    const QList<Case> cases = {
        {"key field with the list separator", "a;b", renameField("IDNumber", "a;b")},
        {"indexed field with the list separator", "N;ame", renameField("Name", "N;ame")},
        {"field named rowid", "rowid", renameField("Power", "rowid")},
        {"field named OID", "OID", renameField("Power", "OID")},
        {"field named _rowid_", "_rowid_", renameField("IDNumber", "_rowid_")},
        {"field name with a leading blank", " Power", renameField("Power", " Power")},
        {"field name with a line break", "Po\nwer", renameField("Power", "Po\nwer")},
        {"table name climbing folders", "a/../b", [](TableDef& d) { d.name = "a/../b"; }},
        {"table name with a folder", "sub\\Engines.DB", [](TableDef& d) { d.name = "sub\\Engines.DB"; }},
        {"table name ..", "..", [](TableDef& d) { d.name = ".."; }},
        {"table name of SQLite's own", "sqlite_stat1", [](TableDef& d) { d.name = "sqlite_stat1.DB"; }},
        {"table name of the metadata", "_vx_fields", [](TableDef& d) { d.name = "_vx_fields.DB"; }},
        {"two indexes of one name", "byname",
         [](TableDef& d) {
             IndexDef again = d.indexes[0];
             again.name = "byname";
             d.indexes.append(again);
         }},
        {"index named as the primary index", "Engines.PRIMARY",
         [](TableDef& d) { d.indexes[0].name = "Engines.PRIMARY"; }},
        {"index named as the table", "engines", [](TableDef& d) { d.indexes[0].name = "engines"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableDef def = enginesDef();
        c.spoil(def);
        try {
            createTable(folder(), def);
            ADD_FAILURE() << "created";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.inMessage)) << e.message().toStdString();
        }
        // A refused creation must leave no entry at all in the folder.
        EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST_F(SchemaTest, ChangesOfStructureRefuseTheSameNames) {
    create(enginesDef());
    const QString before = QDir(folder()).entryList().join(u',');
    // Each change uses a name that creation refuses: rowid, _ROWID_, oid and a;b. Every call must
    // raise and leave the table as it was. The unchanged declaration and a row that still appends
    // confirm this.
    EXPECT_THROW(renameColumn(folder(), "Engines.DB", "Power", "rowid"), EDatabaseError);
    EXPECT_THROW(addColumn(folder(), "Engines.DB", field("_ROWID_", FieldKind::Long)), EDatabaseError);
    TableDef to = enginesDef();
    to.fields[2].name = "oid";
    EXPECT_THROW(restructureTable(folder(), "Engines.DB", to), EDatabaseError);
    to = enginesDef();
    to.fields[1].name = "a;b";
    to.indexes.clear();
    EXPECT_THROW(createOrReplaceTable(folder(), to), EDatabaseError);
    EXPECT_EQ(readTableDef(folder(), "Engines.DB").fields.size(), enginesDef().fields.size());
    EXPECT_EQ(readTableDef(folder(), "Engines.DB").fields[2].name, "Power");
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(SchemaTest, FileNamesAndCaseInsensitiveResolution) {
    // tableFileName adds .DB only when the name has no extension of its own; tableBaseName strips
    // it again.
    EXPECT_EQ(tableFileName("ShipList"), "ShipList.DB");
    EXPECT_EQ(tableFileName("Transducers.db"), "Transducers.db");
    EXPECT_EQ(tableBaseName("MeanData.DB"), "MeanData");
    // A table that does not exist yet still resolves to a path with the .DB name.
    EXPECT_EQ(QFileInfo(resolveTablePath(folder(), "ShipList")).fileName(), "ShipList.DB");
    TableDef def = enginesDef();
    def.name = "General.DB";
    create(def);
    // An existing file is found whatever the case of the name given, and the path carries the
    // file's own spelling, General.DB.
    EXPECT_EQ(resolveTablePath(folder(), "general.db"), QDir(folder()).filePath("General.DB"));
    EXPECT_TRUE(tableExists(folder(), "GENERAL"));
    auto t = open("general.db");
    EXPECT_TRUE(t->Active());
}

TEST_F(SchemaTest, AClosedTableIsExactlyOneFile) {
    create(enginesDef());
    {
        auto t = open("Engines.DB");
        addEngines(*t, {{1, "a", 1}, {2, "b", 2}});
        EXPECT_FALSE(QFileInfo::exists(folder() + "/Engines.DB-journal"))
            << "a post is committed when it returns";
    }
    // The cursor was destroyed at the end of the block; afterwards the folder holds the table file
    // and no other file.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList({"Engines.DB"}));
}

TEST_F(SchemaTest, DeleteRenameAndEmpty) {
    create(enginesDef());
    {
        auto t = open("Engines.DB");
        addEngines(*t, {{1, "a", 1}});
        // While a cursor holds the table open, both delete and rename are refused.
        EXPECT_THROW(deleteTable(folder(), "Engines.DB"), EDatabaseError) << "open";
        EXPECT_THROW(renameTable(folder(), "Engines.DB", "Motors.DB"), EDatabaseError) << "open";
    }
    // The old name is given in lower case and the new one without .DB; both resolve, and the
    // renamed file keeps its row and its key.
    renameTable(folder(), "engines.db", "Motors");
    EXPECT_FALSE(tableExists(folder(), "Engines.DB"));
    ASSERT_TRUE(tableExists(folder(), "Motors.DB"));
    {
        auto t = open("Motors.DB");
        EXPECT_EQ(t->RecordCount(), 1);
        ASSERT_TRUE(t->FindKey({1}));
    }
    EXPECT_EQ(readTableDef(folder(), "Motors").primaryKey, QStringList({"IDNumber"}));
    // emptyTable removes the rows but keeps the table itself.
    emptyTable(folder(), "Motors");
    EXPECT_EQ(open("Motors")->RecordCount(), 0);
    create(enginesDef());
    // Engines.DB exists again, and Motors is already taken, so renaming onto it must fail.
    EXPECT_THROW(renameTable(folder(), "Engines", "Motors"), EDatabaseError) << "the new name is taken";
    deleteTable(folder(), "Motors.DB");
    EXPECT_FALSE(tableExists(folder(), "Motors.DB"));
    // Deleting a table that is already gone raises.
    EXPECT_THROW(deleteTable(folder(), "Motors.DB"), EDatabaseError);
}

TEST_F(SchemaTest, ForeignFileIsDescribedByItsSqlTypes) {
    {
        // The file is written straight through SQL rather than by createTable. The connection is
        // closed at the end of the block, before the library reads the table.
        Connection c = Connection::open(folder() + "/Shaft.DB", Connection::OpenMode::CreateIfMissing);
        c.execScript(
            "CREATE TABLE Shaft (Stamp TIMESTAMP, Power NUMERIC, Speed REAL, Unit CHAR(10), Note TEXT,"
            " Count SMALLINT, Ok BOOLEAN, Pic BLOB(10, 5), Rich BLOB(1, 3), Raw BYTES(16), Day DATE,"
            " PRIMARY KEY (Stamp));"
            "CREATE INDEX BySpeed ON Shaft (Speed DESC);"
            "INSERT INTO Shaft VALUES ('2024-01-01 10:00:00.000', 5, 1.5, 'kW', 'n', 1, 1, NULL, NULL,"
            " NULL, '2024-01-01');"
            "INSERT INTO Shaft VALUES ('2024-01-01 09:00:00.000', 7, 2.5, 'kW', 'n', 1, 0, NULL, NULL,"
            " NULL, '2024-01-01');");
    }
    const TableDef def = readTableDef(folder(), "Shaft");
    // The list pairs each column, in order, with its expected kind and size; for example, CHAR(10)
    // becomes Alpha of size 10 and BYTES(16) becomes Bytes of size 16.
    const QList<std::pair<FieldKind, int>> expected = {
        {FieldKind::Timestamp, 0}, {FieldKind::Number, 0}, {FieldKind::Number, 0},  {FieldKind::Alpha, 10},
        {FieldKind::Memo, 0},      {FieldKind::Short, 0},  {FieldKind::Logical, 0}, {FieldKind::Graphic, 10},
        {FieldKind::FmtMemo, 1},   {FieldKind::Bytes, 16}, {FieldKind::Date, 0}};
    ASSERT_EQ(def.fields.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(def.fields[i].kind, expected[i].first) << def.fields[i].name.toStdString();
        EXPECT_EQ(def.fields[i].size, expected[i].second) << def.fields[i].name.toStdString();
    }
    EXPECT_EQ(def.primaryKey, QStringList({"Stamp"}));
    ASSERT_EQ(def.indexes.size(), 1);
    EXPECT_TRUE(def.indexes[0].descending);
    auto t = open("Shaft");
    // The cursor opens in primary-key order, so the first row is the one stamped 09:00, even
    // though it was inserted second.
    EXPECT_EQ(t->FieldByName("Stamp").AsDateTime().time(), QTime(9, 0));
    EXPECT_TRUE(t->FieldByName("Ok").AsBoolean() == false);
    t->setIndexName("BySpeed");
    // The 09:00 row holds speed 2.5, and 2.5 is also the larger speed, first under the descending
    // BySpeed index, so the value is 2.5 either way.
    EXPECT_EQ(t->FieldByName("Speed").AsFloat(), 2.5);
}

TEST_F(SchemaTest, AFileThatIsNotATableIsAClearError) {
    QFile junk(folder() + "/Junk.DB");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' do not form an SQLite database, so both describing and opening the file
    // must raise, and the cursor must stay inactive.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(readTableDef(folder(), "Junk"), EDatabaseError);
    Table t;
    t.setDatabaseName(folder());
    t.setTableName("Junk");
    EXPECT_THROW(t.Open(), EDatabaseError);
    EXPECT_FALSE(t.Active());
    // An absent table must raise too, with the table's name in the message.
    t.setTableName("Absent");
    try {
        t.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Absent")) << e.message().toStdString();
    }
}

} // namespace platform::db::test

namespace platform::db::test {

// What a creation cut off by a crash leaves, a file that holds nothing at all, is made anew; a file with a
// table stays refused. Nothing of the creation is left beside the table.
TEST_F(SchemaTest, ABlankFileIsMadeAnewAndACreationLeavesNothingBeside) {
    const QString path = QDir(folder()).filePath("Engines.DB");
    for (const char* how : {"no bytes", "a database without a table"}) {
        SCOPED_TRACE(how);
        QFile::remove(path);
        if (QLatin1String(how) == QLatin1String("no bytes")) {
            QFile empty(path);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        } else {
            Connection::open(path, Connection::OpenMode::CreateIfMissing).execute("PRAGMA user_version = 0");
        }
        // tableFileIsBlank accepts both forms, and createTable then builds the table in place of
        // the blank file instead of refusing it.
        EXPECT_TRUE(tableFileIsBlank(folder(), "Engines.DB"));
        createTable(folder(), enginesDef());
        EXPECT_FALSE(tableFileIsBlank(folder(), "Engines.DB"));
        EXPECT_EQ(readTableDef(folder(), "Engines.DB").fields.size(), enginesDef().fields.size());
        // Hidden entries are listed too, so a leftover staging folder would fail this check.
        EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"Engines.DB"}));
    }
    // The file now holds a table, so a further creation is refused.
    EXPECT_THROW(createTable(folder(), enginesDef()), EDatabaseError);
}

// Each creation makes its file in a folder of its own, so another creation of the same table cannot take it
// away half made; a file of the table's name that another creator put in place meanwhile is never replaced:
// the creation fails as it fails on finding one, and leaves that file as it is.
TEST_F(SchemaTest, AFileThatAppearsWhileATableIsMadeIsNeverReplaced) {
    const QString path = QDir(folder()).filePath("Engines.DB");
    // Lists the hidden .vx-* directories that creations in progress use as staging folders.
    const auto staging = [&] {
        return QDir(folder()).entryList({".vx-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    TableDef theirs;
    theirs.name = "Engines.DB";
    theirs.fields = {field("Theirs", FieldKind::Long)};
    // Each case runs meanwhile when the outer creation reports the step named atStep through its
    // callback. It then checks that the other party's file survived.
    const struct {
        const char* name;
        const char* atStep;
        std::function<void()> meanwhile;
        std::function<void()> expectTheirs;
    } cases[] = {
        {"another creation of the table", "create",
         [&] {
             // A second createTable runs inside the outer one's create step. At its own place step
             // both staging folders exist. It puts its one-field table in place first, so the
             // outer creation then finds the name taken.
             const QStringList outer = staging();
             EXPECT_EQ(outer.size(), 1);
             createTable(folder(), theirs, [&](const char* step) {
                 if (QLatin1String(step) == QLatin1String("place")) {
                     const QStringList both = staging();
                     EXPECT_EQ(both.size(), 2) << "one staging folder each";
                     EXPECT_TRUE(both.contains(outer.value(0))) << "the other's is left alone";
                 }
             });
         },
         [&] {
             const TableDef def = readTableDef(folder(), "Engines.DB");
             ASSERT_EQ(def.fields.size(), 1);
             EXPECT_EQ(def.fields[0].name, "Theirs");
         }},
        {"a file another program wrote", "place",
         [&] {
             // A plain file appears at the target path just before the outer creation places its
             // own.
             QFile other(path);
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write("theirs");
         },
         [&] {
             QFile other(path);
             ASSERT_TRUE(other.open(QIODevice::ReadOnly));
             EXPECT_EQ(other.readAll(), QByteArray("theirs"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            createTable(folder(), enginesDef(), [&](const char* step) {
                if (QLatin1String(step) == QLatin1String(c.atStep))
                    c.meanwhile();
            });
            ADD_FAILURE() << "created";
        } catch (const EDatabaseError& e) {
            // In both cases the outer creation must raise with "exists already".
            EXPECT_TRUE(e.message().contains("exists already")) << e.message().toStdString();
        }
        c.expectTheirs();
        EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"Engines.DB"}))
            << "nothing is left beside it";
        // Removing the file that won the race resets the folder for the next case.
        QFile::remove(path);
    }
}

} // namespace platform::db::test
