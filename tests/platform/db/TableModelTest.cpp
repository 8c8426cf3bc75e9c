/*
 * Tests TableModel, the Qt item model over a Table cursor, on the fixture's three engines. Columns
 * come from the fields, or from a given list with captions and read-only marks, and rows follow
 * the cursor's order, filter and range. setData moves the cursor to the row and edits and posts
 * through the field's text setter. A failed post is reported once through errorOccurred and leaves
 * the file as it was. insertRows appends one unposted row that the first change posts. The current
 * row and a view's selection follow the cursor both ways, and refresh, or a post seen through the
 * event loop, reads the rows again.
 */
#include "TableFixture.h"
#include "TableModelCases.h"

#include "platform/db/DbErrors.h"
#include "platform/dbwidgets/TableModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTableView>

namespace platform::db::test {

class TableModelTest : public ThreeEnginesTest {
protected:
    // The texts of one column, top to bottom.
    static QStringList column(const TableModel& m, int c, int role = Qt::DisplayRole) {
        QStringList out;
        // Reads through index and data for each row up to rowCount, as a view would.
        for (int r = 0; r < m.rowCount(); ++r)
            out.append(m.data(m.index(r, c), role).toString());
        return out;
    }

    // What the file holds, read by a cursor of its own.
    QStringList stored(const QString& field) {
        // A separate cursor reads the file itself, not the model or the pending edit of t.
        auto other = open("Engines.DB");
        return TableTest::column(*other, field);
    }
};

TEST_F(TableModelTest, OneColumnPerFieldInFieldOrder) {
    TableModel m(*t);
    ASSERT_EQ(m.columnCount(), 6);
    ASSERT_EQ(m.rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < m.columnCount(); ++c)
        headers.append(m.headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"IDNumber", "Name", "Power", "Active", "Built", "Notes"}));
    EXPECT_EQ(column(m, 0), QStringList({"1", "2", "3"}));
    // Power shows in its shortest form: 800.5, not 800.50.
    EXPECT_EQ(column(m, 2), QStringList({"7000", "800.5", "300"}));
}

TEST_F(TableModelTest, GivenColumnsWithCaptions) {
    // Each entry is field, caption and read-only. An empty caption falls back to the field name,
    // and true makes the column not editable.
    TableModel m(*t, {{"Name", "Engine", false}, {"IDNumber", "", true}});
    ASSERT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Engine");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "IDNumber");
    EXPECT_EQ(column(m, 0), QStringList({"Main", "Aux", "Bow"}));
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(TableModelTest, UnknownColumnFieldIsRefusedByName) {
    try {
        // A misspelled field name must throw at construction, and the message must name it.
        TableModel m(*t, {{"Nmae", "", false}});
        FAIL() << "no error for an unknown field";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Nmae")) << e.message().toStdString();
    }
}

// Rows follow the cursor's order, filter and range.
struct OrderCase : ArrangedCase {
    QStringList names;
};

class TableModelOrderTest : public TableModelTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TableModelOrderTest, RowsAsTheCursorSeesThem) {
    // The cursor is arranged before the model is built, so the model reads rows as the arranged
    // cursor sees them.
    GetParam().arrange(*t);
    TableModel m(*t, {{"Name", "", false}});
    EXPECT_EQ(column(m, 0), GetParam().names);
    EXPECT_EQ(m.rowCount(), t->RecordCount());
}

// ByName sorts Aux, Bow, Main. The range {2} to {3} on the key keeps ids 2 and 3. The filter Power
// < 1000 keeps 800.5 and 300. No engine has more than 99999, so the last case shows no rows.
INSTANTIATE_TEST_SUITE_P(
    Cursor, TableModelOrderTest,
    ::testing::Values(OrderCase{{"primary", [](Table&) {}}, {"Main", "Aux", "Bow"}},
                      OrderCase{{"secondary", [](Table& t) { t.setIndexName("ByName"); }},
                                {"Aux", "Bow", "Main"}},
                      OrderCase{{"filtered",
                                 [](Table& t) {
                                     t.setFilter("Power < 1000");
                                     t.setFiltered(true);
                                 }},
                                {"Aux", "Bow"}},
                      OrderCase{{"range", [](Table& t) { t.SetRange({2}, {3}); }}, {"Aux", "Bow"}},
                      OrderCase{{"empty_filter_result",
                                 [](Table& t) {
                                     t.setFilter("Power > 99999");
                                     t.setFiltered(true);
                                 }},
                                {}}),
    caseName<::testing::TestParamInfo<OrderCase>>);

TEST_F(TableModelTest, DisplayTextAndEditTextComeFromTheField) {
    Field& power = t->FieldByName("Power");
    // The format applies to the display role only: 800.5 shows as 800.50 but edits as 800.5.
    power.setDisplayFormat("0.00");
    // The handler gets the display flag; display text wraps the name in angle brackets and edit
    // text lowercases it.
    t->FieldByName("Name").setOnGetText([](Field& f, QString& text, bool display) {
        text = display ? "<" + f.AsString() + ">" : f.AsString().toLower();
    });
    TableModel m(*t, {{"Name", "", false}, {"Power", "", false}});
    // The cursor's own row and the others (read apart) show the same way.
    EXPECT_EQ(column(m, 0), QStringList({"<Main>", "<Aux>", "<Bow>"}));
    EXPECT_EQ(column(m, 0, Qt::EditRole), QStringList({"main", "aux", "bow"}));
    EXPECT_EQ(column(m, 1), QStringList({"7000.00", "800.50", "300.00"}));
    EXPECT_EQ(column(m, 1, Qt::EditRole), QStringList({"7000", "800.5", "300"}));
}

TEST_F(TableModelTest, SetDataEditsThroughTheTextSetterAndPosts) {
    // The setter uppercases, so the stored name below is AUX TWO.
    t->FieldByName("Name").setOnSetText([](Field& f, const QString& text) { f.setAsString(text.toUpper()); });
    TableModel m(*t);
    // Row 1, column 1 is Aux's Name. setData moves the cursor there, edits, posts and leaves the
    // cursor in Browse on that row.
    ASSERT_TRUE(m.setData(m.index(1, 1), "aux two"));
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(m.currentRow(), 1);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 2);
    EXPECT_EQ(stored("Name"), QStringList({"Main", "AUX TWO", "Bow"}));
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "AUX TWO");
}

TEST_F(TableModelTest, SetDataThatMovesTheRowInTheOrderFollowsIt) {
    t->setIndexName("ByName");
    TableModel m(*t, {{"Name", "", false}});
    // In ByName order row 0 is Aux; renamed Zeta, it sorts last and the current row follows it to
    // 2.
    ASSERT_TRUE(m.setData(m.index(0, 0), "Zeta")); // Aux becomes last
    EXPECT_EQ(column(m, 0), QStringList({"Bow", "Main", "Zeta"}));
    EXPECT_EQ(m.currentRow(), 2);
}

// Every failed post leaves the row as the file has it and the cursor out of Edit.
struct FailureCase : ArrangedCase {
    int column;
    QString text;
    QString inMessage;
};

class TableModelFailureTest : public TableModelTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TableModelFailureTest, ReportsAndCancels) {
    GetParam().arrange(*t);
    TableModel m(*t);
    QSignalSpy errors(&m, &TableModel::errorOccurred);
    // Row 1 is Aux, id 2, power 800.5, in every case.
    EXPECT_FALSE(m.setData(m.index(1, GetParam().column), GetParam().text));
    ASSERT_EQ(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    EXPECT_TRUE(message.contains(GetParam().inMessage)) << message.toStdString();
    EXPECT_EQ(m.lastError(), message);
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(stored("IDNumber"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(stored("Power"), QStringList({"7000", "800.5", "300"}));
    // After the failure the cell shows the stored value again: "2" in the IDNumber column, "800.5"
    // in Power.
    EXPECT_EQ(m.data(m.index(1, GetParam().column)).toString(), GetParam().column == 0 ? "2" : "800.5");
}

INSTANTIATE_TEST_SUITE_P(
    Post, TableModelFailureTest,
    ::testing::Values(
        FailureCase{{"not_a_number", [](Table&) {}}, 2, "fast", "not a valid value"},
        FailureCase{{"key_violation", [](Table&) {}}, 0, "3", "Key violation"},
        FailureCase{{"before_post_abort", [](Table& t) { t.setBeforePost([](Table&) { throw EAbort(); }); }},
                    2,
                    "5",
                    "refused before posting"},
        FailureCase{{"set_text_handler_refuses",
                     [](Table& t) {
                         t.FieldByName("Power").setOnSetText([](Field& f, const QString&) {
                             throw EFieldError("Power of " + f.FieldName() + " is out of the engine's range");
                         });
                     }},
                    2,
                    "5",
                    "out of the engine's range"}),
    caseName<::testing::TestParamInfo<FailureCase>>);

TEST_F(TableModelTest, RuleViolationOnPostIsReported) {
    TableDef def = enginesDef();
    // Field 2 is Power; the declaration adds a maximum of 10000.
    def.fields[2].maximum = 10000.0;
    t.reset();
    auto declared = open("Engines.DB", def);
    TableModel m(*declared);
    QSignalSpy errors(&m, &TableModel::errorOccurred);
    // 20000 is over the maximum, so the post fails, and Power still reads 7000 afterwards.
    EXPECT_FALSE(m.setData(m.index(0, 2), "20000"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("maximum"));
    EXPECT_EQ(declared->State(), DataSetState::Browse);
    EXPECT_EQ(declared->FieldByName("Power").AsFloat(), 7000.0);
}

TEST_F(TableModelTest, AppendsARowAtTheEndAndPostsItOnTheFirstChange) {
    TableModel m(*t);
    // A new row is accepted only at rowCount, one row at a time, and only while no new row is
    // pending.
    EXPECT_FALSE(m.insertRows(1, 1)) << "rows are only appended";
    EXPECT_FALSE(m.insertRows(3, 2)) << "one row at a time";
    ASSERT_TRUE(m.insertRows(3, 1));
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.currentRow(), 3);
    EXPECT_EQ(t->State(), DataSetState::Insert);
    EXPECT_FALSE(m.insertRows(4, 1)) << "one new row at a time";
    // The first change to the new row posts it, so the cursor returns to Browse.
    ASSERT_TRUE(m.setData(m.index(3, 0), "9"));
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(column(m, 0), QStringList({"1", "2", "3", "9"}));
    EXPECT_EQ(stored("IDNumber"), QStringList({"1", "2", "3", "9"}));
    EXPECT_EQ(m.currentRow(), 3);
}

TEST_F(TableModelTest, AppendsIntoAnEmptyTable) {
    t->EmptyTable();
    TableModel m(*t);
    EXPECT_EQ(m.rowCount(), 0);
    // With no rows, the current row is -1.
    EXPECT_EQ(m.currentRow(), -1);
    ASSERT_TRUE(m.insertRows(0, 1));
    ASSERT_TRUE(m.setData(m.index(0, 0), "4"));
    EXPECT_EQ(stored("IDNumber"), QStringList({"4"}));
    EXPECT_EQ(m.currentRow(), 0);
}

TEST_F(TableModelTest, FailedPostOfTheNewRowDropsIt) {
    TableModel m(*t);
    QSignalSpy errors(&m, &TableModel::errorOccurred);
    ASSERT_TRUE(m.insertRows(3, 1));
    // Id 2 is Aux's key, so the post fails. The new row is dropped, rowCount is back to 3, and the
    // current row returns to 0.
    EXPECT_FALSE(m.setData(m.index(3, 0), "2")); // key of Aux
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(stored("IDNumber"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(m.currentRow(), 0);
}

TEST_F(TableModelTest, RevertDropsTheNewRow) {
    TableModel m(*t);
    ASSERT_TRUE(m.insertRows(3, 1));
    // revert cancels the pending insert and drops the row.
    m.revert();
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(t->State(), DataSetState::Browse);
}

TEST_F(TableModelTest, SubmitPostsAnEditMadeElsewhere) {
    TableModel m(*t);
    // The edit is made on the cursor directly, not through the model; the model still shows it,
    // and submit posts it.
    t->Edit();
    t->FieldByName("Name").setAsString("Main engine");
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Main engine") << "the edited row shows the edit";
    ASSERT_TRUE(m.submit());
    EXPECT_EQ(stored("Name"), QStringList({"Main engine", "Aux", "Bow"}));
}

TEST_F(TableModelTest, RemoveRowsDeletesFromTheFile) {
    TableModel m(*t);
    // Deletes Main and Aux; Bow moves to row 0. A later call past the last row returns false.
    ASSERT_TRUE(m.removeRows(0, 2));
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(column(m, 1), QStringList({"Bow"}));
    EXPECT_EQ(stored("Name"), QStringList({"Bow"}));
    EXPECT_EQ(m.currentRow(), 0);
    EXPECT_FALSE(m.removeRows(1, 1));
}

TEST_F(TableModelTest, RefusedDeletionStopsAndIsReported) {
    // Only deleting Aux is refused. The results below show that rows already deleted stay deleted
    // and the rest are kept.
    t->setBeforeDelete([](Table& table) {
        if (table.FieldByName("Name").AsString() == "Aux")
            throw EAbort();
    });
    TableModel m(*t);
    QSignalSpy errors(&m, &TableModel::errorOccurred);
    EXPECT_FALSE(m.removeRows(0, 3)); // Bow goes, Aux stops it, Main stays
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(column(m, 1), QStringList({"Main", "Aux"}));
    EXPECT_EQ(stored("Name"), QStringList({"Main", "Aux"}));
}

TEST_F(TableModelTest, CurrentRowFollowsTheCursorBothWays) {
    TableModel m(*t);
    // currentRowChanged carries the new row, then the old one.
    QSignalSpy moved(&m, &TableModel::currentRowChanged);
    EXPECT_EQ(m.currentRow(), 0);
    t->Last();
    EXPECT_EQ(m.currentRow(), 2);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 2);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 0);
    // setCurrentRow moves the cursor to row 1; row 7 does not exist, so the call returns false and
    // the cursor stays on Aux.
    ASSERT_TRUE(m.setCurrentRow(1));
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Aux");
    // Bookmarks of the model's rows match the cursor's by rowid, and rowOf maps back.
    EXPECT_EQ(m.bookmark(1).rowid, t->GetBookmark().rowid);
    EXPECT_EQ(m.rowOf(t->GetBookmark()), 1);
    EXPECT_FALSE(m.setCurrentRow(7));
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Aux");
}

TEST_F(TableModelTest, ViewSelectionAndCursorMoveTogether) {
    TableModel m(*t);
    QTableView view;
    view.setModel(&m);
    // Links the view's selection and the cursor, so a move on either side moves the other.
    m.followSelection(view.selectionModel());
    view.setCurrentIndex(m.index(2, 1));
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Bow");
    t->First();
    EXPECT_EQ(view.currentIndex().row(), 0);
}

TEST_F(TableModelTest, ViewFollowingTheCursorOntoItsNewRowLeavesTheRowUnposted) {
    TableModel m(*t);
    QTableView view;
    view.setModel(&m);
    m.followSelection(view.selectionModel());
    int posts = 0;
    t->setBeforePost([&](Table&) { ++posts; });
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(4);
    t->FieldByName("Name").setAsString("New");
    // The appended row is unposted, so the model shows it only after refresh, as row 3.
    m.refresh();
    EXPECT_EQ(view.currentIndex().row(), 3) << "the view shows the new row as current";
    EXPECT_EQ(posts, 0) << "moving the view to the row being written does not post it";
    EXPECT_EQ(t->State(), DataSetState::Insert);
    // Moving the view to another row posts the pending row.
    view.setCurrentIndex(m.index(0, 1));
    EXPECT_EQ(posts, 1) << "leaving the new row posts it";
}

TEST_F(TableModelTest, ViewGoesBackWhenTheCursorCannotLeaveItsRow) {
    TableModel m(*t);
    QTableView view;
    view.setModel(&m);
    m.followSelection(view.selectionModel());
    QSignalSpy errors(&m, &TableModel::errorOccurred);
    // Every post is refused, so the cursor cannot leave its edited row.
    t->setBeforePost([](Table&) { throw EAbort(); });
    t->Edit();
    t->FieldByName("Name").setAsString("Unsaved");
    view.setCurrentIndex(m.index(2, 1));
    ASSERT_EQ(errors.count(), 1) << "the view submits twice and the model moves once: one message";
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("refused before posting"));
    EXPECT_EQ(t->State(), DataSetState::Edit) << "the edit stays for the user to finish or cancel";
    EXPECT_EQ(m.currentRow(), 0);
    // The view's selection is put back on the row the cursor could not leave.
    EXPECT_EQ(view.currentIndex().row(), 0);
}

TEST_F(TableModelTest, RefreshShowsChangesOfOtherCursors) {
    TableModel m(*t, {{"Name", "", false}});
    ASSERT_EQ(m.rowCount(), 3);
    auto other = open("Engines.DB");
    addEngines(*other, {{4, "Shaft", 50}});
    ASSERT_TRUE(other->FindKey({2}));
    other->Edit();
    other->FieldByName("Name").setAsString("Aux 2");
    ASSERT_TRUE(other->Post());
    // The model reads rows only on refresh; the other cursor's insert and edit are not seen until
    // then.
    EXPECT_EQ(m.rowCount(), 3) << "nothing read before the refresh";
    m.refresh();
    // Shaft, id 4, comes last in key order.
    EXPECT_EQ(column(m, 0), QStringList({"Main", "Aux 2", "Bow", "Shaft"}));
}

TEST_F(TableModelTest, PostsByOtherCodeRefreshFromTheEventLoop) {
    TableModel m(*t, {{"Name", "", false}});
    addEngines(*t, {{5, "Pump", 10}});
    // The post on the model's own cursor is picked up from the event loop; the rows are read again
    // and the current row follows to Pump at row 3.
    QCoreApplication::processEvents();
    EXPECT_EQ(column(m, 0), QStringList({"Main", "Aux", "Bow", "Pump"}));
    EXPECT_EQ(m.currentRow(), 3);
}

TEST_F(TableModelTest, ClosedCursorShowsNothing) {
    TableModel m(*t);
    // A closed cursor shows no rows and no current row until it opens again.
    t->Close();
    m.refresh();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.currentRow(), -1);
    t->Open();
    m.refresh();
    EXPECT_EQ(m.rowCount(), 3);
}

TEST_F(TableModelTest, RefreshPicksUpAColumnAddedToTheFile) {
    TableModel m(*t);
    // The read-only mark set on column 1 must survive the refresh.
    m.setColumnReadOnly(1, true);
    // The cursor is closed while another handle adds the column and reopened afterwards, so its
    // fields include Extra.
    t->Close();
    {
        Connection c = Connection::open(t->filePath());
        c.execute("ALTER TABLE Engines ADD COLUMN Extra REAL");
    }
    t->Open();
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.refresh();
    // The column change comes as a single model reset.
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(m.columnCount(), 7);
    EXPECT_EQ(m.headerData(6, Qt::Horizontal).toString(), "Extra");
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable) << "a column keeps its read-only mark";
}

TEST_F(TableModelTest, KeepsTheCursorsOwnAfterScrollHandler) {
    int calls = 0;
    // The model reacts to scrolling without replacing the cursor's handler: it is called inside
    // the model's life, and after the model is gone it is still set and called.
    t->setAfterScroll([&](Table&) { ++calls; });
    {
        TableModel m(*t);
        t->Next();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(m.currentRow(), 1);
    }
    t->Next();
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(t->AfterScroll());
}

TEST_F(TableModelTest, ThousandsOfRowsReadInWindows) {
    {
        Connection c = Connection::open(t->filePath());
        // One transaction for all 3000 inserts.
        Transaction tx(c);
        for (int i = 10; i < 3010; ++i)
            c.execute("INSERT INTO Engines (IDNumber, Name, Power) VALUES (?, ?, ?)",
                      {i, QStringLiteral("E%1").arg(i), i * 0.5});
        tx.commit();
    }
    TableModel m(*t, {{"IDNumber", "", false}, {"Name", "", false}});
    // 3 fixture rows plus ids 10 to 3009.
    ASSERT_EQ(m.rowCount(), 3003);
    // Row 3 holds id 10, so the last row, 3002, holds id 3009.
    EXPECT_EQ(m.data(m.index(3002, 1)).toString(), "E3009");
    // Row 1500 holds id 10 + 1497 = 1507.
    EXPECT_EQ(m.data(m.index(1500, 0)).toString(), "1507");
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "Aux");
    // Reading rows for the model leaves the cursor on its own row.
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1) << "reading rows does not move the cursor";
    EXPECT_EQ(m.currentRow(), 0);
}

} // namespace platform::db::test
