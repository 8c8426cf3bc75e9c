// The data module's creation by program mode: which tables open where, and what start-up fills in.

#include "tests/shared/datamodule/CreationTestEnv.h"

#include "platform/db/Restructure.h"
#include "platform/db/TableFile.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QLabel>
#include <unistd.h>

using platform::db::Table;

namespace qvnw::test {
namespace {

// The list is kept in name order because tableFiles returns sorted names, so the two can be
// compared directly.
const QStringList kMainTables{"EngineTypes.DB", "Engines.DB",  "ErrLog.DB",  "General.DB",
                              "MeanData.DB",    "MeasData.DB", "Reports.DB", "UnitsConfig.DB"};

class DataModuleCreation : public CreationEnv {};

// No mode is written, and the module starts in Normal mode. On empty folders it creates the main
// tables in the data folder, TempRefData in the private folder and nothing in the office folder.
// General gets one row whose DataloggerType is the first-generation library, which gives
// FirstGenDatalogger and the matching help file.
TEST_F(DataModuleCreation, NormalModeOnAnEmptyFolderCreatesTheMainTables) {
    TDM_QVNW& dm = create();
    EXPECT_EQ(dm.ProgramMode, ProgramMode::Normal);
    EXPECT_EQ(tableFiles(dataDir()), kMainTables);
    EXPECT_EQ(tableFiles(privateFolder()), QStringList{"TempRefData.DB"});
    EXPECT_TRUE(tableFiles(officeDir()).isEmpty());
    EXPECT_EQ(rowCount("General.DB"), 1);
    EXPECT_EQ(sql("General.DB", "SELECT DataloggerType FROM General"), QStringList{"QVNDLog_RT40.dll"});
    EXPECT_TRUE(dm.FirstGenDatalogger);
    EXPECT_EQ(dm.HelpFileName, "QVNG2_RT40.chm");
    EXPECT_EQ(dm.DataFolder, dataDir());
    EXPECT_TRUE(dm.OfficeRootFolder.isEmpty());
    // PrivateFolder is stored without a trailing slash, while the helper's path ends in one.
    EXPECT_EQ(dm.PrivateFolder + u'/', privateFolder());
    EXPECT_EQ(dm.QVNSession.NetFileDir(), dataDir());
    EXPECT_EQ(dm.OpenMeasureKey, 0);
    EXPECT_FALSE(dm.ExtendedMenus);
    EXPECT_FALSE(dm.TBL_PerformanceVariables.Active());
}

// The registry value 3 gives Pro mode, which adds three tables to the data folder and fills
// PerformanceVariables with 13 rows.
TEST_F(DataModuleCreation, ProModeAddsTheProTables) {
    setProgramMode(3);
    TDM_QVNW& dm = create();
    EXPECT_EQ(dm.ProgramMode, ProgramMode::Pro);
    QStringList expected = kMainTables;
    expected << "AnalyzeRangeSetup.DB"
             << "PerformanceVariables.DB"
             << "VarConfig.DB";
    // The extra names are appended out of order, so the list is sorted again to match tableFiles.
    expected.sort();
    EXPECT_EQ(tableFiles(dataDir()), expected);
    EXPECT_EQ(rowCount("PerformanceVariables.DB"), 13);
    EXPECT_TRUE(dm.TBL_VarConfig.Active());
}

// Mode 4 uses only the office folder: the ship list is the one table created and open, and
// DataFolder stays empty.
TEST_F(DataModuleCreation, OfficeProModeOpensOnlyTheShipList) {
    setProgramMode(4);
    TDM_QVNW& dm = create();
    EXPECT_EQ(tableFiles(officeDir()), QStringList{"ShipList.DB"});
    EXPECT_TRUE(tableFiles(dataDir()).isEmpty());
    EXPECT_TRUE(dm.DataFolder.isEmpty());
    EXPECT_EQ(dm.OfficeRootFolder, officeDir());
    for (Table* table : dm.tables())
        EXPECT_EQ(table->Active(), table == &dm.TBL_OfficeShipList) << table->TableName().toStdString();
    // General is never read in this mode, so FirstGenDatalogger keeps its default of true.
    EXPECT_TRUE(dm.FirstGenDatalogger) << "General.DB is not open";
}

// Engine types A (NumRevs empty) and B (7); the general NumRevs is 12.
class EngineTypeDefaults : public CreationEnv {
protected:
    // The files are prepared before the module exists. A separate tables object writes a General
    // row with NumRevs 12 and two engine types. That object is a local, so it is destroyed when
    // SetUp ends, before any test calls create().
    void SetUp() override {
        CreationEnv::SetUp();
        TDM_QVNWTables tables;
        tables.setPrivateFolder(privateFolder());
        tables.activateDeclared(tables.TBL_General, true);
        tables.TBL_General.Append();
        tables.TBL_General.FieldByName("NumRevs").setAsInteger(12);
        ASSERT_TRUE(tables.TBL_General.Post());
        tables.activateDeclared(tables.TBL_EngineTypes, true);
        addType(tables.TBL_EngineTypes, "A", std::nullopt);
        addType(tables.TBL_EngineTypes, "B", 7);
    }
    static void addType(Table& types, const QString& name, std::optional<int> numRevs) {
        types.Append();
        types.FieldByName("Name").setAsString(name);
        // Both types get a limit of 50, so the tests can show that a limit already set is not
        // overwritten.
        types.FieldByName("TrendRPMLimit").setAsInteger(50);
        if (numRevs)
            types.FieldByName("NumRevs").setAsInteger(*numRevs);
        ASSERT_TRUE(types.Post());
    }
    // Values come back sorted by Name, so type A's row always comes before type B's.
    QStringList column(const char* field) const {
        return sql("EngineTypes.DB", QStringLiteral("SELECT %1 FROM EngineTypes ORDER BY Name").arg(field));
    }
};

// Start-up copies the general 12 into A, whose NumRevs is empty, and leaves B's 7 alone. It sets
// PointPSegMultRpmPulsePRev to 2048 on both rows and keeps both limits at 50.
TEST_F(EngineTypeDefaults, GeneralValueFillsOnlyEmptyRows) {
    create();
    EXPECT_EQ(column("NumRevs"), (QStringList{"12", "7"}));
    EXPECT_EQ(column("PointPSegMultRpmPulsePRev"), (QStringList{"2048", "2048"}));
    EXPECT_EQ(column("TrendRPMLimit"), (QStringList{"50", "50"})) << "a set limit is kept";
}

TEST_F(EngineTypeDefaults, TableOnAFilledRowTakesNoGeneralValue) {
    {
        TDM_QVNWTables tables;
        tables.setPrivateFolder(privateFolder());
        tables.activateDeclared(tables.TBL_EngineTypes, true);
        // "0 first" sorts before "A" and "B", so its 9 heads the column. With this row in the
        // file, the expected column is 9, 10, 7, meaning A does not receive the general 12.
        addType(tables.TBL_EngineTypes, "0 first", 9);
    }
    create();
    EXPECT_EQ(column("NumRevs"), (QStringList{"9", "10", "7"}));
}

TEST_F(EngineTypeDefaults, OldFileWithoutTrendRPMLimitOpensAndEveryRowGets40) {
    // Dropping the column gives an older file layout. Start-up must still open the table, give
    // every row a limit of 40, and fill NumRevs as before.
    platform::db::dropColumn(dataDir(), "EngineTypes.DB", "TrendRPMLimit");
    TDM_QVNW& dm = create();
    EXPECT_TRUE(dm.TBL_EngineTypes.Active());
    EXPECT_EQ(column("TrendRPMLimit"), (QStringList{"40", "40"}));
    EXPECT_EQ(column("NumRevs"), (QStringList{"12", "7"}));
}

// In each case an alias has an empty path or is absent from the configuration. Modes 0 and 1 need
// "QVN"; modes 2 and 4 need "QVNMaster". The start must throw a message naming the alias in quotes
// and the active configuration file. Neither the private folder nor any data table may be created.
TEST_F(DataModuleCreation, MissingAliasIsAClearErrorAndNothingIsCreated) {
    struct Case {
        const char* name;
        int mode;
        const char* alias;
        const char* path; // nullptr: the alias is removed
    };
    const Case cases[] = {{"empty QVN", 0, "QVN", ""},
                          {"empty QVNMaster", 2, "QVNMaster", ""},
                          {"no QVN", 1, "QVN", nullptr},
                          {"no QVNMaster", 4, "QVNMaster", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setProgramMode(c.mode);
        if (c.path) {
            platform::db::setEngineAliasPath(c.alias, c.path);
        } else {
            // To remove the alias, the user configuration is rewritten with only an unrelated
            // alias and then reloaded, so the engine sees the change.
            QFile config(platform::db::userEngineConfigPath());
            ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
            config.write(R"({"aliases": {"Other": {"PATH": "/nowhere/"}}})");
            config.close();
            platform::db::reloadEngineConfig();
        }
        // A local module is used instead of create(), so the exception is caught here and dm_ is
        // not touched.
        TDM_QVNW dm;
        try {
            dm.DM_QVNWCreate();
            ADD_FAILURE() << "no error";
        } catch (const platform::db::EDatabaseError& e) {
            const QString text = e.message();
            EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(c.alias))) << text.toStdString();
            EXPECT_TRUE(text.contains(platform::db::activeEngineConfigPath())) << text.toStdString();
        }
        EXPECT_FALSE(QDir(privateFolder()).exists());
        EXPECT_TRUE(tableFiles(dataDir()).isEmpty());
    }
}

TEST_F(DataModuleCreation, MissingDataFolderIsLoggedAndCreated) {
    // "QVN" points at a folder that does not exist. Start-up must report this in a
    // TFrm_SimpleError box, then create the folder and its tables.
    const QString folder = root_.filePath("vessel/new") + u'/';
    platform::db::setEngineAliasPath("QVN", folder);
    ventrix::test::ScriptedResponder responder;
    // The box shows the message's "\r" as line breaks.
    const QString message = "Could not find the directory\n   " + folder +
                            "\nspecified by the \"QVN\" alias.\nCreating new, empty directory";
    QString shown;
    // The responder answers the modal box by collecting the text of every label on it and pressing
    // OK.
    responder.expectModal("TFrm_SimpleError", [&](QDialog& form) {
        for (const QLabel* label : form.findChildren<QLabel*>())
            shown += label->text();
        return platform::ui::mrOk;
    });
    create();
    EXPECT_TRUE(shown.contains(message)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(u'\r')) << "a label does not break at a lone carriage return";
    // After the box, the missing folder exists and holds General.DB.
    EXPECT_TRUE(platform::db::tableExists(folder, "General.DB"));
}

// A value outside 0..5 is as wrong as a text: the start stops with the same message.
TEST_F(DataModuleCreation, ProgramModeOutsideTheModesIsRefusedLikeText) {
    // Each value is written as a string. Values outside the range and plain text alike must raise
    // a RegistryError with the same wording, which names the value and the user registry file, and
    // no table may be created.
    for (const char* mode : {"99", "256", "-1", "6", "abc"}) {
        SCOPED_TRACE(mode);
        platform::os::Registry().writeString(QStringLiteral("ProgramMode"), QString::fromLatin1(mode));
        TDM_QVNW dm;
        try {
            dm.DM_QVNWCreate();
            // This is reached only if the start accepted the value, and it prints the mode the
            // value became.
            ADD_FAILURE() << "mode " << mode << " was taken as " << int(dm.ProgramMode);
        } catch (const platform::os::RegistryError& e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("The setting \"ProgramMode\" holds \"%1\", which is not a whole number from 0 "
                               "to 5. Correct or delete it in \"%2\".")
                    .arg(QLatin1String(mode), platform::os::Registry::userFileName()));
        }
        EXPECT_TRUE(tableFiles(dataDir()).isEmpty());
    }
}

// What a start that cannot use its folders says: each message names the folder and why, never a reason that
// does not apply.
class StartMessages : public CreationEnv {
protected:
    // Returns the message of any platform::Exception the start throws. If nothing is thrown, it
    // records a failure and returns an empty string, so the callers' contains checks fail too.
    QString createError() {
        TDM_QVNW dm;
        try {
            dm.DM_QVNWCreate();
        } catch (const platform::Exception& e) {
            return e.message();
        }
        ADD_FAILURE() << "the start did not fail";
        return {};
    }
    // Replaces the user configuration with the given JSON and reloads it, so the next start reads
    // it.
    void writeUserConfig(const QByteArray& json) {
        QFile config(platform::db::userEngineConfigPath());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(json);
        config.close();
        platform::db::reloadEngineConfig();
    }
};

// With no user configuration, the message must say the file does not exist, quote both the user
// path and the system path below the test root, and name "QVN".
TEST_F(StartMessages, NoConfigurationFileSaysItDoesNotExistAndWhereItIsLookedFor) {
    ASSERT_TRUE(QFile::remove(platform::db::userEngineConfigPath()));
    platform::db::reloadEngineConfig();
    const QString text = createError();
    EXPECT_TRUE(text.contains("The database configuration file does not exist")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"" + platform::db::userEngineConfigPath() + "\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"" + root_.filePath("sysconfig/Vesk/dbengine.json") + "\""))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"QVN\"")) << text.toStdString();
}

TEST_F(StartMessages, AliasMissingOrWithoutPathSaysWhichInTheFile) {
    struct Case {
        QByteArray json;
        QString says;
    };
    // The first configuration lacks "QVN" entirely; the second has it with an empty PATH. Each
    // message ends with the user configuration path.
    for (const Case& c : {Case{R"({"aliases": {"Other": {"PATH": "/x/"}}})", "is missing in"},
                          Case{R"({"aliases": {"QVN": {"PATH": ""}}})", "has no PATH in"}}) {
        SCOPED_TRACE(c.says.toStdString());
        writeUserConfig(c.json);
        const QString text = createError();
        EXPECT_TRUE(text.contains("\"QVN\" " + c.says + " " + platform::db::userEngineConfigPath()))
            << text.toStdString();
    }
}

TEST_F(StartMessages, DataFolderThatIsNotWritableSaysSo) {
    // Nobody, not even root, may make files in /sys.
    platform::db::setEngineAliasPath("QVN", "/sys/");
    const QString text = createError();
    // The message must name the folder and the alias and give the folder's own reason, without the
    // unrelated hint about a missing file.
    EXPECT_TRUE(text.startsWith("The folder /sys/ of the alias \"QVN\" is not writable ("))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Check that the file exists")) << text.toStdString();
}

TEST_F(StartMessages, AliasAtAFileSaysItIsAFileWithoutABox) {
    const QString file = root_.filePath("vessel.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    platform::db::setEngineAliasPath("QVN", file);
    // The test's responder fails on any box: "Creating new, empty directory" would be wrong here.
    const QString text = createError();
    // The path appears with a slash appended, and the message must say it is a file rather than a
    // folder.
    EXPECT_TRUE(text.startsWith("The alias \"QVN\" names " + file + "/, which is a file, not a folder."))
        << text.toStdString();
}

TEST_F(StartMessages, FolderBelowAFileSaysWhyItCannotBeCreated) {
    const QString file = root_.filePath("vessel.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    platform::db::setEngineAliasPath("QVN", file + "/data");
    ventrix::test::ScriptedResponder responder;
    // Here one box is expected: the start first reports the missing folder, then fails to create
    // it and names the file that blocks the path.
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    const QString text = createError();
    EXPECT_TRUE(text.contains("could not be created")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"" + file + "\": a file of that name is in the way")) << text.toStdString();
}

// Another user's "QVN" in the same temporary folder does not keep this user from starting.
TEST_F(StartMessages, AnotherUsersQVNFolderDoesNotStopTheStart) {
    // An entry owned by another user is placed at temp/QVN. The start still gets its own QVN-<uid>
    // folder, with no group or other permission bits, and opens TempRefData there.
    platform::os::test::placeOtherUsersEntry(root_.filePath("temp/QVN"));
    TDM_QVNW& dm = create();
    EXPECT_EQ(dm.PrivateFolder + u'/', privateFolder());
    EXPECT_EQ(QFileInfo(privateFolder()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(dm.TBL_TempRefData.Active());
}

TEST_F(StartMessages, PrivateFolderThatCannotBeUsedNamesTheFolderNotTheSession) {
    // A temporary folder that is a file: no private folder can be made below it.
    QFile file(root_.filePath("tempfile"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // TEMP points at a plain file, so the error must name that path and say it is in the way, not
    // mention the session.
    platform::os::ScopedEnv temp("TEMP", root_.filePath("tempfile"));
    const QString text = createError();
    EXPECT_TRUE(text.contains(root_.filePath("tempfile"))) << text.toStdString();
    EXPECT_TRUE(text.contains("in the way")) << text.toStdString();
    EXPECT_FALSE(text.contains("Session")) << text.toStdString();
}

// The second-generation datalogger rotates its communication log at start.
class CommLogRotation : public CreationEnv {
protected:
    // Before each test, a program folder is set and General holds a second-generation datalogger
    // with a MaxLogFileSize of 1000.
    void SetUp() override {
        CreationEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(programDir()));
        platform::os::setProgramFolder(programDir());
        TDM_QVNWTables tables;
        tables.setPrivateFolder(privateFolder());
        tables.activateDeclared(tables.TBL_General, true);
        tables.TBL_General.Append();
        tables.TBL_General.FieldByName("DataloggerType").setAsString(kSecondGenDatalogger);
        tables.TBL_General.FieldByName("MaxLogFileSize").setAsInteger(1000);
        ASSERT_TRUE(tables.TBL_General.Post());
    }
    void TearDown() override {
        // The program folder is cleared so that later tests do not use it.
        platform::os::setProgramFolder({});
        CreationEnv::TearDown();
    }
    QString programDir() const { return root_.filePath("program") + u'/'; }
    void writeFile(const QString& name, qint64 size) {
        QFile f(programDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    qint64 sizeOf(const QString& name) const {
        QFileInfo info(programDir() + name);
        // -1 marks a missing file, so it cannot be mistaken for an empty one.
        return info.exists() ? info.size() : -1;
    }
};

TEST_F(CommLogRotation, LogIsMovedAsideOnlyAboveTheLimit) {
    struct Case {
        qint64 size;
        bool rotated;
    };
    // A 1,048,000-byte log stays in place. A 1,049,048-byte log replaces the 5-byte .old file and
    // leaves no .txt behind.
    for (const Case c : {Case{1'048'000, false}, Case{1'049'048, true}}) {
        SCOPED_TRACE(c.size);
        writeFile("RT6000CommLog.txt", c.size);
        writeFile("RT6000CommLog.old", 5);
        TDM_QVNW& dm = create();
        EXPECT_FALSE(dm.FirstGenDatalogger);
        EXPECT_EQ(dm.HelpFileName, "QVNG2_RT6000.chm");
        EXPECT_TRUE(dm.TBL_EngineChannels.Active());
        EXPECT_TRUE(dm.TBL_ScreenSystem.Active());
        EXPECT_EQ(sizeOf("RT6000CommLog.txt"), c.rotated ? -1 : c.size);
        EXPECT_EQ(sizeOf("RT6000CommLog.old"), c.rotated ? c.size : 5);
        // The module is destroyed before the next case rewrites the files and creates a new one.
        dm_.reset();
    }
}

TEST_F(CommLogRotation, ChannelTablesBuildReportTablesWithVarConfigOpen) {
    TDM_QVNW dm;
    bool varConfigOpen = false;
    // The hook receives the module and records whether VarConfig is already open at the moment
    // report tables are built.
    dm.setCreateReportDataTables([&](TDM_QVNW& m) { varConfigOpen = m.TBL_VarConfig.Active(); });
    dm.DM_QVNWCreate();
    EXPECT_TRUE(varConfigOpen);
}

// The datalogger copy leaves a 2,000,000-byte log untouched and never calls the report hook. It
// opens the channel tables but not TempRefData or UnitsConfig, and it uses the Datalogger
// subfolder as its private folder.
TEST_F(CommLogRotation, TheDataloggerCopyRotatesNothingAndBuildsNoReportTables) {
    writeFile("RT6000CommLog.txt", 2'000'000);
    TDM_QVNW dm(DataModuleVariant::DataloggerCopy);
    bool built = false;
    dm.setCreateReportDataTables([&](TDM_QVNW&) { built = true; });
    dm.DM_QVNWCreate();
    EXPECT_FALSE(built);
    EXPECT_EQ(sizeOf("RT6000CommLog.txt"), 2'000'000);
    EXPECT_TRUE(dm.TBL_EngineChannels.Active());
    EXPECT_FALSE(dm.TBL_TempRefData.Active());
    EXPECT_FALSE(dm.TBL_UnitsConfig.Active());
    EXPECT_EQ(dm.PrivateFolder + u'/', privateFolder() + "Datalogger/");
}

} // namespace
} // namespace qvnw::test
