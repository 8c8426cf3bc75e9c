#pragma once
// The MRX program's tables as far as the MRX-table plug-in uses them, with a column of their own beside:
// the instant table (NewDataSet, PrevLogTime, "Shaft Power", "Shaft Speed") and the options table (LQT),
// each with one row (no new entry, LQT 0).

#include "platform/db/FieldDef.h"
#include "platform/db/Table.h"

#include <QDateTime>
#include <QString>

namespace ventrix::sim {

inline constexpr char kMrxInstantTable[] = "MRXPrintoutConfigTab_Instant.DB";
inline constexpr char kMrxOptionsTable[] = "MRXPrintoutConfigTab_Options.DB";

inline void createMrxTables(const QString& folder, const QString& instant = kMrxInstantTable,
                            const QString& options = kMrxOptionsTable) {
    using platform::db::FieldKind;
    const auto make = [&](const QString& name, QList<std::pair<const char*, FieldKind>> fields,
                          const std::function<void(platform::db::Table&)>& fill) {
        platform::db::TableDef def;
        def.name = name;
        for (const auto& [fieldName, kind] : fields) {
            platform::db::FieldDef f;
            f.name = QString::fromLatin1(fieldName);
            f.kind = kind;
            f.size = kind == FieldKind::Alpha ? 40 : 0;
            def.fields << f;
        }
        platform::db::Table t;
        t.setDatabaseName(folder);
        t.setTableName(name);
        t.setFieldDefs(def);
        t.CreateTable();
        t.Open();
        platform::db::appendAndPost(t, [&] { fill(t); });
    };
    make(instant,
         {{"NewDataSet", FieldKind::Logical},
          {"PrevLogTime", FieldKind::Timestamp},
          {"Shaft Power", FieldKind::Number},
          {"Shaft Speed", FieldKind::Number},
          {"Status", FieldKind::Alpha}},
         [](platform::db::Table& t) {
             t.FieldByName("NewDataSet").setAsBoolean(false);
             t.FieldByName("PrevLogTime").setAsDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
             t.FieldByName("Shaft Power").setAsFloat(0);
             t.FieldByName("Shaft Speed").setAsFloat(0);
         });
    make(options, {{"LQT", FieldKind::Long}, {"Printer", FieldKind::Alpha}},
         [](platform::db::Table& t) { t.FieldByName("LQT").setAsInteger(0); });
}

} // namespace ventrix::sim
