// A restructure that changes a field's kind or size converts its stored values as entering them into the
// new field would, and says how many rows changed; verify sees values that do not fit their field.
#include "RestructureTestSupport.h"
#include "platform/db/Restructure.h"
#include "platform/db/TableRepair.h"

namespace platform::db::test {

namespace {

// Fixture over a one-row table "Conv.DB" whose key ID never changes, so any change a restructure
// reports comes from Value alone; each helper opens its own connection, so none stays open across
// the restructure.
class RestructureConvertTest : public TableTest {
protected:
    // "Conv.DB": ID (long, key) and Value, one row holding value, put there as a post puts it.
    void createWith(const FieldDef& value, const QVariant& stored) {
        TableDef d;
        d.name = "Conv.DB";
        d.fields = {field("ID", FieldKind::Long), value};
        d.primaryKey = {"ID"};
        create(d);
        // The value is bound as a parameter of a plain INSERT rather than entered through a field,
        // so the row holds exactly what the case gives before any conversion.
        Connection c = Connection::open(path());
        c.execute("INSERT INTO \"Conv\" (\"ID\", \"Value\") VALUES (1, ?)", {stored});
    }
    RestructureResult changeTo(const FieldDef& value) {
        TableDef d;
        d.name = "Conv.DB";
        d.fields = {field("ID", FieldKind::Long), value};
        d.primaryKey = {"ID"};
        return restructureTable(folder(), "Conv.DB", d);
    }
    QVariant stored() {
        Connection c = Connection::open(path());
        Statement st = c.prepare("SELECT \"Value\" FROM \"Conv\"");
        // With no row left the result is the text "<no row>", which is neither blank nor any
        // expected value, so a lost row fails the checks instead of passing as blank.
        return st.next() ? st.value(0) : QVariant(QStringLiteral("<no row>"));
    }
    QString path() const { return resolveTablePath(folder(), "Conv.DB"); }
};

FieldDef value(FieldKind kind, int size = 0) {
    return field("Value", kind, size);
}

} // namespace

TEST_F(RestructureConvertTest, ValuesFollowTheirFieldsNewKindAndSize) {
    struct Case {
        const char* name;
        FieldDef from;
        QVariant before;
        FieldDef to;
        QVariant after; // stored; invalid: blank
        bool changed;
    };
    // A case counts as changed only when the value itself is lost or altered. "12" becoming the
    // integer 12, or a date gaining a midnight time, is not counted; a cut, a rounding or a
    // blanking is. 2.5 into Long gives 2, not 3, because halves go to the even neighbour, and
    // 1234.5 into Alpha 4 keeps "1234".
    const QList<Case> cases = {
        {"alpha 20 to 4 cuts", value(FieldKind::Alpha, 20), "ABCDEFGHIJKLM", value(FieldKind::Alpha, 4),
         "ABCD", true},
        {"alpha 20 to 4 keeps what fits", value(FieldKind::Alpha, 20), "ME1", value(FieldKind::Alpha, 4),
         "ME1", false},
        {"memo to alpha cuts", value(FieldKind::Memo), "a long note", value(FieldKind::Alpha, 6), "a long",
         true},
        {"alpha to long, a number", value(FieldKind::Alpha, 20), "12", value(FieldKind::Long), qlonglong(12),
         false},
        {"alpha to long, no number", value(FieldKind::Alpha, 20), "abc", value(FieldKind::Long), QVariant(),
         true},
        {"alpha to long, a fraction", value(FieldKind::Alpha, 20), "2.5", value(FieldKind::Long), QVariant(),
         true},
        {"alpha to number", value(FieldKind::Alpha, 20), "2.5", value(FieldKind::Number), 2.5, false},
        {"alpha to date, no date", value(FieldKind::Alpha, 20), "soon", value(FieldKind::Date), QVariant(),
         true},
        {"alpha to logical", value(FieldKind::Alpha, 20), "True", value(FieldKind::Logical), qlonglong(1),
         false},
        {"number to long rounds halves to even", value(FieldKind::Number), 2.5, value(FieldKind::Long),
         qlonglong(2), true},
        {"number to long, whole", value(FieldKind::Number), 3.0, value(FieldKind::Long), qlonglong(3), false},
        {"long to short, out of range", value(FieldKind::Long), qlonglong(70000), value(FieldKind::Short),
         QVariant(), true},
        {"number to alpha 4", value(FieldKind::Number), 1234.5, value(FieldKind::Alpha, 4), "1234", true},
        {"timestamp to date drops the time", value(FieldKind::Timestamp), "2023-07-04 10:00:00.000",
         value(FieldKind::Date), "2023-07-04", true},
        {"date to timestamp", value(FieldKind::Date), "2023-07-04", value(FieldKind::Timestamp),
         "2023-07-04 00:00:00.000", false},
    };
    // Each case creates the file anew and deletes it at the end, so no case sees the rows or
    // structure of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createWith(c.from, c.before);
        const RestructureResult r = changeTo(c.to);
        const QVariant after = stored();
        // An invalid expected value means the field must come out blank, that is SQL NULL.
        if (!c.after.isValid()) {
            EXPECT_TRUE(after.isNull()) << after.toString().toStdString();
        } else {
            // The storage type is checked on its own, so a value still held as text where the new
            // kind stores integers fails here.
            EXPECT_EQ(after.typeId(), c.after.typeId()) << after.toString().toStdString();
            EXPECT_EQ(after, c.after);
        }
        // With one row and one converted field, the changed-row count and the number of change
        // lines are each 1 for a changed case and 0 otherwise.
        EXPECT_EQ(r.changedRows, c.changed ? 1 : 0);
        EXPECT_EQ(r.changes.size(), c.changed ? 1 : 0) << r.changes.join(u'\n').toStdString();
        if (c.changed && !r.changes.isEmpty()) {
            EXPECT_TRUE(r.changes[0].contains("Value")) << r.changes[0].toStdString();
        }
        EXPECT_EQ(verifyTable(path()).level, 0) << verifyTable(path()).problems.join(u'\n').toStdString();
        deleteTable(folder(), "Conv.DB");
    }
}

TEST_F(RestructureConvertTest, TheReportCountsRowsAndNamesEachField) {
    TableDef d = enginesDef();
    create(d);
    {
        auto t = open("Engines.DB");
        addEngines(*t, {{1, "Main engine one", 7000.5}, {2, "Aux", 800}, {3, "Bow thruster", 300.5}});
    }
    // "Main engine one" and "Bow thruster" are longer than four characters and "Aux" is not, so
    // two values are cut.
    d.fields[1].size = 4;                // Name: two of three are longer
    // 7000.5 and 300.5 each have a half to drop and become 7000 and 300, while 800 is whole, so
    // two values are rounded.
    d.fields[2].kind = FieldKind::Short; // Power: 7000.5 and 300.5 round
    d.indexes.clear();
    const RestructureResult r = restructureTable(folder(), "Engines.DB", d);
    // A row counts once however many of its fields change: rows 1 and 3 change in both Name and
    // Power, row 2 in neither, giving 2.
    EXPECT_EQ(r.changedRows, 2);
    ASSERT_EQ(r.changes.size(), 2) << r.changes.join(u'\n').toStdString();
    EXPECT_TRUE(r.changes[0].contains("Name") && r.changes[0].contains("2 cut"))
        << r.changes[0].toStdString();
    EXPECT_TRUE(r.changes[1].contains("Power") && r.changes[1].contains("2 rounded"))
        << r.changes[1].toStdString();
    auto t = open("Engines.DB");
    // "Bow thruster" cut to four characters keeps its trailing space.
    EXPECT_EQ(column(*t, "Name"), QStringList({"Main", "Aux", "Bow "}));
    EXPECT_EQ(column(*t, "Power"), QStringList({"7000", "800", "300"}));
}

TEST_F(RestructureConvertTest, AFaultWhileConvertingLeavesTheFileAsItWas) {
    createWith(value(FieldKind::Alpha, 20), "ABCDEFGHIJKLM");
    const QString before = dumpTableFile(path());
    QStringList steps;
    // The step list proves "convert" was reached, so the unchanged dump shows a rollback rather
    // than a fault that struck before anything began.
    setRestructureStepHook([&](const QString& step) {
        steps.append(step);
        if (step == "convert")
            throw EDatabaseError("injected fault");
    });
    EXPECT_THROW(changeTo(value(FieldKind::Alpha, 4)), EDatabaseError);
    // This fixture clears the hook nowhere else, so it is cleared right after the throw, before
    // any later restructure can meet it.
    setRestructureStepHook({});
    EXPECT_TRUE(steps.contains("convert"));
    EXPECT_EQ(dumpTableFile(path()), before);
}

// One field of each checked kind; a fitting row and an all-blank row must pass verify first, so
// any problem found later comes from the misfit written in.
TEST_F(RestructureConvertTest, VerifySeesValuesThatDoNotFitTheirField) {
    TableDef d;
    d.name = "Conv.DB";
    d.fields = {field("ID", FieldKind::Long),    field("Code", FieldKind::Alpha, 4),
                field("Grade", FieldKind::Long), field("Small", FieldKind::Short),
                field("Day", FieldKind::Date),   field("Ok", FieldKind::Logical),
                field("Size", FieldKind::Number)};
    d.primaryKey = {"ID"};
    create(d);
    {
        Connection c = Connection::open(path());
        c.execScript("INSERT INTO \"Conv\" VALUES (1, 'ABCD', 5, 1, '2023-07-04', 1, 2.5);"
                     "INSERT INTO \"Conv\" VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL);");
    }
    EXPECT_EQ(verifyTable(path()).level, 0) << verifyTable(path()).problems.join(u'\n').toStdString();
    // Each pair is a column and an SQL literal its field cannot hold: 13 characters for Alpha 4,
    // text for Long and Number, a number above 2^32 for Long, 70000 for Short as in the conversion
    // case, 2 for Logical, and a day that does not exist or a five-digit year for Date.
    const QList<std::pair<const char*, const char*>> misfits = {
        {"Code", "'ABCDEFGHIJKLM'"},
        {"Grade", "'abc'"},
        {"Grade", "4294967297"},
        {"Small", "70000"},
        {"Day", "'2023-02-30'"},
        {"Day", "'10000-01-01'"},
        {"Ok", "2"},
        {"Size", "'fast'"},
    };
    for (const auto& [column, sql] : misfits) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(column, sql).toStdString());
        {
            Connection c = Connection::open(path());
            // SQLite stores the value whatever the column's declared type, so plain SQL puts the
            // misfit into the file without any field check.
            c.execute(QStringLiteral("UPDATE \"Conv\" SET \"%1\" = %2 WHERE \"ID\" = 1").arg(column, sql));
        }
        const VerifyResult v = verifyTable(path());
        EXPECT_GE(v.level, 1);
        EXPECT_TRUE(v.problems.join(u'\n').contains(QStringLiteral("\"%1\"").arg(column)))
            << v.problems.join(u'\n').toStdString();
        Connection c = Connection::open(path());
        // Row 1 gets its fitting values back before the next pair, so each misfit is verified
        // alone.
        c.execScript("DELETE FROM \"Conv\" WHERE \"ID\" = 1;"
                     "INSERT INTO \"Conv\" VALUES (1, 'ABCD', 5, 1, '2023-07-04', 1, 2.5);");
    }
}

} // namespace platform::db::test
