// A restructure that fails at any step leaves the file exactly as it was: structure, metadata and rows.
#include "RestructureTestSupport.h"
#include "platform/db/Restructure.h"

#include <functional>

namespace platform::db::test {

namespace {

// A named restructure of Engines.DB that takes its folder as an argument, so the same change can
// run on a scratch copy and on the fixture's file.
struct Operation {
    const char* name;
    std::function<void(const QString& folder)> run;
};

IndexDef primaryOn(const QStringList& fields) {
    IndexDef ix;
    ix.primary = true;
    ix.fields = fields;
    return ix;
}

const QList<Operation>& operations() {
    // The operations change Engines.DB in different ways: columns, the primary key, a secondary
    // index and a whole replacement.
    static const QList<Operation> ops = {
        {"add column",
         [](const QString& f) { addColumn(f, "Engines.DB", field("Extra", FieldKind::Number)); }},
        {"drop plain column", [](const QString& f) { dropColumn(f, "Engines.DB", "Power"); }},
        {"drop indexed column", [](const QString& f) { dropColumn(f, "Engines.DB", "Name"); }},
        {"rename column", [](const QString& f) { renameColumn(f, "Engines.DB", "Name", "EngineName"); }},
        {"copy column", [](const QString& f) { copyColumn(f, "Engines.DB", "Power", "OldPower"); }},
        {"change primary key", [](const QString& f) { addIndex(f, "Engines.DB", primaryOn({"Name"})); }},
        {"drop primary key", [](const QString& f) { dropIndex(f, "Engines.DB", ""); }},
        {"drop secondary index", [](const QString& f) { dropIndex(f, "Engines.DB", "ByName"); }},
        {"replace table",
         [](const QString& f) {
             TableDef d;
             d.name = "Engines.DB";
             d.fields = {field("Other", FieldKind::Long)};
             d.primaryKey = {"Other"};
             createOrReplaceTable(f, d);
         }},
    };
    return ops;
}

// The injected fault has a type of its own, so EXPECT_THROW can tell it apart from any database
// error the restructure raises itself.
struct StepFailure : std::runtime_error {
    StepFailure() : std::runtime_error("injected fault") {}
};

class RestructureRollbackTest : public RestructureTest {
protected:
    // Clearing the hook here also covers a test that leaves early through a failed ASSERT, so no
    // throwing hook reaches the next test.
    void TearDown() override { setRestructureStepHook({}); }
};

} // namespace

TEST_F(RestructureRollbackTest, AFaultAtAnyStepLeavesTheFileAsItWas) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        // Learn the steps on a copy, then fail at each of them in turn on the real file.
        QTemporaryDir scratch;
        ASSERT_TRUE(QFile::copy(path(), platform::os::joinPath(scratch.path(), "Engines.DB")));
        QStringList steps;
        setRestructureStepHook([&](const QString& s) { steps.append(s); });
        op.run(scratch.path());
        // The run on the copy must reach "commit", so the faults below cover every step up to and
        // including the commit itself.
        ASSERT_TRUE(steps.contains("commit"));
        for (const QString& failing : steps) {
            SCOPED_TRACE(failing.toStdString());
            // Each failed run leaves the real file as it was, so every fault starts from the same
            // fixture state.
            const QString before = dumpTableFile(path());
            setRestructureStepHook([&](const QString& s) {
                if (s == failing)
                    throw StepFailure();
            });
            EXPECT_THROW(op.run(folder()), StepFailure);
            setRestructureStepHook({});
            EXPECT_EQ(dumpTableFile(path()), before);
        }
    }
}

TEST_F(RestructureRollbackTest, ACursorOpenDuringAFailedRestructureStillWorks) {
    auto t = open("Engines.DB");
    ASSERT_TRUE(t->FindKey({2}));
    // The fault strikes at the "rename" step of dropping Name; the cursor opened before it must
    // still read row 2 and post an edit afterwards.
    setRestructureStepHook([](const QString& s) {
        if (s == "rename")
            throw StepFailure();
    });
    EXPECT_THROW(dropColumn(folder(), "Engines.DB", "Name"), StepFailure);
    setRestructureStepHook({});
    t->Refresh();
    EXPECT_EQ(t->FieldByName("Name").AsString(), "ME2");
    t->Edit();
    t->FieldByName("Power").setAsFloat(222);
    EXPECT_TRUE(t->Post());
}

} // namespace platform::db::test
