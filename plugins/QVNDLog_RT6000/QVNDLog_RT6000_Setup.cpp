/*
 * Holds the set-up logic for communication boxes and engine boxes and their analog and counter
 * channels, working on the plug-in's datalogger tables and the main data module. The constructor
 * repairs the first communication box's serial settings, builds the sensor and pick lists, and
 * filters the channel tables on the first engine box and the engine channels on the current
 * engine. Add, delete and edit methods change rows through the platform::db helpers, then
 * re-filter the channel tables and rebuild the source pick list so both follow the current engine
 * box. Cell clicks set the Clear button's state, and ClearChannel reads it. OK posts the pending
 * edits, Cancel drops them, and the destructor removes the after-scroll handler the constructor
 * installed.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Setup.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupRows.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <functional>

namespace rt6000 {

using namespace setuprows;
using platform::ui::Buttons;
using platform::ui::DialogType;

// Criticality 1 shows the row's message in the error box as well.
void setupRow(const char* routine, const QString& message, uint8_t criticality) {
    // The unit is always kSetupUnit; the two empty fields of the row are left unset here.
    ventrix::dataloggerkit::writeRow(
        {QString::fromLatin1(kSetupUnit), QString::fromLatin1(routine), message, {}, {}, criticality});
}

namespace {

// Runs work on every channel row of an engine box, each found by its key on the unfiltered table (work may
// move the row out of any filter or delete it).
void forEachBoxRow(Table& t, int serial, const std::function<void()>& work) {
    // Serial and number together form the channel key, so each row is found again by FindKey
    // rather than walked in place; deleting the current row inside a plain First/Next loop would
    // skip rows. The filter stays off on return, and callers re-filter through followEngineBox.
    if (!t.Active())
        return;
    t.setFiltered(false);
    // Counters.DB numbers its rows by Counter and the analog table by Channel, so the field is
    // chosen by which one the table has.
    const QString numberField = t.fieldNames().contains(QStringLiteral("Counter"))
                                    ? QStringLiteral("Counter")
                                    : QStringLiteral("Channel");
    QList<int> numbers;
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(QStringLiteral("SerialNo")).AsInteger() == serial)
            numbers << t.FieldByName(numberField).AsInteger();
    for (int number : numbers)
        if (t.FindKey({serial, number}))
            work();
}

} // namespace

TRt6000Setup::TRt6000Setup(TDM_Datalogger& datalogger, qvnw::TDM_QVNW& main, SetupForm form)
    : dl(datalogger), dm(main), form_(form) {
    for (Table* t : {&dl.TBL_ABoxes, &dl.TBL_BBoxes, &dl.TBL_CBoxes})
        if (t->Active())
            t->First();
    // The first communication box gets serial settings the link can use; OK posts them.
    if (hasRow(dl.TBL_ABoxes)) {
        Table& a = dl.TBL_ABoxes;
        // The row stays in edit here; OK posts the repaired values and Cancel drops them.
        a.Edit();
        const auto repair = [&](const char* field, bool wrong, const QVariant& value) {
            if (wrong)
                a.FieldByName(QLatin1String(field)).setAsString(value.toString());
        };
        // A value is replaced only when it is wrong: port 0 becomes 1 and baud 0 becomes 115200,
        // while data bits other than 8 become 8 and parity other than "None" becomes "None".
        repair("SerialCOMPort", a.FieldByName("SerialCOMPort").AsInteger() == 0, 1);
        repair("SerialBaudRate", a.FieldByName("SerialBaudRate").AsInteger() == 0, 115200);
        repair("SerialDataBits", a.FieldByName("SerialDataBits").AsInteger() != 8, 8);
        repair("SerialStopBits", a.FieldByName("SerialStopBits").AsInteger() != 1, 1);
        repair("SerialParity", text(a, "SerialParity") != QLatin1String("None"), QStringLiteral("None"));
    }
    fillSensorLists();
    // The handler captures this, so the destructor must clear it; it recomputes the detail page
    // each time the current communication box changes.
    dl.TBL_ABoxes.setAfterScroll([this](Table&) { PCConnTypeChange(); });

    // The three sensor-type handlers read the C-box row, so they run only when one exists.
    if (hasRow(dl.TBL_CBoxes)) {
        CylSensorTypeChange(text(dl.TBL_CBoxes, "CylSensorType"));
        FuelSensorTypeChange(text(dl.TBL_CBoxes, "FuelSensorType"));
        CylTempSensorTypeChange(text(dl.TBL_CBoxes, "CylTSensorType"));
    }
    applyCylEnabling();
    PCConnTypeChange();

    FillAnalogSignalType(&analogTypes);
    FillEngineChDisplayType(&displayTypes);
    FillSourcePickList();
    // Serial 0 is used when there is no engine box; AddEngineDatalogger and EditSerialNo never
    // store 0, so their channels stay hidden.
    filterChannels(hasRow(dl.TBL_BBoxes) ? dl.TBL_BBoxes.FieldByName("SerialNo").AsInteger() : 0);
    if (dm.TBL_Engines.Active() && (dm.TBL_Engines.Eof() && dm.TBL_Engines.Bof()))
        dm.TBL_Engines.First();
    FillCylinderPickList();
    filterEngineChannels();

    ShortString tabs{};
    GetSystemScreenTabs(&tabs, 255);
    // Empty entries are dropped, so "A,,B" yields the tabs A and B.
    for (const QString& tab : corvel::fromShortString(&tabs).split(u','))
        if (!tab.isEmpty())
            screenTabs << tab;
    // The refresh is skipped while the engine row is in edit, which keeps its pending change.
    if (dm.TBL_Engines.Active() && !editing(dm.TBL_Engines))
        dm.TBL_Engines.Refresh();
}

TRt6000Setup::~TRt6000Setup() {
    dl.TBL_ABoxes.setAfterScroll({});
}

void TRt6000Setup::fillSensorLists() {
    cylSensorTypes.clear();
    fuelSensorTypes.clear();
    cylTempSensorTypes.clear();
    Table& s = dl.TBL_Sensors;
    if (!s.Active())
        return;
    // The whole catalogue is read unfiltered. Types other than Cyl, Fuel and Cylt are ignored, and
    // the cursor ends past the last row.
    s.setFiltered(false);
    for (s.First(); !s.Eof(); s.Next()) {
        const QString type = text(s, "Type");
        const QString name = text(s, "Name");
        if (type == QLatin1String("Cyl"))
            cylSensorTypes << name;
        else if (type == QLatin1String("Fuel"))
            fuelSensorTypes << name;
        else if (type == QLatin1String("Cylt"))
            cylTempSensorTypes << name;
    }
}

void TRt6000Setup::FillSourcePickList() {
    // The two fixed sources come first, then each engine box serial in table order; boxes 12 and
    // 40 give JQD, MRX, 12, 40.
    sourcePickList = QStringList{QStringLiteral("JQD"), QStringLiteral("MRX")};
    Table& b = dl.TBL_BBoxes;
    if (!b.Active())
        return;
    // The bookmark returns the grid to the box it showed, if that row still exists.
    const platform::db::Bookmark here = b.GetBookmark();
    for (b.First(); !b.Eof(); b.Next())
        sourcePickList << text(b, "SerialNo");
    if (b.BookmarkValid(here))
        b.GotoBookmark(here);
}

void TRt6000Setup::FillCylinderPickList() {
    cylinderPickList.clear();
    if (!hasRow(dm.TBL_Engines))
        return;
    // The cylinder count comes from the engine type named by the current engine; 6 gives the list
    // "1" to "6", and a failed lookup leaves the list empty.
    const QVariant cylinders = dm.TBL_EngineTypes.Lookup(
        QStringLiteral("Name"), {text(dm.TBL_Engines, "EngineType")}, QStringLiteral("NoOfCylinders"));
    for (int i = 1; cylinders.isValid() && i <= cylinders.toInt(); ++i)
        cylinderPickList << QString::number(i);
}

void TRt6000Setup::filterChannels(int serial) {
    // The channel tables show only the engine box in view.
    const QString filter = QStringLiteral("SerialNo = ") + QString::number(serial);
    for (Table* t : {&dl.TBL_Analog, &dl.TBL_Counters}) {
        if (!t->Active())
            continue;
        t->setFilter(filter);
        t->setFiltered(true);
        t->First();
    }
}

void TRt6000Setup::filterEngineChannels() {
    Table& c = dm.TBL_EngineChannels;
    if (!c.Active())
        return;
    const QString name = hasRow(dm.TBL_Engines) ? text(dm.TBL_Engines, "Name") : QString();
    // Quotes in the name are doubled, so Bay'1 becomes 'Bay''1'; with no engine the filter is
    // EngineName = '', which matches only unnamed rows.
    c.setFilter(QStringLiteral("EngineName = '") + QString(name).replace(u'\'', QStringLiteral("''")) +
                QStringLiteral("'"));
    c.setFiltered(true);
    c.First();
}

// ---- communication boxes ----

void TRt6000Setup::PCConnTypeChange() {
    static const QStringList kTypes{QStringLiteral("RS-232"), QStringLiteral("USB")};
    // An appended row that is still in edit counts too. Any connection text other than the two
    // listed gives indexOf -1 and hides the page.
    commDetailsPage_ = hasRow(dl.TBL_ABoxes) || editing(dl.TBL_ABoxes)
                           ? int(kTypes.indexOf(text(dl.TBL_ABoxes, "PCConnectionType")))
                           : -1;
}

void TRt6000Setup::AddNetwork() {
    QString id;
    if (!platform::ui::InputQuery(QStringLiteral("New network"), QStringLiteral("New network name"), id))
        return;
    Table& a = dl.TBL_ABoxes;
    // A blank or whitespace-only ID is refused, as is one already used as a key.
    if (id.trimmed().isEmpty() || a.FindKey({id})) {
        platform::ui::ShowMessage(QStringLiteral("You must specify a unique network ID"));
        return;
    }
    // The new network stays unposted until OK, with the same serial defaults the constructor
    // repairs to.
    a.Append();
    setText(a, "NetworkID", id);
    setText(a, "SerialParity", QStringLiteral("None"));
    setNumber(a, "SerialBaudRate", 115200);
    setNumber(a, "SerialStopBits", 1);
    setNumber(a, "SerialDataBits", 8);
    setText(a, "PCConnectionType", QStringLiteral("RS-232"));
    PCConnTypeChange();
}

void TRt6000Setup::DeleteNetwork() {
    Table& a = dl.TBL_ABoxes;
    if (!hasRow(a) && !editing(a))
        return;
    if (!askYes(QStringLiteral("Are you sure that you want to delete network ") + kQuote +
                text(a, "NetworkID") + kQuote))
        return;
    // An appended row that was never posted is cancelled, since there is nothing stored to delete.
    if (a.State() == DataSetState::Insert)
        a.Cancel();
    else
        platform::db::deleteOrRaise(a);
    PCConnTypeChange();
}

// ---- engine dataloggers ----

QString TRt6000Setup::askNewSerial(Table& t, const QString& caption, const QString& prompt, int maxSerial) {
    QString answer;
    if (!platform::ui::InputQuery(caption, prompt, answer))
        return {};
    // The answer is trimmed and parsed strictly: "12a" and "3.5" fail, "40000" exceeds a maximum
    // of 32767, and " 007 " comes back as "7".
    answer = answer.trimmed();
    const QString unique = QStringLiteral("You must specify a unique datalogger serial number");
    if (answer.isEmpty()) {
        platform::ui::ShowMessage(unique);
        return {};
    }
    bool whole = false;
    const int serial = answer.toInt(&whole);
    if (!whole || serial < 1 || serial > maxSerial) {
        platform::ui::MessageDlg(
            kQuote + answer + kQuote +
                QStringLiteral(" is not a valid serial number. Enter a whole number from 1 "
                               "to ") +
                QString::number(maxSerial) + QStringLiteral("."),
            DialogType::Error, Buttons::OK);
        return {};
    }
    // The lookup searches the whole table for the serial, whatever the current row.
    if (t.Lookup(QStringLiteral("SerialNo"), {serial}, QStringLiteral("SerialNo")).isValid()) {
        platform::ui::ShowMessage(unique);
        return {};
    }
    return QString::number(serial);
}

void TRt6000Setup::AddEngineDatalogger() {
    // Channel rows hold the serial number in 16 bits.
    const QString serial = askNewSerial(dl.TBL_BBoxes, QStringLiteral("New engine datalogger"),
                                        QStringLiteral("New engine datalogger serial number"), 32767);
    if (serial.isEmpty())
        return;
    const int number = serial.toInt();
    // Unlike a network, the engine box is posted at once, so its channel rows can refer to it.
    platform::db::appendAndPost(dl.TBL_BBoxes, [&] {
        setNumber(dl.TBL_BBoxes, "SerialNo", number);
        setNumber(dl.TBL_BBoxes, "MaxRetries", 3);
        setNumber(dl.TBL_BBoxes, "LoadResistor", 240);
    });
    // Filtering on the new serial first makes IsEmpty test only this box's channels. Channel 0
    // gets 4-20 mA and 0 to 4 bar defaults, while channels 1 to 4 get only their key.
    filterChannels(number);
    Table& analog = dl.TBL_Analog;
    if (analog.Active() && analog.IsEmpty()) {
        platform::db::appendAndPost(analog, [&] {
            setNumber(analog, "SerialNo", number);
            setNumber(analog, "Channel", 0);
            setNumber(analog, "MinRange", 0);
            setNumber(analog, "MaxRange", 4);
            setText(analog, "RangeUnit", QStringLiteral("bar"));
            setText(analog, "Type", QStringLiteral("4-20mA"));
            setNumber(analog, "Error", 0.5);
            setNumber(analog, "Slope", 1);
            setNumber(analog, "Offset", 0);
        });
        for (int channel = 1; channel <= 4; ++channel)
            platform::db::appendAndPost(analog, [&] {
                setNumber(analog, "SerialNo", number);
                setNumber(analog, "Channel", channel);
            });
    }
    Table& counters = dl.TBL_Counters;
    if (counters.Active() && counters.IsEmpty())
        platform::db::appendAndPost(counters, [&] {
            setNumber(counters, "SerialNo", number);
            setNumber(counters, "Counter", 0);
        });
    // The filter is applied again so both grids start at the first of the new rows.
    filterChannels(number);
    FillSourcePickList();
}

void TRt6000Setup::DeleteEngineDatalogger() {
    Table& b = dl.TBL_BBoxes;
    if (!hasRow(b))
        return;
    const QString serial = text(b, "SerialNo");
    if (askYes(QStringLiteral("Are you sure that you want to delete engine datalogger ") + kQuote + serial +
               kQuote)) {
        // Channel rows go before the box row. A failure stops at that row, earlier deletions stay,
        // and deleteFailed reports it.
        try {
            for (Table* t : {&dl.TBL_Analog, &dl.TBL_Counters})
                forEachBoxRow(*t, serial.toInt(), [t] { platform::db::deleteOrRaise(*t); });
            platform::db::deleteOrRaise(b);
        } catch (const std::exception& e) {
            deleteFailed("BTN_DeleteEngineDataloggerClick", e);
        }
    }
    // This runs even after a refusal or failure, because forEachBoxRow leaves the channel filters
    // off.
    followEngineBox();
    FillSourcePickList();
}

void TRt6000Setup::EditSerialNo() {
    Table& b = dl.TBL_BBoxes;
    if (!hasRow(b))
        return;
    const QString old = text(b, "SerialNo");
    const QString answer =
        platform::ui::InputBox(QStringLiteral("Engine Datalogger(B-Box) Serial Number"),
                               QStringLiteral("Change serial number from ") + old + QStringLiteral(" to:"),
                               old)
            .trimmed();
    bool whole = false;
    const int serial = answer.toInt(&whole);
    if (!whole) {
        platform::ui::MessageDlg(
            QStringLiteral("Serial Number is not a valid number. Routine will be aborted."),
            DialogType::Error, Buttons::OK);
        followEngineBox();
        return;
    }
    // The range matches AddEngineDatalogger's maximum, so a serial always fits the 16-bit channel
    // field.
    if (serial < 1 || serial > 32767) {
        platform::ui::MessageDlg(QStringLiteral("Serial Number must lie between 1 and 32767. Routine will be "
                                                "aborted."),
                                 DialogType::Error, Buttons::OK);
        followEngineBox();
        return;
    }
    // Entering the current serial again also counts as existing, so it is refused.
    if (b.Lookup(QStringLiteral("SerialNo"), {serial}, QStringLiteral("SerialNo")).isValid()) {
        platform::ui::MessageDlg(QStringLiteral("Serial Number already exists. Routine will be aborted."),
                                 DialogType::Error, Buttons::OK);
        followEngineBox();
        return;
    }
    // The box row is found again by its old serial so the final edit changes it; its channel rows
    // are renamed first and then the box row.
    b.FindKey({old.toInt()});
    for (Table* t : {&dl.TBL_Analog, &dl.TBL_Counters})
        forEachBoxRow(*t, old.toInt(), [t, serial] {
            platform::db::editAndPost(*t, [&] { setNumber(*t, "SerialNo", serial); });
        });
    platform::db::editAndPost(b, [&] { setNumber(b, "SerialNo", serial); });
    followEngineBox();
    FillSourcePickList();
}

void TRt6000Setup::followEngineBox() {
    filterChannels(hasRow(dl.TBL_BBoxes) ? dl.TBL_BBoxes.FieldByName("SerialNo").AsInteger() : 0);
}

void TRt6000Setup::analogCellClick() {
    // These settings decide which table ClearChannel acts on.
    clearCaption_ = QStringLiteral("Clear analog");
    clearVisible_ = true;
    clearChannelTable_ = QStringLiteral("TBL_Analog");
}

void TRt6000Setup::counterCellClick() {
    clearCaption_ = QStringLiteral("Clear counter");
    clearVisible_ = true;
    clearChannelTable_ = QStringLiteral("TBL_Counters");
}

void TRt6000Setup::ClearChannel() {
    const bool counter = clearChannelTable_ == QLatin1String("TBL_Counters");
    // Before any cell click the table name is empty, and nothing happens.
    if (!counter && clearChannelTable_ != QLatin1String("TBL_Analog"))
        return;
    Table& t = counter ? dl.TBL_Counters : dl.TBL_Analog;
    if (!hasRow(t))
        return;
    const char* numberField = counter ? "Counter" : "Channel";
    const int serial = t.FieldByName("SerialNo").AsInteger();
    const int number = t.FieldByName(QLatin1String(numberField)).AsInteger();
    const QString question = counter
                                 ? QStringLiteral("Are you sure you want to clear setup of counter ")
                                 : QStringLiteral("Are you sure you want to clear setup of analog channel ");
    if (platform::ui::MessageDlg(question + QString::number(number) + QStringLiteral("?"),
                                 DialogType::Confirmation, Buttons::YesNo) == platform::ui::mrYes) {
        // Clearing deletes the channel row and appends one with only its key, so every other
        // setting of that channel is lost.
        platform::db::deleteOrRaise(t);
        platform::db::appendAndPost(t, [&] {
            setNumber(t, "SerialNo", serial);
            setNumber(t, numberField, number);
        });
    }
    // Disabled even after No, until channelColEnter enables it again.
    clearEnabled_ = false;
}

bool TRt6000Setup::OK() {
    try {
        // Tables are posted in this order; the first failure stops the loop, and later tables stay
        // in edit.
        for (Table* t : {&dl.TBL_ABoxes, &dl.TBL_BBoxes, &dl.TBL_CBoxes, &dm.TBL_Engines})
            if (editing(*t))
                platform::db::postOrRaise(*t);
        return true;
    } catch (const std::exception& e) {
        const QString message =
            QStringLiteral("Cannot save datalogger values ") + QString::fromUtf8(e.what());
        // The message carries the exception text, and false keeps the set-up open.
        setupRow("BTN_OKClick", message, corvel::errSimpleBox);
        return false;
    }
}

void TRt6000Setup::Cancel() {
    // Pending engine channel edits are dropped here as well, although OK does not post them.
    for (Table* t : {&dl.TBL_ABoxes, &dl.TBL_BBoxes, &dl.TBL_CBoxes, &dm.TBL_Engines, &dm.TBL_EngineChannels})
        if (editing(*t))
            t->Cancel();
}

} // namespace rt6000
