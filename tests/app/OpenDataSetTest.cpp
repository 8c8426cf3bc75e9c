// "Open data set", driven without exec on a vessel with three engines: "ME Port" (four data sets, one of them
// a reference set, two measured at the same minute, and a TDC-calibration set), "ME Stbd" (none) and "Aux"
// (one set, but its engine type is missing). One more set belongs to no engine at all.

#include "app/QVNW_OpenDataSet.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using platform::db::Table;

namespace {

using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;
using ventrix::test::ScriptedResponder;

// Engine numbers: the IDNumber keys given to addEngine below, and the engine the dialog lists once
// TBL_Engines is positioned on it.
constexpr int kPort = 1;
constexpr int kStbd = 2;
constexpr int kAux = 3;
// Key of a TDC-calibration set. The only negative key here, and no listing below includes it,
// although it belongs to "ME Port".
constexpr int32_t kCalibration = -3;
// Set of engine 9, which no addEngine call creates, so reopening it fails at the engine lookup.
constexpr int32_t kOrphan = 30;
// Only set of "Aux", whose type "Gone" is never added, so opening it fails at the engine-type
// lookup.
constexpr int32_t kAuxSet = 20;

class OpenDataSetTest : public qvnw::apptest::VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        create();
        addType("Inline6", 6);
        addType("Inline4", 4);
        // Layout: "ME Port" has six cylinders, "ME Stbd" four and "Aux" a type that does not
        // exist.
        addEngine(kPort, "ME Port", "Inline6");
        addEngine(kStbd, "ME Stbd", "Inline4");
        addEngine(kAux, "Aux", "Gone");
        // Sets 10 and 12 share the same date and minute, so their list order falls to the key, 12
        // before 10. Set 11 is newest and the reference set 13 oldest, giving the listed order 11,
        // 12, 10, 13. The tests below expect six cylinder rows for each set added without a count.
        addDataSet({10, kPort, QDate(2026, 12, 1), QTime(10, 0)});
        addDataSet({11, kPort, QDate(2026, 12, 5), QTime(8, 30)});
        addDataSet({12, kPort, QDate(2026, 12, 1), QTime(10, 0)});
        addDataSet({13, kPort, QDate(2026, 11, 20), QTime(9, 0), 6, true});
        addDataSet({kCalibration, kPort, QDate(2026, 10, 1), QTime(7, 0)});
        addDataSet({kAuxSet, kAux, QDate(2026, 12, 2), QTime(12, 0), 4});
        addDataSet({kOrphan, 9, QDate(2026, 12, 3), QTime(12, 0), 2});
        // The dialog lists the sets of the engine TBL_Engines is on, so each test starts on "ME
        // Port" unless it moves the cursor.
        ASSERT_TRUE(dm().TBL_Engines.FindKey({kPort}));
        dm().TBL_Mean.First();
    }

    // The keys the list shows, in its order.
    QList<int> listedKeys() {
        // Walks TBL_Mean in whatever index and filter the dialog has set, so the result is the
        // list's order. The bookmark is restored so reading does not change the highlighted row.
        // If the row has gone, for instance after a delete, the cursor stays where the walk ended.
        QList<int> keys;
        Table& mean = dm().TBL_Mean;
        const platform::db::Bookmark here = mean.GetBookmark();
        for (mean.First(); !mean.Eof(); mean.Next())
            keys << mean.FieldByName("MeasureKey").AsInteger();
        if (mean.BookmarkValid(here))
            mean.GotoBookmark(here);
        return keys;
    }
    int32_t currentKey() { return dm().TBL_Mean.FieldByName("MeasureKey").AsInteger(); }

    // Uses EXPECT rather than ASSERT because it returns a value. A missing widget is recorded with
    // its object name, and null is returned.
    template <typename W> static W* child(const QDialog& form, const char* name) {
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QPushButton* button(const QDialog& f, const char* name) { return child<QPushButton>(f, name); }
    static QString caption(const QDialog& f) { return child<QGroupBox>(f, "GB_DataSets")->title(); }

    // The open set as the tables show it afterwards.
    void expectOpenSet(int32_t key, int cylinderRows, const QString& engine, const QString& type) {
        // After opening, both tables are filtered to the one key, the mean table is back on its
        // primary index with exactly one row, and the engine and engine-type cursors sit on the
        // set's engine.
        EXPECT_EQ(dm().OpenMeasureKey, key);
        const QString filter = QStringLiteral("MeasureKey = %1").arg(key);
        for (Table* t : {&dm().TBL_Mean, &dm().TBL_Measure}) {
            EXPECT_EQ(t->Filter(), filter) << t->TableName().toStdString();
            EXPECT_TRUE(t->Filtered()) << t->TableName().toStdString();
        }
        EXPECT_EQ(dm().TBL_Mean.RecordCount(), 1);
        EXPECT_EQ(dm().TBL_Mean.IndexName(), QString()) << "back to the primary order";
        EXPECT_EQ(dm().TBL_Measure.RecordCount(), cylinderRows);
        EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), engine);
        EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("Name").AsString(), type);
    }
    void expectNothingOpen() {
        // A failed open must leave no key recorded and neither table filtered, rather than one
        // table filtered and the other not.
        EXPECT_EQ(dm().OpenMeasureKey, 0);
        EXPECT_FALSE(dm().TBL_Mean.Filtered());
        EXPECT_FALSE(dm().TBL_Measure.Filtered());
    }
};

TEST_F(OpenDataSetTest, ListsTheEnginesSetsNewestFirstAndEqualTimesByKeyDescending) {
    qvnw::TFRM_OpenDataSet dialog(dm());
    // The caption counts the listed sets and names the engine. The message panel stays hidden
    // while there is at least one set.
    EXPECT_EQ(listedKeys(), (QList<int>{11, 12, 10, 13}));
    EXPECT_EQ(caption(dialog), "4 data and reference sets found for \"ME Port\"");
    EXPECT_TRUE(button(dialog, "BTN_OK")->isEnabled());
    EXPECT_FALSE(child<QLabel>(dialog, "PAN_Message")->isVisibleTo(&dialog));

    struct Case {
        qvnw::DataSetShow show;
        QList<int> keys;
        QString caption;
    };
    const Case cases[] = {
        {qvnw::DataSetShow::DataOnly, {11, 12, 10}, "3 data sets found for \"ME Port\""},
        // The word stays plural for one set.
        {qvnw::DataSetShow::ReferenceOnly, {13}, "1 reference sets found for \"ME Port\""},
        {qvnw::DataSetShow::DataAndReference,
         {11, 12, 10, 13},
         "4 data and reference sets found for \"ME Port\""},
    };
    // Each choice re-filters the same dialog in place. The reference set 13 appears only under the
    // choices that include reference sets.
    for (const Case& c : cases) {
        dialog.setShow(c.show);
        EXPECT_EQ(listedKeys(), c.keys) << c.caption.toStdString();
        EXPECT_EQ(caption(dialog), c.caption);
    }
}

TEST_F(OpenDataSetTest, AnEngineWithoutSetsShowsTheMessageAndCannotBeOpened) {
    qvnw::TFRM_OpenDataSet dialog(dm());
    // The engine cursor is moved after the dialog is built, and the caption, the message and the
    // buttons follow that move.
    ASSERT_TRUE(dm().TBL_Engines.FindKey({kStbd}));
    EXPECT_EQ(caption(dialog), "0 data and reference sets found for \"ME Stbd\"");
    QLabel* message = child<QLabel>(dialog, "PAN_Message");
    EXPECT_TRUE(message->isVisibleTo(&dialog));
    EXPECT_EQ(message->text(), "No data or reference sets found for \"ME Stbd\"");
    EXPECT_FALSE(child<QTableView>(dialog, "DBGrid_Mean")->isVisibleTo(&dialog));
    for (const char* name : {"BTN_OK", "BTN_Delete", "BTN_Reference"})
        EXPECT_FALSE(button(dialog, name)->isEnabled()) << name;
}

// A list longer than a screen, read by the grid a window at a time: every set at its place, newest first,
// under each "Show:" choice, and a set deleted far down leaves the one after it highlighted.
TEST_F(OpenDataSetTest, AListOfManySetsShowsEveryOneAtItsPlace) {
    // The 300 rows are inserted with SQL straight into the MeanData file rather than through
    // TBL_Mean, so the list must pick up rows its table cursor never appended. Rows with i % 10 ==
    // 0 are reference sets: 30 reference sets and 270 data sets.
    constexpr int kSets = 300;
    // Key 100 + i measured on day i from 1 January 2020; every tenth a reference set.
    for (int i = 0; i < kSets; ++i)
        sql(ventrix::schema::kMeanDataTable,
            "INSERT INTO MeanData (MeasureKey, EngineNo, MeasureDate, MeasureTime, Cylinders, Reference, "
            "WithFuel) VALUES (?, ?, ?, '08:00:00.000', '4', ?, 0)",
            {100 + i, kStbd, QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate), i % 10 == 0});
    // Only the single delete at the end of the test asks a question, and it is answered Yes.
    ScriptedResponder responder;
    responder.expectMessage("Do you really want to delete this dataset ?", mrYes);
    qvnw::TFRM_OpenDataSet dialog(dm());
    ASSERT_TRUE(dm().TBL_Engines.FindKey({kStbd}));
    QTableView* grid = child<QTableView>(dialog, "DBGrid_Mean");
    const QAbstractItemModel* list = grid->model();
    // The keys a choice lists, newest first, worked out from how they were made.
    const auto keys = [](bool data, bool reference) {
        // Counts i down from 299, so keys come out newest first, matching the list. For example,
        // the first data key is 399 and the first reference key is 390.
        QList<int> out;
        for (int i = kSets - 1; i >= 0; --i)
            if (i % 10 == 0 ? reference : data)
                out << 100 + i;
        return out;
    };
    struct Case {
        qvnw::DataSetShow show;
        QList<int> keys;
        const char* caption;
    };
    const Case cases[] = {
        {qvnw::DataSetShow::DataOnly, keys(true, false), "270 data sets found for \"ME Stbd\""},
        {qvnw::DataSetShow::ReferenceOnly, keys(false, true), "30 reference sets found for \"ME Stbd\""},
        {qvnw::DataSetShow::DataAndReference, keys(true, true),
         "300 data and reference sets found for \"ME Stbd\""},
    };
    // The same dialog and grid model serve all three choices, so the row count and the contents
    // must follow each setShow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        dialog.setShow(c.show);
        EXPECT_EQ(caption(dialog), c.caption);
        ASSERT_EQ(list->rowCount(), c.keys.size());
        // Column 0 is the reference flag. Rows are read from the last upward, so the model must
        // produce far rows before near ones.
        for (int r = list->rowCount() - 1; r >= 0; --r) {
            const bool reference = (c.keys[r] - 100) % 10 == 0;
            ASSERT_EQ(list->data(list->index(r, 0)).toString(), reference ? "Yes" : "No") << "row " << r;
        }
        EXPECT_EQ(listedKeys(), c.keys);
        // Selecting a row in the grid must move TBL_Mean to that set, and column 1 must show that
        // set's date as the field displays it. Rows past the end are skipped, which drops 63 to 65
        // for the 30 reference sets.
        for (int r : {0, 63, 64, 65, int(c.keys.size()) - 1}) {
            if (r >= c.keys.size())
                continue;
            grid->selectRow(r);
            EXPECT_EQ(currentKey(), c.keys[r]) << "row " << r;
            EXPECT_EQ(list->data(list->index(r, 1)).toString(),
                      dm().TBL_Mean.FieldByName("MeasureDate").DisplayText());
        }
    }
    // Row 200 is set 399 - 200 = 199; the set after it in the list is 198.
    grid->selectRow(200);
    // The selected row is 200 of 300 under DataAndReference, the last choice applied in the loop.
    ASSERT_EQ(currentKey(), 199);
    button(dialog, "BTN_Delete")->click();
    EXPECT_EQ(rowsWithKey(ventrix::schema::kMeanDataTable, 199), 0);
    // After the delete, the next set moves up into row 200 and stays highlighted, and the count in
    // the caption drops by one.
    EXPECT_EQ(currentKey(), 198);
    EXPECT_EQ(grid->currentIndex().row(), 200);
    EXPECT_EQ(list->rowCount(), kSets - 1);
    EXPECT_EQ(caption(dialog), "299 data and reference sets found for \"ME Stbd\"");
}

TEST_F(OpenDataSetTest, OpeningAPickedSetFiltersBothTablesAndPositionsEngineAndType) {
    // No question is asked in this test. The dialog closes at the end of the block, so what is
    // checked afterwards is the state it leaves behind.
    ScriptedResponder responder;
    {
        qvnw::TFRM_OpenDataSet dialog(dm());
        // Rows: 11, 12, 10, 13; the second is picked in the list as the user would.
        child<QTableView>(dialog, "DBGrid_Mean")->selectRow(1);
        // Row 1 of 11, 12, 10, 13 is set 12.
        ASSERT_EQ(currentKey(), 12);
        button(dialog, "BTN_OK")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    expectOpenSet(12, 6, "ME Port", "Inline6");
}

TEST_F(OpenDataSetTest, TheOpenSetIsHighlightedWhenTheDialogOpens) {
    dm().OpenMeasureKey = 10;
    qvnw::TFRM_OpenDataSet dialog(dm());
    EXPECT_EQ(currentKey(), 10);
}

TEST_F(OpenDataSetTest, DeleteTakesTheSetFromBothTablesAndLeavesTheOthers) {
    // The two answers are used in order: the first click is refused and must change nothing, and
    // the second deletes the set.
    ScriptedResponder responder;
    responder.expectMessage("Do you really want to delete this dataset ?", mrNo);
    responder.expectMessage("Do you really want to delete this dataset ?", mrYes);
    qvnw::TFRM_OpenDataSet dialog(dm());
    ASSERT_TRUE(dm().TBL_Mean.Locate("MeasureKey", 12));
    button(dialog, "BTN_Delete")->click(); // No
    EXPECT_EQ(rowsWithKey(ventrix::schema::kMeanDataTable, 12), 1);
    EXPECT_EQ(rowsWithKey(ventrix::schema::kMeasDataTable, 12), 6);

    button(dialog, "BTN_Delete")->click(); // Yes
    EXPECT_EQ(rowsWithKey(ventrix::schema::kMeanDataTable, 12), 0);
    EXPECT_EQ(rowsWithKey(ventrix::schema::kMeasDataTable, 12), 0);
    // Set 12's mean and cylinder rows go, and every other "ME Port" set keeps one mean row and six
    // cylinder rows. This includes the calibration set, which is not in the list.
    for (int32_t older : {10, 11, 13, kCalibration}) {
        EXPECT_EQ(rowsWithKey(ventrix::schema::kMeanDataTable, older), 1) << older;
        EXPECT_EQ(rowsWithKey(ventrix::schema::kMeasDataTable, older), 6) << older;
    }
    EXPECT_EQ(listedKeys(), (QList<int>{11, 10, 13}));
    // Set 10 followed 12 in the list, so it becomes current.
    EXPECT_EQ(currentKey(), 10) << "the row that followed the deleted one";
    EXPECT_EQ(caption(dialog), "3 data and reference sets found for \"ME Port\"");
}

TEST_F(OpenDataSetTest, AReferenceSetCannotBeDeletedAndLosingItsMarkTakesItOffTheReferenceList) {
    ScriptedResponder responder;
    responder.expectMessage("Do you want to remove the reference mark for this data set?", mrYes);
    qvnw::TFRM_OpenDataSet dialog(dm());
    dialog.setShow(qvnw::DataSetShow::ReferenceOnly);
    // Under ReferenceOnly the list holds only set 13. Delete is disabled and the reference
    // button's tooltip changes to offer removing the mark.
    ASSERT_EQ(currentKey(), 13);
    EXPECT_FALSE(button(dialog, "BTN_Delete")->isEnabled());
    EXPECT_EQ(button(dialog, "BTN_Reference")->toolTip(),
              "Remove the reference mark for highlighted reference set");
    button(dialog, "BTN_Reference")->click();
    // Once the mark is removed, set 13 leaves the reference-only list and the stored Reference
    // value reads "0".
    EXPECT_EQ(caption(dialog), "0 reference sets found for \"ME Port\"");
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable, "SELECT Reference FROM MeanData WHERE MeasureKey = 13"),
              QStringList{"0"});
}

TEST_F(OpenDataSetTest, CancelReopensTheTDCCalibrationSetThatWasOpen) {
    // As the TDC calibration leaves the tables.
    dm().OpenMeasureKey = kCalibration;
    // The mean filter selects negative keys of engine 1, unlike the plain key filter the dialog
    // sets when it opens a set. The engine cursor is left on "ME Stbd".
    dm().TBL_Mean.setFilter("(EngineNo=1) and (MeasureKey < 0)");
    dm().TBL_Mean.setFiltered(true);
    dm().TBL_Measure.setFilter("MeasureKey = -3");
    dm().TBL_Measure.setFiltered(true);
    ASSERT_TRUE(dm().TBL_Engines.FindKey({kStbd}));
    {
        qvnw::TFRM_OpenDataSet dialog(dm());
        // The cursor moves back to "ME Port" before Cancel. The reopened calibration set ends up
        // with the single key filter on both tables and six cylinder rows.
        ASSERT_TRUE(dm().TBL_Engines.FindKey({kPort}));
        button(dialog, "BTN_Cancel")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    expectOpenSet(kCalibration, 6, "ME Port", "Inline6");
}

TEST_F(OpenDataSetTest, CancelAfterMovingToAnotherEngineReopensThePreviousSet) {
    // Set 11 is recorded as open, but no filter is set before the dialog is built.
    dm().OpenMeasureKey = 11;
    {
        qvnw::TFRM_OpenDataSet dialog(dm());
        // Moving to "ME Stbd" inside the dialog and then rejecting must bring back set 11 together
        // with its own engine and type.
        ASSERT_TRUE(dm().TBL_Engines.FindKey({kStbd}));
        dialog.reject();
    }
    expectOpenSet(11, 6, "ME Port", "Inline6");
}

TEST_F(OpenDataSetTest, ASetWhoseEngineIsGoneIsNotLeftHalfOpen) {
    ScriptedResponder responder;
    // Rejecting tries to reopen the orphan set, and the failed engine lookup is reported in a
    // message that is answered with OK.
    responder.expectMessage("FindKey failed for TBL_Engines in OpenDataSet.BTN_OKClick (", mrOk);
    dm().OpenMeasureKey = kOrphan;
    {
        qvnw::TFRM_OpenDataSet dialog(dm());
        dialog.reject();
    }
    expectNothingOpen();
}

TEST_F(OpenDataSetTest, ASetWhoseEngineTypeIsGoneIsNotLeftHalfOpen) {
    ScriptedResponder responder;
    responder.expectMessage("FindKey failed for TBL_EngineTypes in OpenDataSet.BTN_OKClick (Gone)", mrOk);
    // With "Aux" current, its single set is listed. Accepting then fails at the type lookup, and
    // the message names the missing type "Gone".
    ASSERT_TRUE(dm().TBL_Engines.FindKey({kAux}));
    {
        qvnw::TFRM_OpenDataSet dialog(dm());
        ASSERT_EQ(currentKey(), kAuxSet);
        dialog.accept();
    }
    expectNothingOpen();
}

TEST_F(OpenDataSetTest, TheVerifiedColumnFollowsTheApprovalSetting) {
    for (const bool approval : {false, true}) {
        // Column 7 is the Verified column. Showing it narrows columns 0 and 6 by 9 each (41 to 32,
        // 102 to 93), and its header text is set either way.
        setGeneralFlag("ActivateDatasetApproved", approval);
        qvnw::TFRM_OpenDataSet dialog(dm());
        const QTableView* grid = child<QTableView>(dialog, "DBGrid_Mean");
        EXPECT_EQ(grid->isColumnHidden(7), !approval);
        EXPECT_EQ(grid->columnWidth(0), approval ? 32 : 41);
        EXPECT_EQ(grid->columnWidth(6), approval ? 93 : 102);
        EXPECT_EQ(grid->model()->headerData(7, Qt::Horizontal).toString(), "Verified");
    }
}

} // namespace

// Every logical column reads "Yes" or "No", never the stored "True"/"False".
TEST_F(OpenDataSetTest, LogicalColumnsShowYesOrNo) {
    // Approval and fuel are both switched on, so the Fuel column 4 and the Verified column 7 are
    // shown. The edit goes to "ME Port", the engine SetUp left current. Every stored value is
    // false except set 13's reference mark.
    setGeneralFlag("ActivateDatasetApproved", true);
    platform::db::Table& engines = dm().TBL_Engines;
    platform::db::editAndPost(engines, [&] { engines.FieldByName("DoMeasureFuel").setAsBoolean(true); });
    qvnw::TFRM_OpenDataSet dialog(dm());
    const QAbstractItemModel* list = child<QTableView>(dialog, "DBGrid_Mean")->model();
    const QList<int> keys = listedKeys();
    ASSERT_EQ(keys, (QList<int>{11, 12, 10, 13}));
    for (int row = 0; row < list->rowCount(); ++row) {
        const QString reference = keys[row] == 13 ? "Yes" : "No";
        EXPECT_EQ(list->index(row, 0).data().toString(), reference) << keys[row];
        EXPECT_EQ(list->index(row, 4).data().toString(), "No") << "Fuel of " << keys[row];
        EXPECT_EQ(list->index(row, 7).data().toString(), "No") << "Verified of " << keys[row];
    }
}

// The dialog is as wide as its list: every column shows whole, with and without the optional ones.
TEST_F(OpenDataSetTest, EveryColumnOfTheListLiesInsideTheGrid) {
    // All four combinations of the optional columns. The settings and the engine edit are made
    // before each dialog is built.
    for (const bool approval : {false, true}) {
        for (const bool fuel : {false, true}) {
            setGeneralFlag("ActivateDatasetApproved", approval);
            platform::db::Table& engines = dm().TBL_Engines;
            ASSERT_TRUE(engines.FindKey({kPort}));
            platform::db::editAndPost(engines,
                                      [&] { engines.FieldByName("DoMeasureFuel").setAsBoolean(fuel); });
            qvnw::TFRM_OpenDataSet dialog(dm());
            // The dialog is shown and pending events are processed, so the header has its real
            // section sizes and the viewport its final width.
            dialog.show();
            QCoreApplication::processEvents();
            const QTableView* grid = child<QTableView>(dialog, "DBGrid_Mean");
            const QHeaderView* header = grid->horizontalHeader();
            int last = -1;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c))
                    last = c;
            // Columns 0 to 6 are always shown, so the last visible column is at least 6.
            ASSERT_GE(last, 6);
            EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last),
                      grid->viewport()->width())
                << "approval " << approval << ", fuel " << fuel;
            // A zero header offset means the grid is not scrolled sideways, so the last column
            // fits without scrolling.
            EXPECT_EQ(header->offset(), 0);
            dialog.reject();
        }
    }
}
