#pragma once
// The table part of the main data module TDM_QVNW: its session, the table components with their declared
// fields, the trend-and-analysis query, the batch move and the tables' event handlers. The main program
// and the datalogger plug-ins' copy both build on it; table logic only, no window.

#include "base/schema/TableNames.h"
#include "platform/db/BatchMove.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace qvnw {

enum class DataModuleVariant {
    MainProgram,    // QVN
    DataloggerCopy, // the copy a datalogger plug-in creates with its own data module
};

// The batch-move component: moves the rows of Source into Destination (the incremental export).
struct BatchMoveComponent {
    platform::db::Table* Source = nullptr;
    platform::db::Table* Destination = nullptr;
    platform::db::BatchMoveMode Mode = platform::db::BatchMoveMode::Copy;
    // Raises EDatabaseError when a table is not set or the move fails (the destination then stays as it was).
    platform::db::BatchMoveResult Execute() const;
};

// What the trend-and-analysis range dialog lends the data module while it is shown.
struct RangeSetupDialogHooks {
    std::function<QString()> selectedEngineName; // caption of the selected tab
    std::function<void()> enableOk;
};

// The field text handlers that need the display units (pressure, angle, power and speed text, and the
// unit-converting entry of MCR power, variable ranges and range power). Installed once the units exist.
struct FieldTextHandlers {
    using GetText = platform::db::Field::GetTextHandler;
    using SetText = platform::db::Field::SetTextHandler;
    GetText PressureGetText, AngleGetText, PowerGetText, TotalPowerGetText, RPMGetText;
    GetText TBL_EngineTypesMCRPowerGetText;
    SetText TBL_EngineTypesMCRPowerSetText;
    GetText TBL_VarConfigInstGetText;
    SetText TBL_VarConfigInstSetText;
    GetText TBL_AnalyzeRangeSetupPowerGetText;
    SetText TBL_AnalyzeRangeSetupPowerSetText;
};

// The kind of a value shown in one of the display units of General.DB. Other values are no kind: the unit
// routines say so.
enum TUnitKind : uint8_t { ukNone = 0, ukPressure = 1, ukPower = 2, ukRotSpeed = 3, ukCrankAngle = 4 };

class TDM_QVNWTables {
public:
    explicit TDM_QVNWTables(DataModuleVariant variant = DataModuleVariant::MainProgram);
    ~TDM_QVNWTables();
    TDM_QVNWTables(const TDM_QVNWTables&) = delete;
    TDM_QVNWTables& operator=(const TDM_QVNWTables&) = delete;

    DataModuleVariant variant() const { return variant_; }

    // The user's private folder under the temporary folder ("QVN-<uid>/", platform::os::privateTempFolder)
    // for the main program, its "Datalogger/" sub folder for the plug-in copy.
    QString defaultPrivateFolder() const;
    // The session's private folder (created, mode 0700), which is also the database of TBL_TempRefData.
    void setPrivateFolder(const QString& folder);

    // Opens a declared table with the keys and secondary index the registry declares for it (created when
    // missing if create), through ActivateTable.
    void activateDeclared(platform::db::Table& table, bool create);

    // Every table component, declared or built at run time.
    QList<platform::db::Table*> tables();

    // ---- handlers ----
    // Posts are durable when they return; kept on the nine tables whose posts must reach the disk at once.
    void TablesAfterPost(platform::db::Table& dataSet);
    // The data set's MeasData.DB rows and its MeanData.DB row go in one transaction, or nothing goes.
    void TBL_MeanBeforeDelete(platform::db::Table& dataSet);
    void TBL_PerformanceVariablesAfterOpen(platform::db::Table& dataSet);
    // Refuses (EDatabaseError) a new row, or a changed name, that cannot be a variable's name.
    void TBL_VarConfigBeforePost(platform::db::Table& dataSet);
    void TBL_AnalyzeRangeSetupNewRecord(platform::db::Table& dataSet);
    void TBL_AnalyzeRangeSetupAfterEdit(platform::db::Table& dataSet);

    // The range dialog registers itself while it is shown and clears the hooks when it goes.
    void setRangeSetupDialog(RangeSetupDialogHooks hooks) { rangeDialog_ = std::move(hooks); }
    void clearRangeSetupDialog() { rangeDialog_.reset(); }

    // Binds the unit-dependent text handlers to their fields.
    void installFieldTextHandlers(const FieldTextHandlers& handlers);

    // ---- cylinder numbering, on the engine type TBL_EngineTypes stands on ----
    // An engine type the numbering does not understand is logged (criticality 1) and counted plainly.
    void CylNoCrankToCylDisplayID(int CrankNo, QString& Text);
    // Raises EConvertError for an identifier that CylNoCrankToCylDisplayID cannot have made.
    int CylDisplayIDToCylNoCrank(const QString& DisplayID);
    void GetNextCylinder(int& Cyl, uint8_t Mode, bool& BankChange);
    void GetPrevCylinder(int& Cyl, uint8_t Mode, bool& BankChange);

    // ---- unit display: the display units of General.DB's current row ----
    // Factor (applied to the internal value) and number format of the kind's unit. A wrong or missing unit
    // gives the default unit's (bar, kW, rpm, deg) with a message, shown once per kind and unit text until
    // the setting changes.
    void GetUnitConversion(TUnitKind Kind, double& Factor, QString& Format);
    // The unit's text as shown ("PS metric" as "PS", "HP US" as "HP"); a wrong or missing unit shows the
    // default unit's text, since values are then shown in it. Kind none: empty.
    void GetUnitDisplayString(TUnitKind Kind, QString& Text);
    // Value formatted in the kind's unit ("." as decimal separator), converted when Convert, with a blank
    // and the unit's text when WithUnit.
    void FormatValueWithUnit(TUnitKind Kind, bool Convert, double Value, bool WithUnit, QString& Text);
    // The unit texts the set-up screens offer for the kind.
    void FillUnitSelectList(TUnitKind Kind, QStringList& List);

    platform::db::Session QVNSession{QStringLiteral("MainSession")};

    // Measurement data sets.
    platform::db::Table TBL_Mean{&QVNSession};
    platform::db::Table TBL_Measure{&QVNSession};
    // Engine and system configuration.
    platform::db::Table TBL_EngineTypes{&QVNSession};
    platform::db::Table TBL_Engines{&QVNSession};
    platform::db::Table TBL_General{&QVNSession};
    // Other shared tables.
    platform::db::Table TBL_Reports{&QVNSession};
    platform::db::Table TBL_VarConfig{&QVNSession};
    platform::db::Table TBL_UnitsConfig{&QVNSession};
    platform::db::Table TBL_EngineChannels{&QVNSession};
    platform::db::Table TBL_ErrLog{&QVNSession};
    platform::db::Table TBL_PerformanceVariables{&QVNSession};
    platform::db::Table TBL_AnalyzeRangeSetup{&QVNSession};
    platform::db::Table TBL_OfficeShipList{&QVNSession};
    platform::db::Table TBL_TempRefData{&QVNSession};
    platform::db::Table TBL_XYPlotConfig{&QVNSession};
    platform::db::Table TBL_TrendConfig{&QVNSession};
    platform::db::Table TBL_TrendPlotConfig{&QVNSession};
    platform::db::Table TBL_ScreenSystem{&QVNSession};
    // Tables whose columns are built at run time.
    platform::db::Table TBL_MeanReportData{&QVNSession};
    platform::db::Table TBL_MeasureReportData{&QVNSession};
    platform::db::Table TBL_TempTableTandAReport{&QVNSession};
    platform::db::Table TBL_TrendData{&QVNSession};
    platform::db::Table TBL_MeanIncremental{&QVNSession};
    platform::db::Table TBL_MeasureIncremental{&QVNSession};

    platform::db::Query QRY_TrendandAnalyze{QVNSession, ventrix::schema::kDataAlias};
    BatchMoveComponent BatchMove;

protected:
    // Shows message unless it was last shown for the same key and value (a unit kind and its unit text,
    // say); forgetShown makes the next one show again.
    void showOnce(const QString& key, const QString& value, const QString& message);
    void forgetShown(const QString& key);
    // Number text with "." both ways; the main program's checks the program's separator on the way.
    QString formatNumber(const QString& pattern, double value) const;
    QString numberText(double value) const;
    double readNumber(const QString& text) const;

    // Passes value on; when there is none, the unit could not convert, which a message says once per unit
    // until it converts again.
    std::optional<double> noteConversion(const QString& unit, std::optional<double> value);
    // A conversion of a value into or out of a unit; nothing when the unit cannot convert.
    using UnitConversion = std::function<std::optional<double>(double)>;
    // Text of the field's internal value in the named unit as general number text; empty for a blank
    // field, and empty with a message (once per unit until it converts again) when the unit cannot convert.
    void convertedGetText(platform::db::Field& field, const QString& unit, const UnitConversion& fromInternal,
                          QString& text);
    // Stores the entered number converted out of the named unit; an empty text blanks the field. Text that
    // is no number raises EConvertError; a unit that cannot convert leaves the field as it was, with a
    // message.
    void convertedSetText(platform::db::Field& field, const QString& unit, const UnitConversion& toInternal,
                          const QString& text);

private:
    void declareTables();
    void bindHandlers();

    DataModuleVariant variant_;
    std::optional<RangeSetupDialogHooks> rangeDialog_;
    QHash<QString, QString> shownMessages_;
};

// "Yes" or "No" for a logical field (WithFuel of MeanData.DB).
void TBL_MeanWithFuelGetText(platform::db::Field& sender, QString& text, bool displayText);

} // namespace qvnw
