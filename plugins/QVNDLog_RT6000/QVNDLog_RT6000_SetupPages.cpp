// The set-up's portable-datalogger page (boxes and the sensors the catalogue describes) and its engine page.

#include "platform/db/DbErrors.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Setup.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupRows.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>

namespace rt6000 {

using namespace setuprows;

// ---- portable dataloggers ----

void TRt6000Setup::AddDatalogger() {
    // An empty answer ends the call. 2147483647 is the largest int, so serial.toInt() cannot
    // overflow.
    const QString serial = askNewSerial(dl.TBL_CBoxes, QStringLiteral("New datalogger"),
                                        QStringLiteral("New datalogger serial number"), 2147483647);
    if (serial.isEmpty())
        return;
    Table& c = dl.TBL_CBoxes;
    // After Append the row is in insert state, so the two type changes below write their sensor
    // values into it.
    c.Append();
    setNumber(c, "SerialNo", serial.toInt());
    // value(0) gives an empty QString on an empty list. sensorTypeChange then shows no message and
    // writes zero values and empty units.
    setText(c, "CylSensorType", cylSensorTypes.value(0));
    CylSensorTypeChange(cylSensorTypes.value(0));
    setText(c, "FuelSensorType", fuelSensorTypes.value(0));
    FuelSensorTypeChange(fuelSensorTypes.value(0));
}

void TRt6000Setup::DeleteDatalogger() {
    Table& c = dl.TBL_CBoxes;
    // There is nothing to delete without a row or a pending insert.
    if (!hasRow(c) && !editing(c))
        return;
    if (!askYes(QStringLiteral("Are you sure that you want to delete portable datalogger ") + kQuote +
                text(c, "SerialNo") + kQuote))
        return;
    try {
        // An unposted insert is cancelled instead of being deleted from storage.
        if (c.State() == DataSetState::Insert)
            c.Cancel();
        else
            platform::db::deleteOrRaise(c);
    } catch (const std::exception& e) {
        // Any failure is passed to deleteFailed together with the name of the click handler.
        deleteFailed("BTN_DeleteDataloggerClick", e);
    }
}

// Looks the type up by name, ignoring case, in TBL_Sensors and copies its values and enable flags.
// out is reset first. The row is written only while TBL_CBoxes is editing; a browsing row changes
// only the enabling. An unknown name writes zeros and empty units.
void TRt6000Setup::sensorTypeChange(const char* prefix, const QString& name, const QString& what,
                                    SensorEnabling& out, bool cylinder) {
    struct Values {
        double sensitivity = 0, offset = 0, signalConv = 0, stabilized = 0;
        QString sensitivityUnit, offsetUnit, signalConvUnit;
        bool floatingZero = false;
    } v;
    out = SensorEnabling{};
    Table& s = dl.TBL_Sensors;
    bool found = false;
    if (s.Active()) {
        // The filter is turned off so that the whole catalogue is searched; it stays off
        // afterwards.
        s.setFiltered(false);
        // The !found test stops the loop at the first matching name.
        for (s.First(); !s.Eof() && !found; s.Next()) {
            if (text(s, "Name").compare(name, Qt::CaseInsensitive) != 0)
                continue;
            found = true;
            v.sensitivity = s.FieldByName("Sensitivity").AsFloat();
            v.offset = s.FieldByName("Offset").AsFloat();
            v.signalConv = s.FieldByName("SignalConv").AsFloat();
            v.stabilized = s.FieldByName("StabilizedLevel").AsFloat();
            v.sensitivityUnit = text(s, "SensitivityUnit");
            v.offsetUnit = text(s, "OffsetUnit");
            v.signalConvUnit = text(s, "SignalConvUnit");
            v.floatingZero = s.FieldByName("FloatingZero").AsBoolean();
            out.sensitivity = s.FieldByName("EnableSensitivity").AsBoolean();
            out.offset = s.FieldByName("EnableOffset").AsBoolean();
            out.signalConv = s.FieldByName("EnableSignalConv").AsBoolean();
            out.stabilized = s.FieldByName("EnableStabilizedLevel").AsBoolean();
        }
    }
    // "N/A" stands for no sensor at all, not for a sensor missing from the catalogue.
    if (!found && name == QLatin1String("N/A"))
        out = SensorEnabling{false, false, false, false};
    else if (!found && !name.isEmpty())
        platform::ui::ShowMessage(QStringLiteral("The ") + what + QStringLiteral(" ") + kQuote + name +
                                  kQuote + QStringLiteral(" is not supported - \rplease check ") + kQuote +
                                  QStringLiteral("OnChange") + kQuote + QStringLiteral(" routine for ") +
                                  what + QStringLiteral(" type"));
    Table& c = dl.TBL_CBoxes;
    if (editing(c)) {
        // The prefix "CylT" gives field names such as "CylTSensorSensitivity", matching the fields
        // the window binds.
        const QString p = QString::fromLatin1(prefix);
        c.FieldByName(p + "SensorSensitivity").setAsFloat(v.sensitivity);
        c.FieldByName(p + "SensorSensitivityUnit").setAsString(v.sensitivityUnit);
        c.FieldByName(p + "SensorOffset").setAsFloat(v.offset);
        c.FieldByName(p + "SensorOffsetUnit").setAsString(v.offsetUnit);
        c.FieldByName(p + "SensorSignalConv").setAsFloat(v.signalConv);
        c.FieldByName(p + "SensorSignalConvUnit").setAsString(v.signalConvUnit);
        // Only the cylinder pressure sensor has the floating zero and stabilized voltage fields.
        if (cylinder) {
            c.FieldByName("CylSensorFloatingZero").setAsBoolean(v.floatingZero);
            c.FieldByName("CylSensorStabilizedVolt").setAsFloat(v.stabilized);
        }
    }
}

void TRt6000Setup::applyCylEnabling() {
    // The temperature sensor group is enabled only when a row exists and its cylinder sensor unit
    // is exactly "bar/mA". The call comes after sensorTypeChange, so it sees the unit just
    // written.
    cylTempGroupEnabled_ = (hasRow(dl.TBL_CBoxes) || editing(dl.TBL_CBoxes)) &&
                           text(dl.TBL_CBoxes, "CylSensorSensitivityUnit") == QLatin1String("bar/mA");
}

void TRt6000Setup::CylSensorTypeChange(const QString& name) {
    sensorTypeChange("Cyl", name, QStringLiteral("cylinder pressure sensor"), cyl_, true);
    applyCylEnabling();
}

void TRt6000Setup::FuelSensorTypeChange(const QString& name) {
    sensorTypeChange("Fuel", name, QStringLiteral("fuel pressure sensor"), fuel_, false);
}

void TRt6000Setup::CylTempSensorTypeChange(const QString& name) {
    sensorTypeChange("CylT", name, QStringLiteral("cylinder temp. sensor"), cylTemp_, false);
}

// ---- engine set-up ----

void TRt6000Setup::engineCellClick() {
    // The channels are filtered to the engine before its cylinder pick list is filled.
    filterEngineChannels();
    FillCylinderPickList();
}

// A VarType other than On-Line and Off-Line clears both Source and Channel and locks them. A
// Source of JQD or MRX clears and locks Channel only. For example, On-Line with MRX leaves Source
// writable and empties Channel.
void TRt6000Setup::engineChannelsCellClick() {
    Table& c = dm.TBL_EngineChannels;
    if (!hasRow(c))
        return;
    const QString varType = text(c, "VarType");
    if (varType != QLatin1String("On-Line") && varType != QLatin1String("Off-Line")) {
        sourceReadOnly_ = channelReadOnly_ = true;
        // editAndPost writes and posts at once, so the clearing is stored right away.
        platform::db::editAndPost(c, [&] {
            setText(c, "Source", QString());
            setText(c, "Channel", QString());
        });
        return;
    }
    sourceReadOnly_ = false;
    const QString source = text(c, "Source");
    channelReadOnly_ = source == QLatin1String("JQD") || source == QLatin1String("MRX");
    if (channelReadOnly_)
        platform::db::editAndPost(c, [&] { setText(c, "Channel", QString()); });
}

void TRt6000Setup::engineChannelsColExit() {
    Table& c = dm.TBL_EngineChannels;
    // Needs a channel row (or one being edited) and an engine row.
    if ((!hasRow(c) && !editing(c)) || !hasRow(dm.TBL_Engines))
        return;
    const QString engine = text(dm.TBL_Engines, "Name");
    // When the variable is not in TBL_VarConfig, the result is an invalid QVariant and VarType is
    // left as it is.
    const QVariant varType =
        dm.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {text(c, "Variable")}, QStringLiteral("VarType"));
    if (!editing(c))
        c.Edit();
    setText(c, "EngineName", engine);
    if (varType.isValid())
        setText(c, "VarType", varType.toString());
    // postOrRaise throws on failure, and action() in the window reports it.
    platform::db::postOrRaise(c);
}

void TRt6000Setup::BrowseDynamicReport() {
    if (!hasRow(dm.TBL_Engines))
        return;
    const QString folder = dl.TBL_ABoxes.databaseFolder();
    const QString file =
        platform::ui::GetOpenFileName(QString(), folder, QStringLiteral("Report files|*.QR2"));
    if (file.isEmpty())
        return;
    // Templates live in the data folder and the engine keeps only the name relative to it: a file
    // elsewhere cannot be named that way, and the report would not find it.
    const QString relative = platform::report::templateNameInFolder(folder, file);
    // An empty relative name means the chosen file lies outside the data folder.
    if (relative.isEmpty()) {
        platform::ui::ShowMessage(
            QStringLiteral("The report template \"%1\" is not taken: it lies outside the data folder \"%2\", "
                           "where report templates live.\rCopy it into the data folder (or make it with "
                           "\"Dynamic Variables\"), then choose it again.")
                .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder)));
        return;
    }
    // The engine row is posted at once, so the chosen name is stored without waiting for OK.
    if (!editing(dm.TBL_Engines))
        dm.TBL_Engines.Edit();
    setText(dm.TBL_Engines, "DynamicReportFileName", relative);
    platform::db::postOrRaise(dm.TBL_Engines);
}

} // namespace rt6000
