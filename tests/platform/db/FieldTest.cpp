/*
 * Field behaviour of a Table is checked on the engines table extended with Time, Timestamp and
 * Short fields. This covers lookup by name, the As accessors and the range checks on integers and
 * dates. It also covers wall-time storage, display and edit text handlers, OnChange, lookup fields
 * and field identity across a change of structure. Each FieldTest starts with an open insert whose
 * IDNumber is 1. Values are usually checked again through a second Table opened on the same file,
 * so they are read from storage rather than from the buffer.
 */
#include "TableFixture.h"

#include "tests/support/ScopedTimeZone.h"

namespace platform::db::test {

class FieldTest : public TableTest {
protected:
    // The fixture leaves the table in Insert with IDNumber set, so tests can set fields straight
    // away and must Post to store them.
    void SetUp() override {
        TableTest::SetUp();
        TableDef def = enginesDef();
        def.fields.append(field("Measured", FieldKind::Time));
        def.fields.append(field("Stamp", FieldKind::Timestamp));
        def.fields.append(field("Cylinders", FieldKind::Short));
        create(def);
        t = open("Engines.DB");
        t->Append();
        t->FieldByName("IDNumber").setAsInteger(1);
    }
    Field& f(const char* name) { return t->FieldByName(name); }
    std::unique_ptr<Table> t;
};

TEST_F(FieldTest, ByNameIgnoresCaseAndAbsentFieldsAreClearErrors) {
    // Both spellings return the same Field object, not two equal ones.
    EXPECT_EQ(&t->FieldByName("idnumber"), &t->FieldByName("IDNUMBER"));
    EXPECT_EQ(t->FindField("nope"), nullptr);
    try {
        t->FieldByName("Nope");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Nope") && e.message().contains("Engines.DB"))
            << e.message().toStdString();
    }
    EXPECT_EQ(t->Fields(1).FieldName(), "Name");
    // FindField returns null for an unknown name, while FieldByName and Fields raise
    // EDatabaseError with a message naming the field and the table.
    EXPECT_THROW(t->Fields(99), EDatabaseError);
}

TEST_F(FieldTest, AsAccessorsPerKind) {
    f("Power").setAsFloat(1234.5);
    f("Active").setAsBoolean(true);
    f("Built").setAsDateTime(QDateTime(QDate(2023, 7, 4), QTime(13, 0)));
    f("Measured").setAsString("08:30:15");
    f("Stamp").setValue(QDateTime(QDate(2023, 7, 4), QTime(8, 30, 15, 250)));
    f("Cylinders").setAsString("6");
    f("Name").setValue(42);
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(f("Power").AsString(), "1234.5");
    EXPECT_EQ(f("Power").AsInteger(), 1235) << "rounded";
    EXPECT_EQ(f("Active").AsString(), "True");
    EXPECT_EQ(f("Active").AsInteger(), 1);
    // The 13:00 is dropped because Built is a date field.
    EXPECT_EQ(f("Built").AsDateTime(), QDateTime(QDate(2023, 7, 4), QTime(0, 0))) << "a date keeps no time";
    // Day first, then month: 4 July 2023 reads 04/07/2023.
    EXPECT_EQ(f("Built").AsString(), "04/07/2023");
    EXPECT_EQ(f("Measured").Value().toTime(), QTime(8, 30, 15));
    // A time-only field reads with the date 1899-12-30, the day the float scale counts from.
    EXPECT_EQ(f("Measured").AsDateTime().date(), QDate(1899, 12, 30));
    EXPECT_EQ(f("Stamp").AsDateTime().time().msec(), 250);
    EXPECT_EQ(f("Cylinders").AsInteger(), 6);
    EXPECT_EQ(f("Name").AsString(), "42");
    EXPECT_EQ(f("Name").AsInteger(), 42);
    // 45111 is the number of days from 1899-12-30 to 2023-07-04.
    EXPECT_DOUBLE_EQ(f("Built").AsFloat(), 45111.0);
}

TEST_F(FieldTest, OutOfRangeIntegersAreRefused) {
    // 40000 is beyond a Short's 32767, 3e9 is beyond a 32-bit integer, and "maybe" is neither True
    // nor False.
    EXPECT_THROW(f("Cylinders").setAsInteger(40000), EFieldError);
    EXPECT_THROW(f("IDNumber").setAsFloat(3e9), EFieldError);
    EXPECT_THROW(f("Active").setAsString("maybe"), EFieldError);
}

TEST_F(FieldTest, TextAndNumbersMeetTheSameIntegerChecks) {
    struct Case {
        const char* field;
        QVariant input;
        std::optional<int> stored; // nullopt: refused
    };
    const QList<Case> cases = {
        {"Cylinders", QString("70000"), std::nullopt},
        {"Cylinders", QString("-32769"), std::nullopt},
        {"Cylinders", 70000, std::nullopt},
        {"Cylinders", QString("32767"), 32767},
        {"Cylinders", QString("-32768"), -32768},
        {"Cylinders", QString("2.5"), std::nullopt},
        {"Cylinders", QString("6.0"), 6},
        {"IDNumber", QString("4294967297"), std::nullopt},
        {"IDNumber", QString("2147483648"), std::nullopt},
        {"IDNumber", qlonglong(4294967297LL), std::nullopt},
        {"IDNumber", QString("99999999999999999999"), std::nullopt},
        {"IDNumber", QString("-2147483648"), -2147483647 - 1},
        {"IDNumber", QString("2.5"), std::nullopt},
        {"IDNumber", QString("seven"), std::nullopt},
        // Numbers round halves to even, as Round does.
        {"Cylinders", 2.5, 2},
        {"Cylinders", 3.5, 4},
        {"Cylinders", -2.5, -2},
        {"IDNumber", 2.4999, 2},
        {"Cylinders", 32767.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2").arg(c.field, c.input.toString()).toStdString());
        // The field is reset to 1 before each case, so a refused value can be shown to leave 1 in
        // place.
        f(c.field).setAsInteger(1);
        // The EFieldError must quote both the field name and the input as given.
        if (!c.stored) {
            try {
                f(c.field).setValue(c.input);
                ADD_FAILURE() << "accepted";
            } catch (const EFieldError& e) {
                EXPECT_TRUE(e.message().contains(c.field) && e.message().contains(c.input.toString()))
                    << e.message().toStdString();
            }
            EXPECT_EQ(f(c.field).AsInteger(), 1) << "a refused value leaves the field as it was";
            continue;
        }
        f(c.field).setValue(c.input);
        EXPECT_EQ(f(c.field).AsInteger(), *c.stored);
    }
    f("IDNumber").setAsString("2147483647");
    // 4.5 rounds half to even and becomes 4, which the reopened table confirms below.
    f("Cylinders").setAsFloat(4.5);
    ASSERT_TRUE(t->Post());
    // A second Table on the same file reads the posted row, not the insert buffer.
    auto other = open("Engines.DB");
    EXPECT_EQ(other->FieldByName("IDNumber").AsInteger(), 2147483647);
    EXPECT_EQ(other->FieldByName("Cylinders").AsInteger(), 4);
}

// A whole number reaches the field as it is: one beyond the field's range is refused, never cut to the
// width of the caller's type on the way (4294967301 is not 5), and a number field takes any size.
TEST_F(FieldTest, WideWholeNumbersAreRefusedOrStoredNeverNarrowed) {
    struct Case {
        const char* field;
        qint64 input;
        std::optional<double> stored; // nullopt: refused
    };
    // 65542 is refused as a Short rather than wrapping to 6, and 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so it becomes 2^53.
    const Case cases[] = {
        {"IDNumber", 4294967301LL, std::nullopt},  // would wrap to 5
        {"IDNumber", -4294967296LL, std::nullopt}, // would wrap to 0
        {"IDNumber", 2147483648LL, std::nullopt},  // would wrap to -2147483648
        {"Cylinders", 65542, std::nullopt},        // 65536 + 6
        {"IDNumber", 2147483647LL, 2147483647.0},
        {"Power", 3000000000LL, 3e9},
        {"Power", 9007199254740993LL, 9007199254740992.0}, // a double's nearest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2").arg(c.field).arg(c.input).toStdString());
        // The same reset to 1 as above.
        f(c.field).setAsInteger(1);
        if (!c.stored) {
            try {
                f(c.field).setAsInteger(c.input);
                ADD_FAILURE() << "accepted as " << f(c.field).AsString().toStdString();
            } catch (const EFieldError& e) {
                EXPECT_TRUE(e.message().contains(c.field) && e.message().contains(QString::number(c.input)) &&
                            e.message().contains("range"))
                    << e.message().toStdString();
            }
            EXPECT_EQ(f(c.field).AsInteger(), 1) << "a refused value leaves the field as it was";
            continue;
        }
        f(c.field).setAsInteger(c.input);
        // The comparison is exact, so a Number field must keep the whole value rather than an
        // int-sized part.
        EXPECT_EQ(f(c.field).AsFloat(), *c.stored);
    }
    // Read back as an int, a number field beyond the int's range says so instead of wrapping.
    f("Power").setAsFloat(3e9);
    // A Number holding 3e9 raises when read as an int, while -2147483648, the smallest int, is
    // still read.
    EXPECT_THROW(f("Power").AsInteger(), EFieldError);
    f("Power").setAsFloat(-2147483648.0);
    EXPECT_EQ(f("Power").AsInteger(), -2147483647 - 1);
}

// A REAL another program stored beyond an int's range, infinities included, is read as a whole number
// with an error that names the field and its table, and says what the file holds.
TEST_F(FieldTest, AStoredNumberBeyondAnIntSaysWhichFieldHoldsIt) {
    // The row is posted first so the UPDATE below has a row to change.
    ASSERT_TRUE(t->Post());
    const struct {
        const char* stored; // SQL literal; 9e999 is SQLite's infinity
        const char* shown;
    } cases[] = {{"9e999", "infinite"}, {"-9e999", "minus infinite"}, {"3e9", "3000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The file is written through a plain Connection, bypassing Table, to store values Table
        // itself would refuse.
        Connection file = Connection::open(resolveTablePath(folder(), "Engines.DB"));
        file.execute(QStringLiteral("UPDATE \"Engines\" SET \"Power\" = %1").arg(QLatin1String(c.stored)));
        // Refresh rereads the row so the Power field sees the value written from outside.
        t->Refresh();
        try {
            f("Power").AsInteger();
            ADD_FAILURE() << "read as an integer";
        } catch (const EFieldError& e) {
            EXPECT_TRUE(e.message().contains("\"Power\"") && e.message().contains("Engines.DB") &&
                        e.message().contains(QLatin1String(c.shown)))
                << e.message().toStdString();
        }
    }
}

TEST_F(FieldTest, DatesOutsideTheYearsTheyCanBeStoredInAreRefused) {
    struct Case {
        const char* name;
        const char* field;
        QVariant input;
    };
    // Years above 9999 and below 1 are refused for both Date and Timestamp fields, with a message
    // naming the field and the limit 9999.
    const QList<Case> cases = {
        {"date in 10000", "Built", QDate(10000, 1, 1)},
        {"date and time in 12345", "Built", QDateTime(QDate(12345, 6, 7), QTime(1, 2))},
        {"date before year 1", "Built", QDate(-1, 12, 31)},
        {"timestamp in 10000", "Stamp", QDateTime(QDate(10000, 1, 1), QTime(0, 0))},
        {"timestamp before year 1", "Stamp", QDate(-44, 3, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            f(c.field).setValue(c.input);
            ADD_FAILURE() << "accepted";
        } catch (const EFieldError& e) {
            EXPECT_TRUE(e.message().contains(c.field) && e.message().contains("9999"))
                << e.message().toStdString();
        }
        // The field was never set in this insert, so a refused value leaves it blank.
        EXPECT_TRUE(f(c.field).IsNull());
    }
    // The boundary values themselves, 9999-12-31 and 0001-01-01, are accepted and survive a
    // reopen.
    f("Built").setValue(QDate(9999, 12, 31));
    f("Stamp").setValue(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
    ASSERT_TRUE(t->Post());
    auto other = open("Engines.DB");
    EXPECT_EQ(other->FieldByName("Built").Value().toDate(), QDate(9999, 12, 31));
    EXPECT_EQ(other->FieldByName("Stamp").AsDateTime().date(), QDate(1, 1, 1));
}

// Dates, times and timestamps are stored and read as the clock on the wall shows them: an hour the local
// clocks skip when daylight saving starts (at 02:00, or at midnight) is neither refused nor lost.
TEST_F(FieldTest, DatesAndTimesAreWallTimesInEveryTimeZone) {
    struct Case {
        const char* zone;
        QDate date;
        QTime time;
    };
    const Case cases[] = {{ventrix::test::kCentralEurope, QDate(2026, 3, 29), QTime(2, 30, 0, 125)},
                          {ventrix::test::kMidnightSpring, QDate(2018, 11, 4), QTime(0, 0)},
                          {ventrix::test::kMidnightSpring, QDate(2018, 11, 4), QTime(0, 45)}};
    int key = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        // The zone is set for one iteration only, so both the write and the read of a case happen
        // under it.
        const ventrix::test::ScopedTimeZone zone(c.zone);
        // The first case fills the fixture's insert with key 1, and later cases append rows 2 and
        // 3.
        if (key > 1) {
            t->Append();
            t->FieldByName("IDNumber").setAsInteger(key);
        }
        f("Stamp").setValue(QDateTime(c.date, c.time));
        f("Built").setValue(c.date);
        ASSERT_TRUE(t->Post());
        auto other = open("Engines.DB");
        ASSERT_TRUE(other->FindKey({key}));
        const QDateTime stamp = other->FieldByName("Stamp").AsDateTime();
        EXPECT_TRUE(stamp.isValid());
        EXPECT_EQ(stamp.date(), c.date);
        EXPECT_EQ(stamp.time(), c.time);
        const QDateTime built = other->FieldByName("Built").AsDateTime();
        EXPECT_TRUE(built.isValid());
        EXPECT_EQ(built.date(), c.date);
        // A date field reads back at midnight even in a zone whose clocks skip midnight on that
        // day.
        EXPECT_EQ(built.time(), QTime(0, 0));
        ++key;
    }
}

TEST_F(FieldTest, DisplayTextUsesHandlerThenFormat) {
    f("Power").setAsFloat(1234.5678);
    f("Built").setValue(QDate(2023, 7, 4));
    ASSERT_TRUE(t->Post());
    // With no format and no handler, the full stored value is shown.
    EXPECT_EQ(f("Power").DisplayText(), "1234.5678");
    f("Power").setDisplayFormat("0.00");
    // The format "0.00" rounds 1234.5678 to two decimals, 1234.57.
    EXPECT_EQ(f("Power").DisplayText(), "1234.57");
    f("Built").setDisplayFormat("dd mmm yyyy");
    EXPECT_EQ(f("Built").DisplayText(), "04 Jul 2023");
    // One handler serves both texts; display is true for DisplayText and false for Text.
    f("Power").setOnGetText([](Field& fld, QString& text, bool display) {
        text = (display ? "shown " : "edit ") + QString::number(fld.AsFloat() / 1000, 'f', 1);
    });
    EXPECT_EQ(f("Power").DisplayText(), "shown 1.2");
    EXPECT_EQ(f("Power").Text(), "edit 1.2");
    f("Power").setOnGetText(nullptr);
    // Once the handler is removed, the display format set earlier applies again.
    EXPECT_EQ(f("Power").DisplayText(), "1234.57");
    // Edit is needed because the Post above left the table in Browse.
    t->Edit();
    f("Power").Clear();
    EXPECT_EQ(f("Power").DisplayText(), "") << "a blank shows nothing, whatever the format";
}

TEST_F(FieldTest, SetTextGoesThroughOnSetText) {
    f("Power").setOnSetText([](Field& fld, const QString& text) { fld.setAsFloat(text.toDouble() * 1000); });
    f("Power").setText("2.5");
    EXPECT_EQ(f("Power").AsFloat(), 2500.0);
    f("Power").setOnSetText(nullptr);
    // With the handler removed, empty text makes a number field blank, while an alpha field stores
    // empty text.
    f("Power").setText("");
    EXPECT_TRUE(f("Power").IsNull()) << "empty text blanks a number";
    f("Name").setText("");
    EXPECT_FALSE(f("Name").IsNull()) << "empty text is text for an alpha field";
}

TEST_F(FieldTest, OnChangeFollowsEverySet) {
    QStringList changes;
    f("Name").setOnChange([&](Field& fld) { changes.append(fld.AsString()); });
    f("Name").setAsString("a");
    f("Name").setText("b");
    f("Name").Clear();
    EXPECT_EQ(changes, QStringList({"a", "b", ""}));
    // Power is a number, so "x" is refused and OnChange does not fire.
    EXPECT_THROW(f("Power").setAsString("x"), EFieldError);
    EXPECT_EQ(changes.size(), 3) << "a refused value is no change";
}

TEST_F(FieldTest, LookupFieldReadsFromItsTable) {
    TableDef units;
    units.name = "UnitsConfig.DB";
    units.fields = {field("UnitName", FieldKind::Alpha, 10), field("Factor", FieldKind::Number)};
    units.primaryKey = {"UnitName"};
    create(units);
    auto u = open("UnitsConfig.DB");
    u->Append();
    u->FieldByName("UnitName").setAsString("bar");
    u->FieldByName("Factor").setAsFloat(1e5);
    ASSERT_TRUE(u->Post());

    TableDef def = enginesDef();
    FieldDef factor = field("UnitFactor", FieldKind::Number);
    // The value of this table's Name field is looked up in UnitName of UnitsConfig.DB, and Factor
    // from the matching row is returned.
    factor.lookup = LookupDef{"Name", "UnitsConfig.DB", "UnitName", "Factor"};
    def.fields.append(factor);
    // The fixture's pending insert is cancelled and the table closed before Engines.DB is reopened
    // with the lookup field added.
    t->Cancel();
    t->Close();
    auto d = open("Engines.DB", def);
    d->Append();
    d->FieldByName("IDNumber").setAsInteger(5);
    d->FieldByName("Name").setAsString("bar");
    EXPECT_EQ(d->FieldByName("UnitFactor").AsFloat(), 1e5);
    d->FieldByName("Name").setAsString("psi");
    // With no row matching "psi", the lookup field reads as blank.
    EXPECT_TRUE(d->FieldByName("UnitFactor").IsNull());
    // A lookup field can only be read; setting it raises EFieldError.
    EXPECT_THROW(d->FieldByName("UnitFactor").setAsFloat(1), EFieldError);
}

using FieldIdentityTest = TableTest;

TEST_F(FieldIdentityTest, FieldsOfTheFileSurviveAChangeOfOrderAndOfStructure) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    Field* name = &t->FieldByName("Name");
    name->setDisplayFormat("x");
    name->setOnGetText([](Field&, QString& text, bool) { text = "kept"; });
    t->setIndexFieldNames("Power");
    t->setIndexName("ByName");
    {
        // The column is added through a separate connection, so the open Table must learn of it
        // through RefreshFieldDefs.
        Connection c = Connection::open(t->filePath());
        c.execScript("ALTER TABLE Engines ADD Extra REAL");
    }
    t->RefreshFieldDefs();
    // The same Field object survives the refresh, with its format and its OnGetText handler, and
    // the new column is added after the six existing fields.
    EXPECT_EQ(&t->FieldByName("Name"), name);
    EXPECT_EQ(name->DisplayText(), "kept");
    EXPECT_EQ(t->FieldCount(), 7);
    EXPECT_EQ(t->Fields(6).FieldName(), "Extra");
}

} // namespace platform::db::test
