/*
 * Rebuilds the Engines fixture through rebuildTable and keepTableBackup after one kind of harm at
 * a time: none, a broken key, lost metadata, damaged or cut pages, garbage, a dropped data table
 * or a lock. Each test changes the file through a raw Connection and usually checks the
 * verifyTable level that change gives. It then rebuilds and checks the counts of kept, moved and
 * lost rows, the backup, the progress reports and that the result verifies at level 0. The fixture
 * holds three rows and addManyEngines adds ids from 4 up, so a total such as 303 is three plus the
 * added rows. A file the rebuild refuses must keep every byte.
 */
#include "TableRepairTestSupport.h"

#include <sqlite3.h>

namespace platform::db::test {

namespace {

class TableRepairRebuildTest : public RepairTest {
protected:
    // Rebuilds the fixture's file with its side files in privateFolder() and records every
    // progress report in order; structure, when given, is passed on as the declared description of
    // the table.
    RebuildResult rebuild(const std::optional<TableDef>& structure = std::nullopt) {
        return rebuildTable(
            path(), privateFolder(),
            [this](RebuildPhase p, int pct) {
                progress.append({p, pct});
            },
            structure);
    }
    // A rebuilt file must verify at level 0; the problems are printed when it does not.
    void expectSound() {
        const VerifyResult v = verifyTable(path());
        EXPECT_EQ(v.level, 0) << v.problems.join(u'\n').toStdString();
    }
    // Every kept row is whole: its name and notes carry its id.
    void expectRowsConsistent() {
        // Ids 1 to 3 are the fixture's own rows, with other names and notes, so only rows added by
        // addManyEngines are checked; a kept row that mixes bytes of two rows or is cut short
        // fails here. The third part, Power, is not compared.
        for (const QString& row : rows()) {
            const QStringList parts = row.split(u'|');
            const qint64 id = parts[0].toLongLong();
            if (id > 3) {
                EXPECT_EQ(parts[1], QStringLiteral("E%1").arg(id));
                EXPECT_EQ(parts[3], repairNotes(id));
            }
        }
    }
    // Each (phase, percent) pair the rebuild reported, in the order it came.
    QList<std::pair<RebuildPhase, int>> progress;
};

} // namespace

TEST_F(TableRepairRebuildTest, ASoundTableKeepsEveryRowItsRowidsAndABackup) {
    const QByteArray before = bytes();
    const auto ids = rowids();
    const RebuildResult r = rebuild();
    EXPECT_EQ(r.kept, 3);
    EXPECT_EQ(r.moved, 0);
    EXPECT_EQ(r.lost, 0);
    EXPECT_FALSE(r.lossUnknown);
    EXPECT_TRUE(r.keyViolationPath.isEmpty());
    // The rebuild must keep each row's rowid, not number the rows anew.
    EXPECT_EQ(rowids(), ids);
    // In the user's state folder, under the table's name and the time, keeping the file's own name.
    EXPECT_TRUE(r.backupPath.startsWith(backupFolder() + "/Engines-")) << r.backupPath.toStdString();
    EXPECT_TRUE(r.backupPath.endsWith("/Engines.DB")) << r.backupPath.toStdString();
    // The backup holds the file byte for byte as it was before the rebuild.
    QFile backup(r.backupPath);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), before);
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("Engines.vxrebuild")));
    expectSound();
    // Reading through ByName shows that the rebuilt secondary index orders the names.
    auto t = open("Engines.DB");
    t->setIndexName("ByName");
    EXPECT_EQ(column(*t, "Name"), QStringList({"ME1", "ME2", "ME3"}));
}

TEST_F(TableRepairRebuildTest, EveryRebuildKeepsABackupOfItsOwnThatSurvivesTheNext) {
    const QByteArray first = bytes();
    const RebuildResult r1 = rebuild();
    {
        Connection c = Connection::open(path());
        c.execute("UPDATE \"Engines\" SET \"Name\" = 'Changed' WHERE \"IDNumber\" = 1");
    }
    const QByteArray second = bytes();
    const RebuildResult r2 = rebuild();
    ASSERT_NE(r1.backupPath, r2.backupPath);
    QFile backup1(r1.backupPath), backup2(r2.backupPath);
    ASSERT_TRUE(backup1.open(QIODevice::ReadOnly));
    ASSERT_TRUE(backup2.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup1.readAll(), first) << "the second rebuild must not overwrite the first backup";
    EXPECT_EQ(backup2.readAll(), second);
    // Private to the user: nobody else may read the old rows.
    EXPECT_EQ(QFileInfo(QFileInfo(r1.backupPath).absolutePath()).permissions() & 0x0077, 0);
}

TEST_F(TableRepairRebuildTest, ABackupNeverOverwritesOneMadeAtTheSameTime) {
    const QDateTime when(QDate(2024, 1, 31), QTime(10, 15, 2, 123));
    const QString folder = backupFolder();
    // The same time is passed twice, so both copies ask for the same folder name.
    const QString a = keepTableBackup(path(), folder, when);
    {
        Connection c = Connection::open(path());
        c.execute("DELETE FROM \"Engines\"");
    }
    const QString b = keepTableBackup(path(), folder, when);
    // The folder is named after the table and the time down to milliseconds; a clash gets "-2"
    // appended, and the file inside keeps its own name.
    EXPECT_EQ(a, folder + "/Engines-20240131-101502-123/Engines.DB");
    EXPECT_EQ(b, folder + "/Engines-20240131-101502-123-2/Engines.DB");
    Connection kept = Connection::open(a);
    Statement st = kept.prepare("SELECT count(*) FROM \"Engines\"");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.int64(0), 3) << "the first copy keeps its rows";
}

TEST_F(TableRepairRebuildTest, ProgressRunsThroughThePhasesInOrder) {
    // Fifty more rows make the data phase long enough to report in many steps.
    addManyEngines(50);
    rebuild();
    const QList<RebuildPhase> order = {RebuildPhase::Header, RebuildPhase::Indexes, RebuildPhase::Data,
                                       RebuildPhase::Rebuild};
    // phase indexes order; last is the previous percent within the current phase, -1 before its
    // first report.
    int phase = 0;
    int last = -1;
    for (const auto& [p, pct] : progress) {
        // A new phase may start only once the previous one reached exactly 100, and it must be the
        // next in order. For example (Header, 40), (Header, 100), (Indexes, 100) passes, while
        // (Header, 40), (Indexes, 10) fails, and so does a jump from Header to Data. A first
        // report outside Header also fails, because last is still -1.
        if (p != order[phase]) {
            EXPECT_EQ(last, 100) << "phase " << phase << " ended before 100%";
            ++phase;
            ASSERT_LT(phase, order.size());
            ASSERT_EQ(p, order[phase]);
            last = -1;
        }
        // Within a phase each percent must rise strictly, so a repeated report fails.
        EXPECT_GT(pct, last);
        EXPECT_LE(pct, 100);
        last = pct;
    }
    // The reports must end in Rebuild at 100.
    EXPECT_EQ(phase, order.size() - 1);
    EXPECT_EQ(last, 100);
    EXPECT_GT(progress.size(), 10) << "the data phase should report its progress";
}

TEST_F(TableRepairRebuildTest, RowsBreakingTheKeyMoveToTheKeyViolationTable) {
    {
        Connection c = Connection::open(path());
        // Dropping the unique primary index lets a second row with IDNumber 2 in, which verifies
        // at level 1.
        c.execScript("DROP INDEX \"Engines.PRIMARY\";"
                     "INSERT INTO \"Engines\" (\"IDNumber\", \"Name\", \"Power\") VALUES (2, 'Twin', 5)");
    }
    EXPECT_EQ(verifyTable(path()).level, 1);
    const RebuildResult r = rebuild();
    // The three fixture rows stay and the later duplicate moves out; a moved row is neither kept
    // nor lost.
    EXPECT_EQ(r.kept, 3);
    EXPECT_EQ(r.moved, 1);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.keyViolationPath, QDir(privateFolder()).filePath("KEYVIOL.DB"));
    expectSound();
    // The key-violation table opens as a table of its own, with six fields and no primary key, so
    // it can hold rows whose key repeats.
    Table kv;
    kv.setDatabaseName(privateFolder());
    kv.setTableName("KEYVIOL.DB");
    kv.Open();
    EXPECT_EQ(kv.FieldCount(), 6);
    EXPECT_EQ(column(kv, "Name"), QStringList({"Twin"}));
    EXPECT_TRUE(kv.fileStructure().primaryKey.isEmpty());
}

TEST_F(TableRepairRebuildTest, LostMetadataComesFromTheGivenStructure) {
    {
        Connection c = Connection::open(path());
        // Both metadata tables and the ByName index are gone, so the field size, the Logical kind
        // and the case-insensitive index checked below must come from the structure passed in.
        c.execScript("DROP TABLE _vx_fields; DROP TABLE _vx_indexes; DROP INDEX \"ByName\"");
    }
    const RebuildResult r = rebuild(enginesDef());
    EXPECT_EQ(r.kept, 3);
    expectSound();
    const TableDef d = def();
    EXPECT_EQ(d.field("Name")->size, 20);
    EXPECT_EQ(d.field("Active")->kind, FieldKind::Logical);
    ASSERT_NE(d.index("ByName"), nullptr);
    EXPECT_TRUE(d.index("ByName")->caseInsensitive);
}

TEST_F(TableRepairRebuildTest, WithoutMetadataOrStructureTheSqlTypesDescribeTheTable) {
    {
        Connection c = Connection::open(path());
        // Only the metadata goes; the primary key must still be found from the SQL schema, where
        // the primary index remains.
        c.execScript("DROP TABLE _vx_fields; DROP TABLE _vx_indexes;");
    }
    const RebuildResult r = rebuild();
    EXPECT_EQ(r.kept, 3);
    expectSound();
    EXPECT_EQ(def().primaryKey, QStringList({"IDNumber"}));
}

TEST_F(TableRepairRebuildTest, AGivenStructureAddsMissingColumnsEmpty) {
    {
        Connection c = Connection::open(path());
        c.execScript("DROP TABLE _vx_fields; DROP TABLE _vx_indexes;");
    }
    TableDef declared = enginesDef();
    // Cylinders is declared but has no column in the file.
    declared.fields.append(field("Cylinders", FieldKind::Short));
    rebuild(declared);
    auto t = open("Engines.DB");
    // The added column is empty in each of the three rows, while the old columns keep their
    // values.
    EXPECT_EQ(column(*t, "Cylinders"), QStringList({"", "", ""}));
    EXPECT_EQ(column(*t, "Power"), QStringList({"100", "200", "300"}));
}

TEST_F(TableRepairRebuildTest, ADamagedPageLosesOnlyItsRowsAndSaysHowMany) {
    // 303 rows in all fill many pages, so one damaged page in the middle loses only part of them.
    addManyEngines(300);
    const int pages = pageCount();
    damagePage(pages / 2);
    EXPECT_GE(verifyTable(path()).level, 3);
    const RebuildResult r = rebuild();
    EXPECT_GT(r.kept, 100);
    // Either the lost rows are counted or the result says their number is unknown.
    EXPECT_TRUE(r.lost > 0 || r.lossUnknown) << "the damage must show in the result";
    if (!r.lossUnknown) {
        // When the loss is counted, every one of the 303 rows is accounted for exactly once.
        EXPECT_EQ(r.kept + r.moved + r.lost, 303);
    }
    EXPECT_FALSE(r.problems.isEmpty());
    expectSound();
    expectRowsConsistent();
    // The rebuilt file holds the kept rows and no others.
    EXPECT_EQ(rows().size(), r.kept);
}

TEST_F(TableRepairRebuildTest, ADamagedBranchLosesOnlyTheRowsBelowIt) {
    // 6003 rows make a tree of three levels, so a branch page sits between the root and the
    // leaves.
    addManyEngines(6000);
    // The first branch of the table's tree (an inner page below the root) and the rows its leaves hold; the
    // rows after it must be found again past the damage.
    int branch = 0;
    qint64 below = 0;
    {
        Connection c = Connection::open(path());
        // dbstat lists each page with its path from the root "/"; ordering by path picks the first
        // inner page below the root.
        Statement inner = c.prepare("SELECT pageno, path FROM dbstat WHERE name = 'Engines' AND "
                                    "pagetype = 'internal' AND path <> '/' ORDER BY path LIMIT 1");
        ASSERT_TRUE(inner.next()) << "the fixture needs a tree of three levels";
        branch = int(inner.int64(0));
        // Leaves below that branch have paths that start with the branch's path, so the sum of
        // their cells is the number of rows the branch holds.
        Statement rows = c.prepare("SELECT sum(ncell) FROM dbstat WHERE name = 'Engines' AND "
                                   "pagetype = 'leaf' AND path LIKE ? || '%'");
        rows.bind(1, inner.text(1));
        ASSERT_TRUE(rows.next());
        below = rows.int64(0);
    }
    ASSERT_GT(below, 256) << "the branch must hold more rows than are tried one by one";
    // dbstat counts pages from 1 and damagePage from 0, hence the minus one.
    damagePage(branch - 1);
    const RebuildResult r = rebuild();
    // Rows in the leaves after the branch must be found again, so the loss is exactly the rows
    // below it, and it is counted rather than unknown.
    EXPECT_EQ(r.lost, below) << "only the rows below the damaged branch are gone";
    EXPECT_EQ(r.kept, 6003 - below);
    EXPECT_FALSE(r.lossUnknown);
    expectSound();
    expectRowsConsistent();
}

TEST_F(TableRepairRebuildTest, ATruncatedFileKeepsTheRowsBeforeTheCut) {
    addManyEngines(300);
    // Cut at a page boundary, as a file system loses whole blocks; a cut inside a page would leave rows
    // whose tail reads as zeros, which nothing in the file can tell from real values.
    writeBytes(bytes().left(pageCount() * 6 / 10 * 4096));
    EXPECT_GE(verifyTable(path()).level, 3);
    const RebuildResult r = rebuild();
    EXPECT_GT(r.kept, 0);
    EXPECT_TRUE(r.lost > 0 || r.lossUnknown);
    expectSound();
    expectRowsConsistent();
}

TEST_F(TableRepairRebuildTest, AFileThatIsNoTableCannotBeRebuiltAndStaysAsItWas) {
    // 20000 seeded random bytes are no database at all, level 4.
    const QByteArray garbage = randomBytes(20000, 11);
    writeBytes(garbage);
    EXPECT_EQ(verifyTable(path()).level, 4);
    // Even a given structure does not make the rebuild overwrite such a file.
    EXPECT_THROW(rebuild(enginesDef()), EDatabaseError);
    EXPECT_EQ(bytes(), garbage);
}

TEST_F(TableRepairRebuildTest, GarbageAfterAValidHeaderIsRebuiltEmptyOnlyFromAGivenStructure) {
    // The real file's first 100 bytes, its header, are followed by random bytes up to three pages
    // in all.
    const QByteArray damaged = bytes().left(100) + randomBytes(3 * 4096 - 100, 12);
    writeBytes(damaged);
    // With nothing readable past the header and no structure given, the rebuild must refuse and
    // leave the file alone.
    EXPECT_THROW(rebuild(), EDatabaseError);
    EXPECT_EQ(bytes(), damaged);
    // With a structure, either outcome is accepted: an empty table with an unknown loss and a
    // byte-exact backup, or a refusal.
    try {
        const RebuildResult r = rebuild(enginesDef());
        EXPECT_EQ(r.kept, 0);
        EXPECT_TRUE(r.lossUnknown);
        EXPECT_FALSE(r.problems.isEmpty());
        expectSound();
        QFile backup(r.backupPath);
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), damaged);
    } catch (const EDatabaseError& e) {
        // Not recognisable as a database at all: refused, and the file is left alone.
        EXPECT_TRUE(e.message().contains("Cannot rebuild")) << e.message().toStdString();
        EXPECT_EQ(bytes(), damaged);
    }
}

TEST_F(TableRepairRebuildTest, ALostDataTableIsMadeAnewFromTheMetadataWithoutRows) {
    {
        Connection c = Connection::open(path());
        // Only the data table goes; the metadata tables stay, so the table can be made again from
        // them.
        c.execScript("DROP TABLE \"Engines\"");
    }
    EXPECT_EQ(verifyTable(path()).level, 3);
    const RebuildResult r = rebuild();
    EXPECT_EQ(r.kept, 0);
    EXPECT_EQ(r.moved, 0);
    // No row could be read, so the loss cannot be counted.
    EXPECT_TRUE(r.lossUnknown) << "nothing could be read";
    EXPECT_TRUE(r.problems.join(u'\n').contains("no row could be read"))
        << r.problems.join(u'\n').toStdString();
    expectSound();
    const TableDef d = def();
    // The field count, Name's size, the key and the case-insensitive ByName index all come back
    // from the metadata.
    EXPECT_EQ(d.fields.size(), enginesDef().fields.size());
    EXPECT_EQ(d.field("Name")->size, 20);
    EXPECT_EQ(d.primaryKey, QStringList({"IDNumber"}));
    ASSERT_NE(d.index("ByName"), nullptr);
    EXPECT_TRUE(d.index("ByName")->caseInsensitive);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(TableRepairRebuildTest, ALostDataTableWithoutMetadataNeedsTheGivenStructure) {
    {
        Connection c = Connection::open(path());
        c.execScript("DROP TABLE \"Engines\"; DROP TABLE _vx_fields; DROP TABLE _vx_indexes;");
    }
    // With neither the table nor its description the rebuild refuses; once given the structure, it
    // makes the empty table.
    EXPECT_THROW(rebuild(), EDatabaseError);
    const RebuildResult r = rebuild(enginesDef());
    EXPECT_EQ(r.kept, 0);
    EXPECT_TRUE(r.lossUnknown);
    expectSound();
    EXPECT_EQ(def().field("Active")->kind, FieldKind::Logical);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(TableRepairRebuildTest, AnOpenOrLockedTableIsRefusedAndLeftAlone) {
    const QByteArray before = bytes();
    {
        // An open Table on the file is enough to make the rebuild refuse.
        auto t = open("Engines.DB");
        EXPECT_THROW(rebuild(), EDatabaseError);
    }
    // A second raw connection takes an exclusive lock that the rebuild cannot get.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        rebuildTable(path(), privateFolder(), {}, std::nullopt, 50);
        ADD_FAILURE() << "a locked table was rebuilt";
    } catch (const EDatabaseError& e) {
        // Masking with 0xff turns an extended result code into its primary one, here SQLITE_BUSY.
        EXPECT_EQ(e.sqliteCode() & 0xff, SQLITE_BUSY);
        EXPECT_TRUE(e.message().contains("locked")) << e.message().toStdString();
    }
    // The lock is released before the bytes are compared; the refused rebuild must have changed
    // none of them.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(bytes(), before);
}

} // namespace platform::db::test
