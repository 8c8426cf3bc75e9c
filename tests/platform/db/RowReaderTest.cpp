/*
 * Tests the row:: readers, which read a named field of a Table cursor's current row as text,
 * integer, number, flag or QVariant. The optional readers return nullopt for a blank field, and
 * the blankIfAbsent readers read a field the cursor lacks as blank instead of raising. Each test
 * starts from a fresh Engines.DB with two extra fields, adds rows through addRow and moves the
 * cursor with FindKey before reading. Errors go through expectEachRaises, which runs a named list
 * of reads and demands one exception type whose message holds given texts.
 */
#include "platform/db/RowReader.h"
#include "TableFixture.h"

namespace platform::db::test {

// Engines.DB with one row per case; Cylinders and Remark give the readers a short and a text of digits.
class RowReaderTest : public TableTest {
protected:
    // The base SetUp runs first because create and open work in its folder. def is copied into
    // declared and the cursor is opened with it, so the cursor carries a declared field list; the
    // last test relies on this to read fields after Close.
    void SetUp() override {
        TableTest::SetUp();
        TableDef def = enginesDef();
        def.fields.append(field("Cylinders", FieldKind::Short));
        def.fields.append(field("Remark", FieldKind::Alpha, 10));
        create(def);
        declared = def;
        t = open("Engines.DB", declared);
    }
    // A row whose IDNumber is id and whose other fields are as given; the rest stay blank.
    void addRow(int id, std::initializer_list<std::pair<const char*, QVariant>> values) {
        // Append starts a new row and Post writes it. An ASSERT inside a void helper returns only
        // from addRow, so a failed post stops the helper but the calling test goes on.
        t->Append();
        t->FieldByName("IDNumber").setAsInteger(id);
        for (const auto& [name, value] : values)
            t->FieldByName(name).setValue(value);
        ASSERT_TRUE(t->Post());
    }
    using Reads = std::vector<std::pair<const char*, std::function<void()>>>;
    // Every read raises E with a message that holds each of the texts.
    template <typename E> static void expectEachRaises(const Reads& reads, const QStringList& texts) {
        // SCOPED_TRACE tags any failure with the read's name. A read that returns normally is a
        // failure. An exception of another type is not caught here, so it fails the whole test.
        for (const auto& [name, read] : reads) {
            SCOPED_TRACE(name);
            try {
                read();
                ADD_FAILURE() << "no error";
            } catch (const E& e) {
                // Every text must appear in the message; with an empty list only the exception
                // type is checked.
                for (const QString& text : texts)
                    EXPECT_TRUE(e.message().contains(text)) << e.message().toStdString();
            }
        }
    }
    // The field list the cursor was opened with.
    TableDef declared;
    // Cursor over Engines.DB; each test positions it with FindKey before reading.
    std::unique_ptr<Table> t;
};

TEST_F(RowReaderTest, EachKindReadsAsTheCallerAsks) {
    // One row fills every kind under test; Built and Notes are left blank.
    addRow(1, {{"Name", "ME1"}, {"Power", 1234.5}, {"Active", true}, {"Cylinders", 6}, {"Remark", "12.5"}});
    ASSERT_TRUE(t->FindKey({1}));
    struct Case {
        const char* field;
        QString text;
        std::optional<int> integer; // nullopt: not read as an integer here
        std::optional<double> number;
    };
    // Numbers round to the nearest integer; a logical reads 1 or 0; text of digits reads as its number.
    const QList<Case> cases = {
        {"Name", "ME1", {}, {}},    {"Power", "1234.5", 1235, 1234.5},
        {"Active", "True", 1, 1.0}, {"Cylinders", "6", 6, 6.0},
        {"IDNumber", "1", 1, 1.0},  {"Remark", "12.5", {}, 12.5},
        {"Built", "", 0, 0.0},      {"Notes", "", 0, 0.0},
    };
    // For every present field, text and blankIfAbsent::text must agree. A nullopt entry skips that
    // reader, so Name is read only as text and Remark's "12.5" is never read as an integer. Power
    // 1234.5 rounds to 1235. The blank Built and Notes read as empty text, 0 and 0.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(row::text(*t, c.field), c.text);
        EXPECT_EQ(row::blankIfAbsent::text(*t, c.field), c.text);
        if (c.integer) {
            EXPECT_EQ(row::integer(*t, c.field), *c.integer);
            EXPECT_EQ(row::blankIfAbsent::integer(*t, c.field), *c.integer);
        }
        if (c.number) {
            EXPECT_DOUBLE_EQ(row::number(*t, c.field), *c.number);
        }
    }
    EXPECT_TRUE(row::flag(*t, "Active"));
    EXPECT_TRUE(row::flag(*t, "Power")) << "a number other than 0 is true";
    EXPECT_FALSE(row::flag(*t, "Built"));
    // blankIfAbsent::value returns the stored QVariant, so the short field compares equal to
    // QVariant(6).
    EXPECT_EQ(row::blankIfAbsent::value(*t, "Cylinders"), QVariant(6));
    EXPECT_EQ(row::text(*t, QStringLiteral("name")), "ME1") << "names ignore letter case";
    EXPECT_EQ(row::text(*t, QLatin1String("NAME")), "ME1");
}

TEST_F(RowReaderTest, OptionalReadersTellABlankFromZero) {
    // Row 1 stores explicit zeros and row 3 stores nothing.
    addRow(1, {{"Power", 0.0}, {"Cylinders", 0}});
    addRow(2, {{"Power", 2.25}, {"Cylinders", -3}});
    addRow(3, {});
    struct Case {
        int id;
        std::optional<double> power;
        std::optional<int> cylinders;
    };
    // For row 3 the optional readers give nullopt, while value_or makes the plain readers expect 0
    // and 0.0, the same values row 1 stores.
    const QList<Case> cases = {{1, 0.0, 0}, {2, 2.25, -3}, {3, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(t->FindKey({c.id}));
        EXPECT_EQ(row::optionalNumber(*t, "Power"), c.power);
        EXPECT_EQ(row::optionalInteger(*t, "Cylinders"), c.cylinders);
        // The plain readers cannot tell them apart.
        EXPECT_EQ(row::number(*t, "Power"), c.power.value_or(0.0));
        EXPECT_EQ(row::integer(*t, "Cylinders"), c.cylinders.value_or(0));
    }
    ASSERT_TRUE(t->FindKey({3}));
    // A blank field reads as an invalid QVariant, not as a zero.
    EXPECT_FALSE(row::blankIfAbsent::value(*t, "Power").isValid());
}

TEST_F(RowReaderTest, TextThatIsNoNumberOrFlagIsAnErrorNamingFieldAndValue) {
    // "ME1" is neither a number nor a flag, so every numeric or logical reader must raise
    // EFieldError. Text readers are left out of the list, since any value reads as text.
    addRow(1, {{"Name", "ME1"}});
    ASSERT_TRUE(t->FindKey({1}));
    // The message must quote both field and value and name the table file.
    expectEachRaises<EFieldError>(
        {
            {"integer", [&] { row::integer(*t, "Name"); }},
            {"number", [&] { row::number(*t, "Name"); }},
            {"flag", [&] { row::flag(*t, "Name"); }},
            {"optional integer", [&] { row::optionalInteger(*t, "Name"); }},
            {"optional number", [&] { row::optionalNumber(*t, "Name"); }},
            {"integer, blank if absent", [&] { row::blankIfAbsent::integer(*t, "Name"); }},
            {"flag, blank if absent", [&] { row::blankIfAbsent::flag(*t, "Name"); }},
        },
        {"\"Name\"", "\"ME1\"", "Engines.DB"});
}

TEST_F(RowReaderTest, AnAbsentFieldRaisesOrReadsBlankAsAsked) {
    // Rating is not a field of the table. Every strict reader raises EDatabaseError, while the
    // blankIfAbsent readers give empty text, false, 0 and an invalid QVariant.
    addRow(1, {{"Name", "ME1"}});
    ASSERT_TRUE(t->FindKey({1}));
    expectEachRaises<EDatabaseError>(
        {
            {"text", [&] { row::text(*t, "Rating"); }},
            {"flag", [&] { row::flag(*t, "Rating"); }},
            {"integer", [&] { row::integer(*t, "Rating"); }},
            {"number", [&] { row::number(*t, "Rating"); }},
            {"optional integer", [&] { row::optionalInteger(*t, "Rating"); }},
            {"optional number", [&] { row::optionalNumber(*t, "Rating"); }},
        },
        {"\"Rating\" not found", "Engines.DB"});
    EXPECT_EQ(row::blankIfAbsent::text(*t, "Rating"), "");
    EXPECT_FALSE(row::blankIfAbsent::flag(*t, "Rating"));
    EXPECT_EQ(row::blankIfAbsent::integer(*t, "Rating"), 0);
    EXPECT_FALSE(row::blankIfAbsent::value(*t, "Rating").isValid());
}

// The current row goes away in three ways: the table is empty, a filter hides every row, or the
// cursor is closed. Each time a declared field reads blank instead of raising.
TEST_F(RowReaderTest, WithoutACurrentRowDeclaredFieldsReadBlank) {
    EXPECT_FALSE(row::hasRow(*t)) << "an empty table";
    addRow(1, {{"Name", "ME1"}, {"Power", 100.0}, {"Active", true}});
    EXPECT_TRUE(row::hasRow(*t));
    // No row has IDNumber 2, so this filter hides the only row.
    t->setFilter("IDNumber = 2");
    t->setFiltered(true);
    ASSERT_TRUE(t->IsEmpty());
    EXPECT_FALSE(row::hasRow(*t)) << "every row filtered out";
    EXPECT_EQ(row::text(*t, "Name"), "");
    EXPECT_EQ(row::optionalNumber(*t, "Power"), std::nullopt);
    t->Close();
    EXPECT_FALSE(row::hasRow(*t)) << "a closed cursor";
    EXPECT_EQ(row::text(*t, "Name"), "") << "a closed cursor keeps its declared fields";
    EXPECT_FALSE(row::flag(*t, "Active"));

    // A cursor without declared fields has none while closed.
    auto undeclared = open("Engines.DB");
    // Opened without a declaration, the cursor takes its fields from the file, so Name is known
    // only while it is open. Once closed, strict text raises and blankIfAbsent reads empty.
    ASSERT_EQ(row::text(*undeclared, "Name"), "ME1");
    undeclared->Close();
    EXPECT_THROW(row::text(*undeclared, "Name"), EDatabaseError);
    EXPECT_EQ(row::blankIfAbsent::text(*undeclared, "Name"), "");
}

} // namespace platform::db::test
