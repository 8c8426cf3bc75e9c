#include "platform/db/RestructureTransaction.h"
#include "RestructureTestSupport.h"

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
        for (int key : {1, 1, 2}) {
            t->Append();
            t->FieldByName("MeasureKey").setAsInteger(key);
            t->FieldByName("CylinderNo").setAsInteger(t->RecordCount() + 1);
            ASSERT_TRUE(t->Post());
        }
    }
    QString measPath() const { return resolveTablePath(folder(), "MeasData.DB"); }
    int count(const QString& table) {
        auto t = open(table);
        return t->RecordCount();
    }
    // Deletes engine 1 and its measurement rows.
    void cascadeDelete(MultiTableTransaction& tx) {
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
    EXPECT_EQ(count("Engines.DB"), 2);
    EXPECT_EQ(count("MeasData.DB"), 1);
}

TEST_F(MultiTableTransactionTest, WithoutCommitNoFileChanges) {
    const QString engines = dumpTableFile(path());
    const QString meas = dumpTableFile(measPath());
    try {
        MultiTableTransaction tx(path(), {measPath()});
        cascadeDelete(tx);
        throw std::runtime_error("the caller fails after both deletes");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dumpTableFile(path()), engines);
    EXPECT_EQ(dumpTableFile(measPath()), meas);
}

TEST_F(MultiTableTransactionTest, NamesTablesOfItsFilesAndRefusesOthers) {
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
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        MultiTableTransaction tx(path(), {junk});
        tx.connection().execute(QStringLiteral("SELECT count(*) FROM %1").arg(tx.table(junk)));
        FAIL() << "a file that is no database was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Junk", Qt::CaseInsensitive) || e.message().contains("database"))
            << e.message().toStdString();
    }
    EXPECT_EQ(count("Engines.DB"), 3);
}

} // namespace platform::db::test
