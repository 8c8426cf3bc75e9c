// The table utility every deliverable carries: the status window, the rebuild and its pause, the error-log
// rows of rebuilds that move or lose rows.

#include "base/tableutility/TableUtility.h"
#include "base/schema/SchemaRegistry.h"
#include "platform/db/Schema.h"
#include "tests/common/DataFolderEnv.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <thread>

namespace ventrix::tableutility::test {
namespace {

using corvel::test::DataFolderEnv;
using platform::db::FieldDef;
using platform::db::FieldKind;
using platform::db::TableDef;

// Records what the work shows.
struct RecordingView : TableUtilityView {
    // Tests the table utility: the TFRM_TableUtility status form, TBDEUtil reading a table's
    // properties, StatusWindow, and DoRebuild and RebuildTable with their pause, view messages and
    // error-log rows. The fixture points the side-table folder at a "side" subfolder of the test
    // root and installs a RecordingSink as the error sink, and it undoes both in TearDown so no
    // later test sees them. Tables come from makeTable (Parts.DB with three rows, key optional) or
    // from garbageFile, which writes 4096 'G' bytes. RecordingView records whatever the work
    // reports: whether the display was cleared, the file shown, whether properties came with it,
    // each (phase, percent) pair and each message.
    void ClearDisplay() override { cleared = true; }
    void ShowTableInfo(const QString& fileName, const TableProps* props) override {
        shownFile = fileName;
        hadProps = props != nullptr;
    }
    // Appended in call order, so a test can check every percent the work reported.
    void setProgress(Phase phase, int percent) override { progress.append({phase, percent}); }
    void setMessage(const QString& text) override { messages << text; }

    bool cleared = false;
    QString shownFile;
    bool hadProps = false;
    QList<std::pair<Phase, int>> progress;
    QStringList messages;
};

// The size defaults to 0 for kinds such as Long and Number that take no size.
FieldDef field(const QString& name, FieldKind kind, int size = 0) {
    FieldDef f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    return f;
}

class TableUtilityTest : public DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        // The trailing slash is kept, so the folder value can be joined directly to a file name.
        setSideTableFolder(root_.filePath("side") + u'/');
        // Created here so the folder exists before any rebuild writes into it.
        QDir().mkpath(root_.filePath("side"));
        setErrorSink(&sink_);
    }
    void TearDown() override {
        // Cleared before the fixture and sink_ are destroyed, so the utility never keeps a
        // dangling sink.
        setErrorSink(nullptr);
        setSideTableFolder({});
        DataFolderEnv::TearDown();
    }

    // Parts.DB: key PartNo, a text and a number, with rows.
    QString makeTable(bool withKey = true) {
        TableDef def;
        def.name = "Parts.DB";
        def.fields = {field("PartNo", FieldKind::Long), field("Name", FieldKind::Alpha, 20),
                      field("Weight", FieldKind::Number)};
        if (withKey)
            def.primaryKey = {"PartNo"};
        platform::db::createTable(dataDir(), def);
        sql("Parts.DB", "INSERT INTO Parts VALUES (1, 'Piston', 12.5), (2, 'Liner', 30), (3, 'Ring', 0.2)");
        return tablePath("Parts.DB");
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void.
    QString garbageFile(const QString& name) {
        const QString path = dataDir() + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'G'));
        return path;
    }

    // Keeps the rows the table utility reports, as "unit|routine|message|criticality".
    struct RecordingSink : ventrix::errorlog::ErrorSink {
        void logError(const QString& unit, const QString& routine, const QString& message, uint8_t crit,
                      const QString&, const QString&) override {
            rows << QStringLiteral("%1|%2|%3|%4").arg(unit, routine, message).arg(int(crit));
        }
        QStringList rows;
    };
    RecordingSink sink_;
    // Declared after sink_, so it binds to a member that is already constructed, because members
    // initialise in declaration order.
    QStringList& logged_ = sink_.rows;
};

TEST_F(TableUtilityTest, WindowStartsClearedWithItsLabelsAndBars) {
    ventrix::tableutility::TFRM_TableUtility form;
    form.ClearDisplay();
    const QStringList captions = {
        "Fields:",        "Record Size:", "Indexes:",    "Validities:", "References:", "Restructure Version:",
        "Aux Passwords:", "Code Page:",   "Block Size:", "Table Level:"};
    const QStringList names = {"FieldsLB",   "RecSizeLB", "IndexLB",    "ValidLB",     "RefLB",
                               "RestructLB", "AuxPassLB", "CodePageLB", "BlockSizeLB", "TabLvlLB"};
    // Ten value labels in a fixed order; each shows "0" after ClearDisplay and has a caption named
    // "Cap_" plus its own name.
    ASSERT_EQ(form.valueLabels().size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(form.valueLabels()[i]->objectName(), names[i]);
        EXPECT_EQ(form.valueLabels()[i]->text(), "0") << names[i].toStdString();
        EXPECT_EQ(form.findChild<QLabel*>("Cap_" + names[i])->text(), captions[i]);
    }
    for (auto phase : {Phase::Header, Phase::Indexes, Phase::Data, Phase::Rebuild})
        EXPECT_EQ(form.bar(phase)->value(), 0);
    EXPECT_EQ(form.bar(Phase::Header)->objectName(), "PBHeader");
    EXPECT_EQ(form.bar(Phase::Indexes)->objectName(), "PBIndexes");
    EXPECT_EQ(form.bar(Phase::Data)->objectName(), "PBData");
    EXPECT_EQ(form.bar(Phase::Rebuild)->objectName(), "PBRebuild");
    EXPECT_TRUE(form.MessageLB()->text().isEmpty());
    EXPECT_TRUE(form.TableLocEdit()->isReadOnly());
    // A system menu and a minimise button; the size cannot be changed.
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.layout()->sizeConstraint(), QLayout::SetFixedSize);
}

TEST_F(TableUtilityTest, TableInfoShowsTheFileAndItsProperties) {
    const QString path = makeTable();
    TBDEUtil util;
    ASSERT_TRUE(util.GetTableProps(path));
    EXPECT_EQ(util.props().fields, 3);
    EXPECT_EQ(util.props().indexes, 1);
    // Long takes 4 bytes, the Alpha field 20 and Number 8, so the record size is 32, which the
    // second value label also shows.
    EXPECT_EQ(util.props().recordSize, 4 + 20 + 8);
    EXPECT_EQ(util.props().codePage, 65001);
    EXPECT_GT(util.props().blockSize, 0);

    ventrix::tableutility::TFRM_TableUtility form;
    form.ShowTableInfo(path, &util.props());
    EXPECT_EQ(form.TableLocEdit()->text(), path);
    EXPECT_EQ(form.valueLabels()[0]->text(), "3");
    EXPECT_EQ(form.valueLabels()[1]->text(), "32");
    EXPECT_EQ(form.valueLabels()[2]->text(), "1");
}

TEST_F(TableUtilityTest, PropertiesOfAGarbageFileAreNotRead) {
    TBDEUtil util;
    // Neither a file with no table in it nor a missing file gives properties.
    EXPECT_FALSE(util.GetTableProps(garbageFile("Junk.DB")));
    EXPECT_FALSE(util.GetTableProps(dataDir() + "Missing.DB"));
    // Fields stays empty rather than 0, so nothing is shown as a known value.
    EXPECT_FALSE(util.props().fields.has_value()) << "nothing is known, so nothing is 0";
}

TEST_F(TableUtilityTest, TheWindowShowsWhatIsKnownOfADamagedTableAndHidesTheRest) {
    struct Case {
        const char* what;
        QString path;
        // An entry such as "RecSizeLB" with no "=" accepts any text for that label.
        QStringList shown; // the value labels on view in order, with their texts ("FieldsLB=3")
    };
    // MeanData.DB with its header intact and the rest overwritten: the header and the declaration tell.
    const TableDef* declared = ventrix::schema::declaredTable("MeanData.DB");
    ASSERT_NE(declared, nullptr);
    platform::db::createTable(dataDir(), *declared);
    const QString meanData = tablePath("MeanData.DB");
    {
        QFile file(meanData);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(100);
        // The first 100 bytes are kept and every byte after them becomes '#', which keeps the
        // header readable.
        file.write(QByteArray(int(file.size()) - 100, '#'));
    }
    TBDEUtil sound;
    ASSERT_TRUE(sound.GetTableProps(makeTable()));
    // Taken from a sound table so the test does not depend on a particular restructure version.
    const QString restructured = QString::number(*sound.props().restructureVersion);
    // Garbage shows no label; the sound Parts.DB hides RefLB and AuxPassLB; the damaged
    // MeanData.DB hides only AuxPassLB and takes its field count from the declaration.
    const QList<Case> cases = {
        {"garbage", garbageFile("Junk.DB"), {}},
        {"a sound undeclared table",
         tablePath("Parts.DB"),
         {"FieldsLB=3", "RecSizeLB=32", "IndexLB=1", "ValidLB=0", "RestructLB=" + restructured,
          "CodePageLB=65001", "BlockSizeLB=4096", "TabLvlLB=3"}},
        {"a damaged declared table",
         meanData,
         {"FieldsLB=" + QString::number(declared->fields.size()), "RecSizeLB", "IndexLB=2", "ValidLB",
          "RefLB=0", "RestructLB", "CodePageLB=65001", "BlockSizeLB=4096", "TabLvlLB=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBDEUtil util;
        util.GetTableProps(c.path);
        ventrix::tableutility::TFRM_TableUtility form;
        form.ClearDisplay();
        form.ShowTableInfo(c.path, &util.props());
        // "Name=text" of every line on view; an expected entry without "=" leaves the value open.
        QStringList shown;
        for (QLabel* label : form.valueLabels()) {
            const QLabel* caption = form.findChild<QLabel*>("Cap_" + label->objectName());
            // A caption must be on view exactly when its value label is.
            EXPECT_EQ(caption->isVisibleTo(&form), label->isVisibleTo(&form))
                << label->objectName().toStdString();
            if (label->isVisibleTo(&form))
                shown << label->objectName() + "=" + label->text();
        }
        ASSERT_EQ(shown.size(), c.shown.size()) << shown.join(' ').toStdString();
        for (int i = 0; i < shown.size(); ++i) {
            // An entry with no "=" only has to match the name part.
            const bool open = !c.shown[i].contains(u'=');
            EXPECT_TRUE(open ? shown[i].startsWith(c.shown[i] + "=") : shown[i] == c.shown[i])
                << shown[i].toStdString() << " where " << c.shown[i].toStdString() << " was expected";
        }
    }
}

TEST_F(TableUtilityTest, ProgressFeedsTheBarOfItsPhase) {
    ventrix::tableutility::TFRM_TableUtility form;
    form.ClearDisplay();
    form.setProgress(Phase::Data, 40);
    // The Rebuild bar ends at 100 for a percent of 140, and bars of other phases stay at 0.
    form.setProgress(Phase::Rebuild, 140);
    EXPECT_EQ(form.bar(Phase::Data)->value(), 40);
    EXPECT_EQ(form.bar(Phase::Rebuild)->value(), 100);
    EXPECT_EQ(form.bar(Phase::Header)->value(), 0);
}

TEST_F(TableUtilityTest, StatusWindowIsShownUnlessHidden) {
    const QString path = makeTable();
    TBDEUtil util;
    {
        // Nothing was read into util beforehand, yet the fields label shows 3, so the window reads
        // the properties itself.
        StatusWindow window("Rebuild database table", path, util, false);
        ASSERT_NE(window.form(), nullptr);
        EXPECT_TRUE(window.form()->isVisible());
        EXPECT_EQ(window.form()->windowTitle(), "Rebuild database table");
        EXPECT_EQ(window.form()->TableLocEdit()->text(), path);
        EXPECT_EQ(window.form()->valueLabels()[0]->text(), "3");
    }
    // The first window is destroyed at the end of its block before this hidden one is made.
    StatusWindow hidden("Verify database table", path, util, true);
    ASSERT_NE(hidden.form(), nullptr);
    EXPECT_FALSE(hidden.form()->isVisible());
    EXPECT_EQ(hidden.form()->windowTitle(), "Verify database table");
}

TEST_F(TableUtilityTest, OffTheUserInterfaceThreadTheWorkRunsWithoutAWindow) {
    const QString path = makeTable();
    bool rebuilt = false;
    std::thread worker([&] {
        // Made inside the worker in Skip mode, so the rebuild's pause does not hold up the thread.
        platform::time::PauseObserver skip(platform::time::PauseObserver::Mode::Skip);
        TBDEUtil util;
        StatusWindow window("Rebuild database table", path, util, false);
        // Away from the user-interface thread there is no form, and window.view() still gives the
        // rebuild somewhere to report.
        EXPECT_EQ(window.form(), nullptr);
        rebuilt = DoRebuild(util, path, window.view());
    });
    // The captured rebuilt flag is read only after join, so there is no race on it.
    worker.join();
    EXPECT_TRUE(rebuilt);
}

TEST_F(TableUtilityTest, HiddenRebuildRequestsExactlyOnePauseOf5000Ms) {
    const QString path = makeTable();
    EXPECT_TRUE(RebuildTable(path, true));
    // A hidden rebuild requests exactly one 5000 ms pause, keeps all three rows and logs nothing.
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000});
    EXPECT_EQ(rowCount("Parts.DB"), 3);
    EXPECT_TRUE(logged_.isEmpty()) << logged_.join('\n').toStdString();
}

TEST_F(TableUtilityTest, ShownRebuildPausesTheSame) {
    const QString path = makeTable();
    EXPECT_TRUE(RebuildTable(path, false));
    EXPECT_EQ(pauses_.durations(), std::vector<qint64>{5000});
}

TEST_F(TableUtilityTest, SuccessfulRebuildSaysSoAndReportsItsPhases) {
    const QString path = makeTable();
    TBDEUtil util;
    RecordingView view;
    EXPECT_TRUE(DoRebuild(util, path, view));
    EXPECT_EQ(view.messages, QStringList{"Rebuild was successful."});
    EXPECT_FALSE(view.progress.isEmpty());
    // Every reported percent must lie in the range 0 to 100.
    for (const auto& [phase, percent] : view.progress) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

TEST_F(TableUtilityTest, RowsBreakingTheKeyAreMovedAndLoggedWithTheSideTable) {
    // Built without the key so that a duplicate PartNo 2 can be inserted, giving four rows.
    const QString path = makeTable(false);
    // The file's description gains the key while its rows break it: two rows share PartNo 2.
    sql("Parts.DB", "INSERT INTO Parts VALUES (2, 'Liner copy', 31)");
    {
        platform::db::Connection c = platform::db::Connection::open(path);
        TableDef def = platform::db::readTableDef(c);
        // Only the stored description gains the key; the rows still break it.
        def.primaryKey = {"PartNo"};
        platform::db::writeMetadata(c, def);
    }
    TBDEUtil util;
    RecordingView view;
    EXPECT_TRUE(DoRebuild(util, path, view));
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(
        view.messages[0].startsWith("Rebuild finished, but 1 row(s) that broke the key were moved to "))
        << view.messages[0].toStdString();
    EXPECT_TRUE(view.messages[0].contains("The old file is kept as " + backupDir() + "Parts-"))
        << view.messages[0].toStdString();
    // Four rows minus the one moved aside leaves three.
    EXPECT_EQ(rowCount("Parts.DB"), 3);
    ASSERT_EQ(logged_.size(), 1);
    EXPECT_TRUE(logged_[0].startsWith("TableUtility|DoRebuild|Rebuild of Parts.DB moved 1 row(s)"))
        << logged_[0].toStdString();
    EXPECT_TRUE(logged_[0].contains("KEYVIOL.DB")) << logged_[0].toStdString();
    EXPECT_TRUE(logged_[0].contains("the old file is kept as " + backupDir() + "Parts-"))
        << logged_[0].toStdString();
    // Moving rows is logged with criticality 0.
    EXPECT_TRUE(logged_[0].endsWith("|0"));
}

TEST_F(TableUtilityTest, ACutOffTableLogsTheRowsItLostAndWhereTheOldFileIs) {
    const QString path = makeTable();
    {
        platform::db::Connection c = platform::db::Connection::open(path);
        platform::db::Transaction tx(c);
        // Rows 4 to 3000 are inserted in one transaction, giving 3000 rows in all.
        for (int id = 4; id <= 3000; ++id)
            c.execute("INSERT INTO Parts VALUES (?, ?, ?)",
                      {id, QStringLiteral("Part %1").arg(id), id / 10.0});
        tx.commit();
    }
    QFile file(path);
    // The file is cut to 60 percent of its size plus 1000 bytes, so a 100000-byte file becomes
    // 61000 bytes and ends partway through its data.
    ASSERT_TRUE(file.resize(file.size() * 6 / 10 + 1000));
    // The cut bytes, read before the rebuild, are what the backup must equal.
    const QByteArray cut = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // What the data lost means beyond the table, from the program that knows the tables.
    setLossNote([](const QString& fileName) { return " Note on " + QFileInfo(fileName).fileName() + "."; });
    TBDEUtil util;
    RecordingView view;
    EXPECT_TRUE(DoRebuild(util, path, view));
    setLossNote({});
    ASSERT_EQ(logged_.size(), 1) << logged_.join('\n').toStdString();
    EXPECT_TRUE(logged_[0].startsWith("TableUtility|DoRebuild|Rebuild of Parts.DB could not read "))
        << logged_[0].toStdString();
    // A box, not only a beep: the user must know that rows are gone.
    ASSERT_TRUE(logged_[0].endsWith(". Note on Parts.DB.|1")) << logged_[0].toStdString();
    // The backup path is the text between "; the old file is kept as " and ". Note".
    const QString backup = logged_[0].section("; the old file is kept as ", 1).section(". Note", 0, 0);
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("Rebuild finished, but ")) << view.messages[0].toStdString();
    EXPECT_TRUE(view.messages[0].contains(" could not be read.")) << view.messages[0].toStdString();
    EXPECT_TRUE(view.messages[0].endsWith("The old file is kept as " + backup + "."))
        << view.messages[0].toStdString();
    EXPECT_TRUE(backup.startsWith(backupDir() + "Parts-")) << logged_[0].toStdString();
    QFile kept(backup);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << backup.toStdString();
    EXPECT_EQ(kept.readAll(), cut) << "the backup is the file as it was";
    const int rows = rowCount("Parts.DB");
    EXPECT_GT(rows, 0);
    // Some rows are recovered, but not all 3000.
    EXPECT_LT(rows, 3000);
}

TEST_F(TableUtilityTest, GarbageIsNotRebuiltAndTheFailureIsLogged) {
    const QString path = garbageFile("Junk.DB");
    TBDEUtil util;
    RecordingView view;
    bool rebuilt = true;
    // A garbage file makes the rebuild return false rather than throw.
    EXPECT_NO_THROW(rebuilt = DoRebuild(util, path, view));
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(view.messages, QStringList{"Rebuild was not successful."});
    ASSERT_EQ(logged_.size(), 1);
    EXPECT_TRUE(logged_[0].startsWith("TableUtility|DoRebuild|Rebuild of Junk.DB was not successful"))
        << logged_[0].toStdString();
}

TEST_F(TableUtilityTest, WithoutCorvelInTheProcessRowsGoToStderr) {
    setErrorSink(nullptr);
    ::testing::internal::CaptureStderr();
    // With no sink installed the row goes to stderr as "unit.routine: message", and writing it
    // does not throw.
    EXPECT_NO_THROW(writeRebuildError("TableUtility", "DoRebuild", "nowhere to log", 0));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("TableUtility.DoRebuild: nowhere to log"),
              std::string::npos);
}

} // namespace
} // namespace ventrix::tableutility::test
