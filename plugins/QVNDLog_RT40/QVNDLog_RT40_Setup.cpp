/*
 * Holds the logic of the datalogger-chain set-up over the chains table. The constructor installs a
 * before-post hook that asks before saving, and the destructor puts back the previous hook. The
 * type handlers set which editors are enabled and, only while a row is in Edit or Insert, write
 * that type's default sensitivities and units into the row. askSave_ decides whether the hook
 * asks: it is off during construction, on afterwards and off again once OK is chosen. AddChain,
 * DeleteChain, OK, Cancel and moveTo change the row or state and then re-run the handlers so the
 * flags match the current row.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Setup.h"

#include "platform/db/DbErrors.h"
#include "platform/db/RowReader.h"
#include "platform/ui/Dialogs.h"

#include <cmath>

namespace rt40 {

using platform::db::DataSetState;
using platform::ui::Button;
using platform::ui::Buttons;
using platform::ui::DialogType;

// The 1e-9 nudge keeps binary rounding from dropping a cent. For example, 0.29 * 100 is
// 28.999999999999996, which would truncate to 28; with the nudge it becomes 29, giving 0.29.
// Likewise 86.18375 becomes 86.18.
double truncatedToCents(double value) {
    return std::trunc(value * 100.0 + 1e-9) / 100.0;
}

TRt40Setup::TRt40Setup(platform::db::Table& chains, bool userConfigOnly)
    : t_(chains), userConfigOnly_(userConfigOnly) {
    // The pages can be used only when the table is open and has at least one row.
    pagesEnabled_ = t_.Active() && t_.RecordCount() > 0;
    // Saved so that the destructor can restore it.
    previousBeforePost_ = t_.BeforePost();
    t_.setBeforePost([this](platform::db::Table&) {
        // With askSave_ off, the post goes ahead without a question.
        if (!askSave_)
            return;
        const auto answer = platform::ui::MessageDlg(QStringLiteral("Save changes to \"") + text("Name") +
                                                         QStringLiteral("\" ?"),
                                                     DialogType::Confirmation, Buttons::YesNo);
        // Any answer but Yes throws EAbort out of the hook, so the row is not posted.
        if (answer != platform::ui::mrYes)
            throw platform::db::EAbort();
    });
    // The handlers below run on the first row, so the editable flags match it from the start.
    if (t_.Active())
        t_.First();
    applyTypeHandlers();
    // Set last, so nothing posted during construction was asked about.
    askSave_ = true;
}

TRt40Setup::~TRt40Setup() {
    t_.setBeforePost(previousBeforePost_);
}

bool TRt40Setup::editing() const {
    // Insert counts as editing, so a newly appended row also gets defaults written.
    return t_.State() == DataSetState::Edit || t_.State() == DataSetState::Insert;
}

void TRt40Setup::set(const char* field, const QVariant& value) {
    platform::db::Field& f = t_.FieldByName(QLatin1String(field));
    // Double values go in as floats and everything else as text. For example,
    // set("FuelSensorOffset", 4.0) is stored as a float and set("Name", name) as a string.
    if (value.typeId() == QMetaType::Double)
        f.setAsFloat(value.toDouble());
    else
        f.setAsString(value.toString());
}

QString TRt40Setup::text(const char* field) const {
    return platform::db::row::text(t_, field);
}

void TRt40Setup::applyTypeHandlers() {
    // Does nothing on a closed table or when there is no current row.
    if (!t_.Active() || t_.Eof())
        return;
    // The stored type strings re-run their handlers. Outside editing this only sets flags, so the
    // stored values are left as they are.
    FuelSensorTypeChange(text("FuelSensorType"));
    ScavAirSensorTypeChange(text("ScavAirSensorType"));
    AmplifierTypeChange(text("AmplifierType"));
}

void TRt40Setup::FuelSensorTypeChange(const QString& type) {
    struct Default {
        const char* type;
        double mult;
        const char* multUnit;
        double offset;
        const char* offsetUnit;
        bool multEditable;
    };
    static const Default known[] = {
        {"N/A", 0, "", 0, "", false},
        {"Omega PX605-20K", 86.18375, "bar/mA", 4.0, "mA", false},
        {"ScanSense PS2000", 75.0, "bar/mA", 4.0, "mA", false},
        {"Intersonde GX-22", 0, "mV/V", 1.0, "mA", true},
        {"IPT-01 1000 bar", 62.5, "bar/mA", 4.0, "mA", false},
        {"Special 0-1500 bar", 93.75, "bar/mA", 4.0, "mA", false},
    };
    // d stays null when the type matches none of the known entries.
    const Default* d = nullptr;
    for (const Default& k : known)
        if (type == QLatin1String(k.type))
            d = &k;
    // The fallback for an unknown, non-empty type: zero values, "(unit)" units, and both editors
    // enabled.
    Default other{"", 0, "(unit)", 0, "(unit)", true};
    if (!d) {
        // An empty type returns before any flag is touched.
        if (type.isEmpty())
            return;
        platform::ui::ShowMessage(
            QStringLiteral("This fuel sensor is not supported - please check \"OnChange\" "
                           "routine for fuel sensor type"));
        d = &other;
    }
    fuelSensitivityEditable = d->multEditable;
    // The offset is editable only for the fallback; the sensitivity is editable for the fallback
    // and for Intersonde GX-22.
    fuelOffsetEditable = d == &other;
    // Outside Edit or Insert only the flags change.
    if (!editing())
        return;
    set("FuelSensorType", type);
    set("FuelSensorMult", truncatedToCents(d->mult));
    set("FuelSensorMultUnit", QString::fromLatin1(d->multUnit));
    set("FuelSensorOffset", d->offset);
    set("FuelSensorOffsetUnit", QString::fromLatin1(d->offsetUnit));
}

void TRt40Setup::ScavAirSensorTypeChange(const QString& type) {
    // Three 0-4 bar types count as standard, and Custom is accepted as non-standard. Any other
    // non-empty type shows the message and is then treated as non-standard.
    const bool standard = type == QLatin1String("Danfoss 0-4 bar") ||
                          type == QLatin1String("Wika-S10 0-4 bar") ||
                          type == QLatin1String("Philips 0-4 bar");
    if (!standard && type != QLatin1String("Custom")) {
        if (type.isEmpty())
            return;
        platform::ui::ShowMessage(
            QStringLiteral("This scavenging air pressure sensor is not supported - please "
                           "check \"OnChange\" routine for ScavAir sensor type"));
    }
    // Both editors are enabled exactly when the type is not standard.
    scavSensitivityEditable = scavOffsetEditable = !standard;
    if (!editing())
        return;
    set("ScavAirSensorType", type);
    set("ScavAirSensorMult", standard ? 0.25 : 0.0);
    set("ScavAirSensorMultUnit", standard ? QStringLiteral("bar/mA") : QStringLiteral("(unit)"));
    set("ScavAirSensorOffset", standard ? 4.0 : 0.0);
    set("ScavAirSensorOffsetUnit", standard ? QStringLiteral("mA") : QStringLiteral("(unit)"));
}

// An empty type is ignored. An unknown one shows the message and is replaced by the list's first
// entry, TA-60, which is in the list, so the recursion stops after one step.
void TRt40Setup::AmplifierTypeChange(const QString& type) {
    if (type.isEmpty())
        return;
    if (!kAmplifierTypes.contains(type)) {
        platform::ui::ShowMessage(QStringLiteral("Transducer amplifier \"") + type +
                                  QStringLiteral("\" is not supported") +
                                  QStringLiteral(" in the QVN-12 datalogger setup."));
        AmplifierTypeChange(kAmplifierTypes.first());
        return;
    }
    // The exact "TA-50" only: TA-50M and TA-60 get a fixed fuel gain of 1.0 and the mA/mA unit.
    const bool ta50 = type == QLatin1String("TA-50");
    amplifierFuelGainEditable = ta50;
    if (!editing())
        return;
    set("AmplifierType", type);
    if (!ta50)
        set("AmplifierFuelMult", 1.0);
    set("AmplifierCylMultUnit", QStringLiteral("mA/V"));
    set("AmplifierFuelMultUnit", ta50 ? QStringLiteral("mA/mV") : QStringLiteral("mA/mA"));
}

// Sets no editable flags; it only writes the type and unit while editing.
void TRt40Setup::CylSensorTypeChange(const QString& type) {
    if (!editing())
        return;
    set("CylSensorType", type);
    set("CylSensorMultUnit", QStringLiteral("mV/bar"));
}

// Returns quietly if the input dialog is cancelled. An empty name, or one the Lookup on Name
// finds, is refused with the message.
void TRt40Setup::AddChain() {
    QString name;
    if (!platform::ui::InputQuery(QStringLiteral("New datalogger chain"),
                                  QStringLiteral("New datalogger chain name"), name))
        return;
    if (name.isEmpty() || t_.Lookup(QStringLiteral("Name"), {name}, QStringLiteral("Name")).isValid()) {
        platform::ui::ShowMessage(QStringLiteral("You must specify a unique datalogger chain name"));
        return;
    }
    // The flag is set before Append so that the pages are usable on the new row.
    pagesEnabled_ = true;
    t_.Append();
    set("Name", name);
    // The handlers run after Append, while the row is in Insert, so each one writes its defaults.
    // Serial defaults follow: COM 1, 9600 baud, 8 data bits, 1 stop bit and no parity.
    AmplifierTypeChange(QStringLiteral("TA-60"));
    CylSensorTypeChange(QStringLiteral("7613B/C"));
    FuelSensorTypeChange(QStringLiteral("N/A"));
    ScavAirSensorTypeChange(QStringLiteral("Danfoss 0-4 bar"));
    t_.FieldByName(QStringLiteral("DataloggerCOMPort")).setAsInteger(1);
    t_.FieldByName(QStringLiteral("DataloggerBaud")).setAsInteger(9600);
    t_.FieldByName(QStringLiteral("DataloggerDataBits")).setAsInteger(8);
    t_.FieldByName(QStringLiteral("DataloggerStopBits")).setAsInteger(1);
    set("DataloggerParity", QStringLiteral("None"));
    for (const char* unit : {"DataloggerCylMultUnit", "DataloggerFuelMultUnit", "DataloggerScavMultUnit"})
        set(unit, QStringLiteral("num/mA"));
}

void TRt40Setup::DeleteChain() {
    if (!t_.Active() || t_.RecordCount() == 0)
        return;
    const auto answer = platform::ui::MessageDlg(
        QStringLiteral("Are you sure that you want to delete datalogger chain \"") + text("Name") + u'"',
        DialogType::Warning, Buttons::YesNo);
    if (answer != platform::ui::mrYes)
        return;
    // A row still being inserted is only cancelled; a stored row is deleted, and the result of
    // Delete is not used.
    if (t_.State() == DataSetState::Insert)
        t_.Cancel();
    else
        (void)t_.Delete();
    // The flags are recomputed for the row that is current after the cancel or delete.
    pagesEnabled_ = t_.RecordCount() > 0;
    applyTypeHandlers();
}

bool TRt40Setup::OK() {
    // Left off afterwards, so this post and any later ones are not asked about.
    askSave_ = false;
    if (!editing())
        return true;
    // A post that returns false or throws leads to the message and false, and the dialog stays
    // open.
    try {
        if (t_.Post())
            return true;
    } catch (const std::exception&) {
    }
    platform::ui::ShowMessage(QStringLiteral("cannot save datalogger values"));
    return false;
}

void TRt40Setup::Cancel() {
    if (editing())
        t_.Cancel();
}

// Posting goes through the hook's question; a refused post is cancelled before the move.
void TRt40Setup::moveTo(int row) {
    if (editing() && !t_.Post())
        t_.Cancel(); // the user said No: the row keeps what it had
    // Walks from the first row; a row past the end stops at Eof, where applyTypeHandlers then does
    // nothing.
    t_.First();
    for (int i = 0; i < row && !t_.Eof(); ++i)
        t_.Next();
    applyTypeHandlers();
}

} // namespace rt40
