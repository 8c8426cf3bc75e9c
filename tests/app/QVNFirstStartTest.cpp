// The first start as a new user meets it, with the real program offscreen: a temporary folder another user
// has used, settings and configuration that are missing or wrong, a data folder that is missing, a file or
// not writable, a General.DB another program holds locked, and a termination signal while the start waits.
// Every wait below is a bound for a hang, never a speed check.

#include "base/schema/TableNames.h"
#include "tests/app/QVNProcessEnv.h"
#include "tests/platform/os/TestEnv.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

using QVNFirstStart = ventrix::test::QVNProcessEnv;

// Ends a running QVN as the desktop would and expects it to go cleanly.
void endWithSigterm(QProcess& qvn) {
    // The exit status and code are read right after the wait and before stopProcess, so they
    // describe how QVN ended on the signal itself.
    ventrix::test::sendSigterm(qvn);
    EXPECT_TRUE(qvn.waitForFinished(10000)) << "QVN ignored SIGTERM";
    EXPECT_EQ(qvn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qvn.exitCode(), 0);
    ventrix::test::stopProcess(qvn);
}

// A start that must end with code 1; its stderr.
QString failedStart(std::unique_ptr<QProcess> qvn) {
    // The wait's result is kept before stopProcess, so a QVN that hung is reported as "kept
    // running" rather than only as a wrong exit code; code 1 is how each refused start below must
    // end.
    EXPECT_TRUE(qvn->waitForStarted(5000));
    const bool ended = qvn->waitForFinished(20000);
    ventrix::test::stopProcess(*qvn);
    EXPECT_TRUE(ended) << "QVN kept running";
    EXPECT_EQ(qvn->exitCode(), 1);
    return QString::fromLocal8Bit(qvn->readAllStandardError());
}

TEST_F(QVNFirstStart, AnotherUsersQVNFolderInTheTemporaryFolderDoesNotStopTheStart) {
    // QVN is started only after the other user's entry is in place, so it has to deal with that
    // entry from its first step.
    platform::os::test::placeOtherUsersEntry(tempDir() + "QVN");
    auto qvn = start(QProcess::SeparateChannels);
    ASSERT_TRUE(qvn->waitForStarted(5000));
    QString err;
    // A second TempRefData table in the private folder shows the start got past the temporary
    // folder; err is filled only when the expectation fails, because gtest evaluates the streamed
    // message only then.
    EXPECT_TRUE(waitFor(
        *qvn, [this] { return QFileInfo::exists(privateDir() + ventrix::schema::kTempRefDataTable); }, 20000))
        << "the start did not go on: " << (err += qvn->readAllStandardError()).toStdString();
    // All group and other bits must be clear: the private folder QVN uses is open to its owner
    // alone, even with another user's entry beside it.
    EXPECT_EQ(QFileInfo(privateDir()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                   QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(QFileInfo::exists(dataDir() + ventrix::schema::kGeneralTable));
    endWithSigterm(*qvn);
}

TEST_F(QVNFirstStart, AFreshVesselStartsWithoutAWordAboutTheHelpFile) {
    // A row waiting in the fallback error log moves into ErrLog.DB when the main window creates the
    // library's module, which it does after it has hooked its help file: the file's going says the
    // window got that far.
    const QString fallback = privateDir() + "Corvel/CorvelErrLog.txt";
    // The seed folder is given owner-only permissions, the same the first test expects the start
    // to leave on the private folder.
    ASSERT_TRUE(QDir().mkpath(privateDir() + "Corvel"));
    ASSERT_TRUE(QFile::setPermissions(privateDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    {
        QFile file(fallback);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One JSON object per line; the trailing newline ends the row the program will move into
        // ErrLog.DB.
        file.write(R"({"Date":"14/Dec/2026 08:00:00","UnitName":"Test","FunctionName":"Seed",)"
                   R"("MessageStr":"waiting for ErrLog.DB","VarName":"","VarValue":"","Critial":0})"
                   "\n");
    }
    auto qvn = start(QProcess::SeparateChannels);
    ASSERT_TRUE(qvn->waitForStarted(5000));
    QString err;
    const bool windowUp = waitFor(
        *qvn,
        [&] {
            // Each poll also drains stderr into err, so lines written during the wait are still
            // there for the checks after it.
            err += QString::fromLocal8Bit(qvn->readAllStandardError());
            return !QFileInfo::exists(fallback);
        },
        30000);
    // QVN is ended before the assertion, so a failed wait does not leave it running; what it wrote
    // while ending is appended next.
    endWithSigterm(*qvn);
    err += QString::fromLocal8Bit(qvn->readAllStandardError());
    ASSERT_TRUE(windowUp) << "the main window never created the library's module: " << err.toStdString();
    EXPECT_FALSE(err.contains("help file could not be found", Qt::CaseInsensitive)) << err.toStdString();
    // Each stderr line containing "was not shown" counts as a box; any one of them fails the test.
    QStringList boxes;
    for (const QString& line : err.split(u'\n'))
        if (line.contains("was not shown"))
            boxes << line;
    EXPECT_TRUE(boxes.isEmpty()) << "a fresh vessel starts without a box: "
                                 << boxes.join(u'\n').toStdString();
}

// A vessel that names a datalogger plug-in the program folder lacks: its box comes during the start, before
// the script's actions. The script's exit code counts it like any other box.
TEST_F(QVNFirstStart, TheScriptCountsABoxRaisedDuringTheStart) {
    const QString script = root.filePath("script.json");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"actions": ["ACT_Close"]})");
    }
    // This first scripted run makes the vessel's tables, so General.DB exists for the update
    // below.
    auto first = start(QProcess::SeparateChannels, {{"VENTRIX_QVN_SCRIPT", script}});
    ASSERT_TRUE(first->waitForFinished(30000)) << "the first start did not end";
    ASSERT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir() + ventrix::schema::kGeneralTable).toUtf8().constData(), &db),
              SQLITE_OK);
    // DataloggerType now names a plug-in file the program folder lacks, which makes the start
    // raise its box before the script's actions.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE General SET DataloggerType = 'QVNDLog_Missing.dll'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    struct Case {
        const char* prompts;
        int exitCode;
    };
    // With no prompts, the box is unexpected and the run ends with 3; with a prompt matching the
    // box's text, the same start ends with 0.
    for (const Case& c :
         {Case{"[]", 3}, Case{R"([{"kind": "message", "contains": "Unable to load Datalogger DLL"}])", 0}}) {
        SCOPED_TRACE(c.prompts);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral(R"({"actions": ["ACT_Close"], "prompts": %1})").arg(c.prompts).toUtf8());
        file.close();
        auto qvn = start(QProcess::SeparateChannels, {{"VENTRIX_QVN_SCRIPT", script}});
        ASSERT_TRUE(qvn->waitForFinished(30000)) << "the scripted run did not end";
        const QString err = QString::fromLocal8Bit(qvn->readAllStandardError());
        EXPECT_EQ(qvn->exitCode(), c.exitCode) << err.toStdString();
        // Only the failing case looks for stderr to name the unexpected box.
        if (c.exitCode != 0) {
            EXPECT_TRUE(err.contains("Unexpected prompt: message \"Unable to load Datalogger DLL"))
                << err.toStdString();
        }
    }
}

TEST_F(QVNFirstStart, ProgramModeOutsideZeroToFiveIsRefusedAsTextIs) {
    // Two values above 5, a negative one and text: each is rejected, and the message quotes the
    // value exactly as written.
    for (const char* mode : {"99", "256", "-1", "abc"}) {
        SCOPED_TRACE(mode);
        writeProgramMode(QString::fromLatin1(mode));
        const QString err = failedStart(start(QProcess::SeparateChannels));
        EXPECT_TRUE(
            err.contains(QStringLiteral("\"ProgramMode\" holds \"%1\", which is not a whole number from "
                                        "0 to 5")
                             .arg(QLatin1String(mode))))
            << err.toStdString();
        // General.DB must not exist, so the mode is refused before any table is made.
        EXPECT_FALSE(QFileInfo::exists(dataDir() + ventrix::schema::kGeneralTable));
    }
}

TEST_F(QVNFirstStart, NoConfigurationFileSaysItDoesNotExistAndWhereItIsLookedFor) {
    ASSERT_TRUE(QFile::remove(engineConfigPath()));
    const QString err = failedStart(start(QProcess::SeparateChannels));
    EXPECT_TRUE(err.contains("configuration file does not exist")) << err.toStdString();
    EXPECT_TRUE(err.contains(engineConfigPath())) << err.toStdString();
    EXPECT_TRUE(err.contains(root.filePath("sysconfig/Vesk/dbengine.json"))) << err.toStdString();
    // The missing file's path must not appear as "in <path>", the wording for an alias read from a
    // file.
    EXPECT_FALSE(err.contains("in " + engineConfigPath())) << "a file that does not exist holds no alias";
}

// A FIFO held the start for good and a link to /dev/zero ate memory; each now ends the start naming it.
TEST_F(QVNFirstStart, SettingsOrConfigurationThatIsNoFileEndsTheStartNamingIt) {
    // Four cases: the settings file and the database configuration file, each once as a FIFO and
    // once as a link to /dev/zero.
    const QString settings = root.filePath("config/Vesk/Ventrix.conf");
    struct Case {
        QString path;
        const char* what;
        bool fifo;
    };
    for (const Case& c :
         {Case{settings, "The settings file", true}, Case{settings, "The settings file", false},
          Case{engineConfigPath(), "The database configuration file", true},
          Case{engineConfigPath(), "The database configuration file", false}}) {
        SCOPED_TRACE(c.path.toStdString() + (c.fifo ? " FIFO" : " /dev/zero"));
        QFile::remove(c.path);
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(c.path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", c.path));
        const QString err = failedStart(start(QProcess::SeparateChannels));
        const QString says =
            QStringLiteral("%1 \"%2\" is %3").arg(c.what, c.path, c.fifo ? "a FIFO" : "a device");
        EXPECT_TRUE(err.contains(says)) << err.toStdString();
        ASSERT_TRUE(QFile::remove(c.path));
        // Only the database configuration is written again, so each following case starts from a
        // valid alias.
        if (c.path == engineConfigPath())
            writeEngineConfig(dataDir());
    }
}

TEST_F(QVNFirstStart, DataFolderThatIsNotWritableSaysSo) {
    // Nobody, not even root, may make files in /sys.
    writeEngineConfig(QStringLiteral("/sys/"));
    const QString err = failedStart(start(QProcess::SeparateChannels));
    EXPECT_TRUE(err.contains("The folder /sys/ of the alias \"QVN\" is not writable")) << err.toStdString();
    // The hint for a missing file must not appear, since /sys/ exists.
    EXPECT_FALSE(err.contains("Check that the file exists")) << err.toStdString();
}

TEST_F(QVNFirstStart, AliasAtAFileSaysItIsAFileAndShowsNoBox) {
    // The file is made empty; only its being a file, not a folder, matters.
    const QString file = root.filePath("vessel.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    writeEngineConfig(file);
    const QString err = failedStart(start(QProcess::SeparateChannels));
    // The alias is shown with a slash appended to the file's path.
    EXPECT_TRUE(err.contains("names " + file + "/, which is a file, not a folder")) << err.toStdString();
    // No box offering to create the folder may come, since a file already stands at that path.
    EXPECT_FALSE(err.contains("Creating new, empty directory")) << err.toStdString();
}

TEST_F(QVNFirstStart, MissingDataFolderIsCreatedAndTheBoxNobodyCanAnswerIsLogged) {
    // Neither vessel nor vessel/new exists, so the start has to create both levels.
    const QString folder = root.filePath("vessel/new") + u'/';
    writeEngineConfig(folder);
    auto qvn = start(QProcess::SeparateChannels);
    ASSERT_TRUE(qvn->waitForStarted(5000));
    // General.DB appearing in the new folder shows the offscreen box took its default answer and
    // the start went on.
    EXPECT_TRUE(waitFor(
        *qvn, [&] { return QFileInfo::exists(folder + ventrix::schema::kGeneralTable); }, 20000))
        << "the start waited on a box nobody can answer";
    EXPECT_TRUE(waitForLock(*qvn, 10000));
    endWithSigterm(*qvn);
    const QString err = QString::fromLocal8Bit(qvn->readAllStandardError());
    EXPECT_TRUE(err.contains("Nobody can answer on the \"offscreen\" platform")) << err.toStdString();
    EXPECT_TRUE(err.contains("took its default answer")) << err.toStdString();
    // A carriage return in stderr fails the test.
    EXPECT_FALSE(err.contains(u'\r')) << "stderr lines end cleanly in a terminal";
    EXPECT_TRUE(
        err.contains("Could not find the directory\n   " + folder + "\nspecified by the \"QVN\" alias."))
        << err.toStdString();
}

// Another program's exclusive lock on a table file, from a process of its own.
class ForeignLock {
public:
    // Starts the holder program on the table's path and takes its first output line; the holder
    // reports "locked" once it holds the table.
    explicit ForeignLock(const QString& path) {
        holder_.start(TABLE_LOCK_HOLDER, {path});
        holder_.waitForStarted(5000);
        // These waits' results are not checked: if no line comes, line_ stays empty, locked() is
        // false and the fixture's assertion shows the empty line.
        holder_.waitForReadyRead(10000);
        line_ = QString::fromLocal8Bit(holder_.readLine()).trimmed();
    }
    ~ForeignLock() {
        // Closes the holder's input and gives it five seconds to end before killing it.
        holder_.closeWriteChannel();
        if (!holder_.waitForFinished(5000))
            holder_.kill();
    }
    bool locked() const { return line_ == "locked"; }
    const QString& line() const { return line_; }

private:
    QProcess holder_;
    QString line_;
};

// General.DB held locked by another program, and a QVN started on it that has said so.
class LockedGeneral : public QVNFirstStart {
protected:
    void SetUp() override {
        QVNFirstStart::SetUp();
        // General.DB is made first as a real table file with a General table, so the holder has an
        // existing database to lock.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dataDir() + ventrix::schema::kGeneralTable).toUtf8().constData(), &db),
                  SQLITE_OK);
        const int rc =
            sqlite3_exec(db, "CREATE TABLE General (DataloggerType TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
        // lock is declared before qvn, so on teardown qvn is destroyed first and the foreign lock
        // is released after it.
        lock = std::make_unique<ForeignLock>(dataDir() + ventrix::schema::kGeneralTable);
        ASSERT_TRUE(lock->locked()) << lock->line().toStdString();
        qvn = start(QProcess::SeparateChannels);
        ASSERT_TRUE(qvn->waitForStarted(5000));
        // Every test of this fixture begins only once QVN has reported the locked table, so each
        // one acts while the start is waiting on it.
        ASSERT_TRUE(waitForStderr(*qvn, err, "General.DB is in use by another program", 20000))
            << err.toStdString();
    }
    std::unique_ptr<ForeignLock> lock;
    std::unique_ptr<QProcess> qvn;
    QString err;
};

TEST_F(LockedGeneral, TheTableIsTriedOnceMoreAndTheStartGoesOn) {
    // After the second failure on General.DB, MeanData.DB appearing shows the start moved on to
    // the other tables.
    EXPECT_TRUE(waitForStderr(*qvn, err, "Could not activate the General.DB database table", 20000))
        << err.toStdString();
    EXPECT_TRUE(waitFor(
        *qvn, [this] { return QFileInfo::exists(dataDir() + ventrix::schema::kMeanDataTable); }, 20000))
        << "the start did not go on";
    endWithSigterm(*qvn);
}

TEST_F(LockedGeneral, TerminationSignalWhileTheStartWaitsEndsIt) {
    // The signal comes while the start is still held up by the locked General.DB; QVN must still
    // end with code 0 and remove its own lock file.
    endWithSigterm(*qvn);
    EXPECT_FALSE(QFileInfo::exists(lockPath())) << "the lock must go with the program";
}

} // namespace
