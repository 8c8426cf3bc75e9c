// Queries over table files: table names resolved to files, joins and their column names, parameters,
// changing statements, result fields, navigation and the errors a caller can meet.

#include "tests/platform/db/QueryTestData.h"

#include "platform/rtl/Errors.h"
#include "tests/support/ScopedTimeZone.h"

using namespace platform::db;
using platform::db::test::QueryData;

namespace {

// Every test runs on QueryData's set-up: a new folder of three table files behind the alias QVN
// and the session session_.
class QueryTest : public QueryData {};

// The left outer join keeps all three MeanData rows: key 1 pairs with two MeasData rows, key 2
// with one and key 3 with none, giving four rows.
TEST_F(QueryTest, JoinOfTwoTableFilesNamesRepeatedColumns) {
    Query q(session_, "QVN");
    q.setSQL(QStringList{"SELECT * FROM MeanData N",
                         "LEFT OUTER JOIN MeasData S ON (N.MeasureKey = S.MeasureKey)",
                         "ORDER BY N.MeasureKey, CylinderNo"});
    q.Open();
    // The second MeasureKey column is named MeasureKey_1, and field lookup ignores case, as the
    // lower-case "measurekey_1" below shows.
    EXPECT_EQ(q.fieldNames(), QStringList({"MeasureKey", "EngineNo", "Approved", "MeanRPM", "MeasureDate",
                                           "Cylinders", "MeasureKey_1", "CylinderNo", "Pmax"}));
    ASSERT_EQ(q.RecordCount(), 4);
    EXPECT_EQ(column(q, "MeasureKey"), QStringList({"1", "1", "2", "3"}));
    EXPECT_EQ(column(q, "measurekey_1"), QStringList({"1", "1", "2", ""}));
    // 140.0 reads back as "140", and on the unmatched key-3 row every MeasData column is null and
    // reads as empty text.
    EXPECT_EQ(column(q, "Pmax"), QStringList({"150.25", "151.5", "140", ""}));
    q.Last();
    EXPECT_TRUE(q.FieldByName("CylinderNo").IsNull());
}

// Each further repeat of a name takes that name's next number: MeasureKey occurs three times
// (plain, _1, _2), CylinderNo and Pmax twice (plain, _1).
TEST_F(QueryTest, ThirdRepeatGetsTheNextNumber) {
    Query q(session_, "QVN");
    q.setSQL("SELECT * FROM MeanData a, MeasData b, MeasData c WHERE a.MeasureKey = b.MeasureKey AND "
             "b.MeasureKey = c.MeasureKey AND b.CylinderNo = 1 AND c.CylinderNo = 2");
    q.Open();
    EXPECT_EQ(q.fieldNames(),
              QStringList({"MeasureKey", "EngineNo", "Approved", "MeanRPM", "MeasureDate", "Cylinders",
                           "MeasureKey_1", "CylinderNo", "Pmax", "MeasureKey_2", "CylinderNo_1", "Pmax_1"}));
    // Only key 1 has both cylinder 1 and cylinder 2, so one row remains, and Pmax_1 is c's Pmax
    // for cylinder 2, 151.5.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("Pmax_1").AsFloat(), 151.5);
}

// Any letter case, double quotes, brackets or backticks, an optional .DB suffix and spaces around
// the dot all name the same file, and each spelling counts MeanData's three rows.
TEST_F(QueryTest, TableNamesResolveWhateverTheirSpelling) {
    const QStringList spellings = {"MeanData",    "meandata",        "MEANDATA.DB",
                                   "MeanData.DB", "\"MeanData.DB\"", "[meandata.db]",
                                   "`MeanData`",  "\"meandata\"",    "MeanData . DB"};
    for (const QString& name : spellings) {
        Query q(session_, "QVN");
        q.setSQL("SELECT COUNT(*) AS N FROM " + name);
        q.Open();
        EXPECT_EQ(q.FieldByName("N").AsInteger(), 3) << name.toStdString();
    }
    Query q(session_, "QVN"); // the file is engines.db, the query says Engines
    q.setSQL("SELECT Name FROM Engines WHERE IDNumber = 2");
    q.Open();
    EXPECT_EQ(column(q, "Name"), QStringList({"ME2"}));
}

// Only the table references resolve to files, including the subquery's lower-case measdata; the
// literal 'MeanData', the quoted and plain qualifiers, the line comment and the block comment stay
// as written.
TEST_F(QueryTest, OnlyTableNamesAreRewritten) {
    Query q(session_, "QVN");
    q.setSQL("SELECT 'MeanData' AS Literal, MeanData.EngineNo, \"MeanData\".Cylinders -- FROM MeasData\n"
             "FROM MeanData /* JOIN MeasData */ WHERE Cylinders <> 'FROM MeasData' AND MeasureKey IN "
             "(SELECT MeasureKey FROM measdata WHERE Pmax > :P) ORDER BY MeasureKey");
    // Parameter names match ignoring case, so "p" sets :P. With 145 only key 1 has a larger Pmax
    // (150.25 and 151.5), so one row is left, with EngineNo 1.
    q.ParamByName("p").setAsFloat(145.0);
    q.Open();
    EXPECT_EQ(column(q, "Literal"), QStringList({"MeanData"}));
    EXPECT_EQ(column(q, "EngineNo"), QStringList({"1"}));
}

TEST_F(QueryTest, ParametersByNameAndPosition) {
    Query q(session_, "QVN");
    q.setSQL("SELECT MeasureKey FROM MeanData WHERE EngineNo = :Engine AND MeasureKey > ? OR MeasureKey = "
             ":ENGINE + 2 "
             "ORDER BY MeasureKey");
    // Parameters are numbered in the order they first appear, and the unnamed ? has an empty name.
    ASSERT_EQ(q.ParamCount(), 2); // :Engine once, whatever its case
    EXPECT_EQ(q.Params(0).name(), "Engine");
    EXPECT_EQ(q.Params(1).name(), "");
    // With Engine 1 and ? set to 1, the first condition matches key 2 (engine 1, key above 1) and
    // the second matches key 1 + 2 = 3, giving 2 and 3.
    q.ParamByName("engine").setAsInteger(1);
    q.Params(1).setAsInteger(1);
    q.Open();
    EXPECT_EQ(column(q, "MeasureKey"), QStringList({"2", "3"}));

    // setParams fills the parameters by position: Engine 2 and ? 0 match key 3 through the first
    // condition, and the second asks for key 4, which does not exist.
    q.setParams({2, 0});
    q.Open();
    EXPECT_EQ(column(q, "MeasureKey"), QStringList({"3"}));
}

// The values are compared as text, never read as SQL: the first string is exactly row 3's
// Cylinders, so only that row matches, and the second matches no stored text, so no rows come back
// instead of all of them.
TEST_F(QueryTest, ParameterValuesNeverBecomeSql) {
    Query q(session_, "QVN");
    q.setSQL("SELECT MeasureKey FROM MeanData WHERE Cylinders = :C");
    q.ParamByName("C").setAsString("x' or '1'='1");
    q.Open();
    EXPECT_EQ(column(q, "MeasureKey"), QStringList({"3"})); // the row that holds exactly that text
    q.ParamByName("C").setAsString("' OR 1=1 --");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(QueryTest, DatesAndBooleansBindInTheirStoredForm) {
    Query q(session_, "QVN");
    q.setSQL("SELECT MeasureKey FROM MeanData WHERE MeasureDate >= :From AND Approved = :A");
    // The QDate compares with the stored date text and false with the stored 0: row 1 is approved
    // and row 3's date is null, so only row 2 (2024-03-02, not approved) passes.
    q.ParamByName("From").setValue(QDate(2024, 3, 1));
    q.ParamByName("A").setAsBoolean(false);
    q.Open();
    EXPECT_EQ(column(q, "MeasureKey"), QStringList({"2"}));
    // A cleared parameter binds NULL and Open still runs, unlike a parameter that was never set,
    // which raises in ErrorsSayWhatFailed.
    q.ParamByName("A").Clear();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0); // NULL compares with nothing
}

TEST_F(QueryTest, ExecSqlChangesTheFilesAndCountsRows) {
    Query q(session_, "QVN");
    q.setSQL("UPDATE MeanData SET Approved = :A WHERE EngineNo = :E");
    q.ParamByName("A").setAsBoolean(true);
    q.ParamByName("E").setAsInteger(1);
    // ExecSQL returns the number of changed rows, and RowsAffected keeps the same number: the
    // update changes both engine-1 rows, the insert one row, and the delete both key-1 rows.
    EXPECT_EQ(q.ExecSQL(), 2);
    EXPECT_EQ(q.RowsAffected(), 2);

    q.setSQL("INSERT INTO \"measdata.db\" (MeasureKey, CylinderNo, Pmax) VALUES (?, ?, ?)");
    q.setParams({2, 2, 141.0});
    EXPECT_EQ(q.ExecSQL(), 1);

    q.setSQL("DELETE FROM MeasData WHERE MeasureKey = ?");
    q.setParams({1});
    EXPECT_EQ(q.ExecSQL(), 2);

    // Another connection on the files sees the committed changes.
    Connection mean = Connection::open(QDir(folder_).filePath("MeanData.DB"));
    Statement st = mean.prepare("SELECT COUNT(*) FROM MeanData WHERE Approved = 1");
    ASSERT_TRUE(st.next());
    // True is stored as 1, and rows 1 and 2 now hold it; row 3 stays null.
    EXPECT_EQ(st.int64(0), 2);
    Connection meas = Connection::open(QDir(folder_).filePath("MeasData.DB"));
    Statement rows = meas.prepare("SELECT group_concat(MeasureKey || '/' || CylinderNo) FROM MeasData");
    ASSERT_TRUE(rows.next());
    // After key 1 is deleted, what remains is the original 2/1 and the inserted 2/2.
    EXPECT_EQ(rows.text(0), "2/1,2/2");
}

TEST_F(QueryTest, AlterTableAddsAColumnToTheFile) {
    Query q(session_, "QVN");
    // The two list items make up one statement. The added column exists in all three rows but
    // holds no value, so counting it gives 0 while COUNT(*) gives 3.
    q.setSQL(QStringList{"ALTER TABLE \"MeanData.DB\"", "ADD IncludeAnalyze INTEGER"});
    q.ExecSQL();
    q.setSQL("SELECT COUNT(IncludeAnalyze) AS N, COUNT(*) AS Total FROM MeanData");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("Total").AsInteger(), 3);
}

TEST_F(QueryTest, FieldsReadAsTheirKinds) {
    Query q(session_, "QVN");
    q.setSQL("SELECT *, MeanRPM * 2 AS Twice FROM MeanData ORDER BY MeasureKey");
    q.Open();
    // Approved is an INTEGER column yet reads as Logical, the kind the fixture declares for it,
    // and the computed product reads as Number.
    EXPECT_EQ(q.FieldByName("Approved").kind(), FieldKind::Logical);
    EXPECT_EQ(q.FieldByName("MeanRPM").kind(), FieldKind::Number);
    EXPECT_EQ(q.FieldByName("Twice").kind(), FieldKind::Number);
    // Logical values read as True and False, whole numbers drop their fraction (97.5 * 2 gives
    // "195"), and nulls read as empty text.
    EXPECT_EQ(column(q, "Approved"), QStringList({"True", "False", ""}));
    EXPECT_EQ(column(q, "MeanRPM"), QStringList({"97.5", "2.5", ""}));
    EXPECT_EQ(column(q, "Twice"), QStringList({"195", "5", ""}));

    q.First();
    EXPECT_TRUE(q.FieldByName("Approved").AsBoolean());
    EXPECT_EQ(q.FieldByName("MeanRPM").AsInteger(), 98); // rounded
    EXPECT_EQ(q.FieldByName("MeasureDate").AsDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(q.FieldByName("Cylinders").AsString(), "1..6");
    // "1..6" is neither an integer nor a date, so both conversions raise EConvertError instead of
    // giving zero or an invalid value.
    EXPECT_THROW(q.FieldByName("Cylinders").AsInteger(), platform::EConvertError);
    EXPECT_THROW(q.FieldByName("Cylinders").AsDateTime(), platform::EConvertError);
    q.Next();
    EXPECT_EQ(q.FieldByName("MeanRPM").AsInteger(), 2); // halves round to even
    EXPECT_FALSE(q.FieldByName("Approved").AsBoolean());
    q.Next();
    // Row 3 holds only MeasureKey, EngineNo and Cylinders, so every other field, including the
    // computed Twice, is null.
    for (const QString& name : q.fieldNames()) {
        const QueryField f = q.FieldByName(name);
        EXPECT_EQ(f.IsNull(), name != "MeasureKey" && name != "EngineNo" && name != "Cylinders")
            << name.toStdString();
    }
    // Null fields read as defaults instead of raising: 0.0, false and an invalid QDateTime.
    EXPECT_EQ(q.FieldByName("MeanRPM").AsFloat(), 0.0);
    EXPECT_FALSE(q.FieldByName("Approved").AsBoolean());
    EXPECT_FALSE(q.FieldByName("MeasureDate").AsDateTime().isValid());
}

// The stored forms and the looser ones a value computed in SQL may have: each read as the date and time it
// writes; a date that does not exist, or text of no date, raises.
TEST_F(QueryTest, DatesAndTimesOfEveryStoredForm) {
    struct Case {
        const char* text;
        QDateTime expected; // invalid: raises
    };
    // Texts with a time but no date read with this date.
    const QDate zero(1899, 12, 30);
    // Accepted: a date, a date with a time, with milliseconds, a time alone with or without
    // milliseconds, and blanks around the text. Refused: a day or hour that does not exist,
    // 24:00:00, the T separator, a time without seconds and plain words.
    const Case cases[] = {
        {"2024-03-01", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"2024-03-01 13:05:09", QDateTime(QDate(2024, 3, 1), QTime(13, 5, 9))},
        {"2024-03-01 13:05:09.250", QDateTime(QDate(2024, 3, 1), QTime(13, 5, 9, 250))},
        {"13:05:09.250", QDateTime(zero, QTime(13, 5, 9, 250))},
        {"13:05:09", QDateTime(zero, QTime(13, 5, 9))},
        {" 2024-03-01 ", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"0001-01-01", QDateTime(QDate(1, 1, 1), QTime(0, 0))},
        {"2024-02-30", QDateTime()},
        {"2024-03-01 25:00:00", QDateTime()},
        {"24:00:00", QDateTime()},
        {"2024-03-01T13:05:09", QDateTime()},
        {"13:05", QDateTime()},
        {"yesterday", QDateTime()},
    };
    Query q(session_, "QVN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text goes in through a bound parameter, so the field holds exactly the case's text.
        q.setSQL("SELECT ? AS Stamp");
        q.setParams({QString::fromLatin1(c.text)});
        q.Open();
        const QueryField stamp = q.FieldByName("Stamp");
        if (c.expected.isValid()) {
            EXPECT_EQ(stamp.AsDateTime(), c.expected);
            EXPECT_EQ(stamp.AsDate(), c.expected.date());
            EXPECT_EQ(stamp.AsTime(), c.expected.time());
        } else {
            EXPECT_THROW(stamp.AsDateTime(), platform::EConvertError);
            EXPECT_THROW(stamp.AsDate(), platform::EConvertError);
            EXPECT_THROW(stamp.AsTime(), platform::EConvertError);
        }
    }
    // A null reads as an invalid date and time instead of raising.
    q.setSQL("SELECT NULL AS Stamp");
    q.Open();
    EXPECT_FALSE(q.FieldByName("Stamp").AsDate().isValid());
    EXPECT_FALSE(q.FieldByName("Stamp").AsTime().isValid());
}

// A stored date and time is what the clock on the wall showed, wherever the program runs: an hour the
// local clocks skip when daylight saving starts (at 02:00, or at midnight) reads as stored, never as a
// failure or another hour.
TEST_F(QueryTest, DatesAndTimesReadAsStoredInEveryTimeZone) {
    struct Case {
        const char* zone;
        const char* text;
        QDate date;
        QTime time;
    };
    const Case cases[] = {
        {ventrix::test::kCentralEurope, "2026-03-29 02:30:00.000", QDate(2026, 3, 29), QTime(2, 30)},
        {ventrix::test::kCentralEurope, "2026-10-25 02:30:00.000", QDate(2026, 10, 25), QTime(2, 30)},
        {ventrix::test::kMidnightSpring, "2018-11-04", QDate(2018, 11, 4), QTime(0, 0)},
        {ventrix::test::kMidnightSpring, "2018-11-04 00:20:00.000", QDate(2018, 11, 4), QTime(0, 20)},
    };
    Query q(session_, "QVN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The zone applies only for this pass of the loop. Date, time and the combined value must
        // each equal the stored text, with no shift of the hour and no invalid result.
        const ventrix::test::ScopedTimeZone zone(c.zone);
        q.setSQL("SELECT ? AS Stamp");
        q.setParams({QString::fromLatin1(c.text)});
        q.Open();
        const QueryField stamp = q.FieldByName("Stamp");
        EXPECT_EQ(stamp.AsDate(), c.date);
        EXPECT_EQ(stamp.AsTime(), c.time);
        const QDateTime read = stamp.AsDateTime();
        EXPECT_TRUE(read.isValid());
        EXPECT_EQ(read.date(), c.date);
        EXPECT_EQ(read.time(), c.time);
    }
}

// A result of many rows (more cells than one block holds) reads every cell where it stands; a text that
// repeats the one above it reads the same, and one that differs reads its own.
TEST_F(QueryTest, EveryCellOfALargeResultReadsWhereItStands) {
    Query q(session_, "QVN");
    // 5000 rows of four columns: i, its half, a text that changes every seventh row and repeats in
    // between, and a column that is null on every third row.
    q.setSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
             "SELECT i, i * 0.5 AS Half, 'day ' || (i / 7) AS Day, CASE WHEN i % 3 = 0 THEN NULL ELSE i END "
             "AS Gap FROM n ORDER BY i");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 5000);
    int row = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++row;
        ASSERT_EQ(q.Fields(0).AsInteger(), row);
        // Halves of integers are exact in binary, so exact equality holds.
        ASSERT_EQ(q.Fields(1).AsFloat(), row * 0.5);
        ASSERT_EQ(q.Fields(2).AsString(), QStringLiteral("day %1").arg(row / 7));
        ASSERT_EQ(q.Fields(3).IsNull(), row % 3 == 0) << row;
        if (row % 3 != 0) {
            ASSERT_EQ(q.Fields(3).AsInteger(), row);
        }
    }
    EXPECT_EQ(row, 5000);
    q.Last();
    // Integer division makes the last row's text "day 714": 5000 / 7 is 714, since 7 * 714 = 4998.
    EXPECT_EQ(q.FieldByName("Day").AsString(), "day 714");
}

TEST_F(QueryTest, NavigationLikeADataSet) {
    Query q(session_, "QVN");
    q.setSQL("SELECT MeasureKey FROM MeanData ORDER BY MeasureKey");
    q.Open();
    // After Open the first row is current and Bof is set.
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecNo(), 1);
    q.Next();
    q.Next();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("MeasureKey").AsInteger(), 3);
    // A Next past the last row sets Eof but leaves the third row current; Prior clears Eof and
    // moves back; Prior on the first row sets Bof and stays there.
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecNo(), 3); // stays on the last row
    q.Prior();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecNo(), 2);
    q.First();
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 1);
    // Last moves to the third row and sets Eof as well.
    q.Last();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);

    // On an empty result both Bof and Eof are set, RecNo is 0, and a known field reads as null
    // instead of raising.
    q.setSQL("SELECT * FROM MeanData WHERE MeasureKey > 99");
    q.Open();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_TRUE(q.FieldByName("MeasureKey").IsNull());
}

TEST_F(QueryTest, DatabaseIsAnAliasOrAFolderAndFollowsTheAlias) {
    // A folder path works wherever an alias does.
    Query byFolder(session_, folder_);
    byFolder.setSQL("SELECT COUNT(*) AS N FROM MeasData");
    byFolder.Open();
    EXPECT_EQ(byFolder.FieldByName("N").AsInteger(), 3);

    const QString other = dir_.filePath("other vessel");
    ASSERT_TRUE(QDir().mkpath(other));
    Connection c =
        Connection::open(QDir(other).filePath("MeasData.DB"), Connection::OpenMode::CreateIfMissing);
    c.execScript("CREATE TABLE MeasData (MeasureKey INTEGER); INSERT INTO MeasData VALUES (7);");
    // A different session moves QVN to the new folder, and a query of session_ opened afterwards
    // reads its single row 7, so an alias path set in one session applies to the others.
    Session plugin("ShaftSession");
    plugin.setAliasPath("QVN", other);
    Query q(session_, "QVN");
    q.setSQL("SELECT MeasureKey FROM MeasData");
    q.Open();
    EXPECT_EQ(column(q, "MeasureKey"), QStringList({"7"}));
}

TEST_F(QueryTest, ClosingTheSessionClosesItsQueries) {
    Query q(session_, "QVN");
    q.setSQL("SELECT * FROM MeanData");
    q.Open();
    EXPECT_TRUE(q.Active());
    // clientCount counts the session's open queries; close makes them inactive, an inactive query
    // reports zero rows, and Open runs it again.
    EXPECT_EQ(session_.clientCount(), 1);
    session_.close();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(session_.clientCount(), 0);
    q.Open(); // the query can run again
    EXPECT_EQ(q.RecordCount(), 3);
}

// One Open that must fail: the alias or folder, the SQL, and text the error message must contain.
struct ErrorCase {
    QString database;
    QString sql;
    QString expected; // part of the message
};

TEST_F(QueryTest, ErrorsSayWhatFailed) {
    // Open raises EQueryError for a missing table or column, bad syntax, two statements, a
    // statement that returns no rows, a parameter never given a value, blank SQL, CREATE or DROP
    // (even after a leading comment) and a folder that does not exist. The query stays inactive
    // every time.
    const QList<ErrorCase> cases = {
        {"QVN", "SELECT * FROM Nowhere", "Table \"Nowhere\" not found"},
        {"QVN", "SELECT * FROM MeanData JOIN Missing.DB ON 1", "Missing"},
        {"QVN", "SELECT Nope FROM MeanData", "no such column: Nope"},
        {"QVN", "SELEC * FROM MeanData", "Invalid query"},
        {"QVN", "SELECT * FROM MeanData; DELETE FROM MeanData", "one SQL statement"},
        {"QVN", "UPDATE MeanData SET EngineNo = 5", "returns no rows"},
        {"QVN", "SELECT * FROM MeanData WHERE MeasureKey = :Key", "No value for the parameter \"Key\""},
        {"QVN", "SELECT * FROM MeanData WHERE MeasureKey = ?", "No value for the parameter number 1"},
        {"QVN", "   ", "has no SQL"},
        {"QVN", "CREATE TABLE Extra (a INTEGER)", "CREATE statements do not run as queries"},
        {"QVN", "-- old\n drop table MeanData", "DROP statements do not run as queries"},
        {dir_.filePath("gone"), "SELECT 1", "does not exist"},
    };
    for (const ErrorCase& c : cases) {
        Query q(session_, c.database);
        q.setSQL(c.sql);
        try {
            q.Open();
            ADD_FAILURE() << "no error for " << c.sql.toStdString();
        } catch (const EQueryError& e) {
            EXPECT_TRUE(e.message().contains(c.expected))
                << c.sql.toStdString() << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(q.Active());
    }
    // Open refused the UPDATE before running it.
    Query check(session_, "QVN");
    // 5 is the value the rejected UPDATE would have written to all three rows.
    check.setSQL("SELECT COUNT(*) AS N FROM MeanData WHERE EngineNo = 5");
    check.Open();
    EXPECT_EQ(check.FieldByName("N").AsInteger(), 0);
}

TEST_F(QueryTest, MissingTableMessageNamesTheFolder) {
    Query q(session_, "QVN");
    q.setSQL("SELECT * FROM Nowhere");
    try {
        q.Open();
        FAIL() << "no error";
    } catch (const EQueryError& e) {
        EXPECT_TRUE(e.message().contains(folder_)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Nowhere.DB")) << e.message().toStdString();
    }
}

TEST_F(QueryTest, UsageErrors) {
    Query q(session_, "QVN");
    // setSQL itself raises for a numbered ? and an unterminated string, before any Open.
    EXPECT_THROW(q.setSQL("SELECT * FROM MeanData WHERE MeasureKey = ?1"), EQueryError);
    EXPECT_THROW(q.setSQL("SELECT 'unterminated FROM MeanData"), EQueryError);
    q.setSQL("SELECT * FROM MeanData WHERE MeasureKey = :Key");
    // An unknown parameter name and an index past the single parameter raise, and so does
    // FieldByName while the query is closed.
    EXPECT_THROW(q.ParamByName("Other"), EQueryError);
    EXPECT_THROW(q.Params(1), EQueryError);
    EXPECT_THROW(q.FieldByName("MeasureKey"), EQueryError); // not open
    q.ParamByName("Key").setAsInteger(1);
    q.Open();
    try {
        q.FieldByName("Nope");
        FAIL() << "no error";
    } catch (const EQueryError& e) {
        // The message quotes the unknown name and lists the result's fields in order.
        EXPECT_TRUE(e.message().contains("\"Nope\"")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("MeasureKey, EngineNo")) << e.message().toStdString();
    }
    // FindField reports an unknown name with an empty optional instead of raising.
    EXPECT_FALSE(q.FindField("Nope").has_value());
    EXPECT_THROW(q.Fields(99), EQueryError);

    // An unknown alias passes construction and setSQL and fails only at Open, with ESessionError
    // rather than EQueryError.
    Query unknown(session_, "NoSuchAlias");
    unknown.setSQL("SELECT 1");
    EXPECT_THROW(unknown.Open(), ESessionError);
}

} // namespace
