/*
 * Builds a vessel's data folder in which SetUp creates the Engines, EngineTypes, MeanData and
 * MeasData tables empty from their declared schemas, so every add helper must be called after
 * SetUp. Each helper opens its own Table through table(), appends one row, sets only the fields it
 * is given and posts it, asserting that the post succeeded. addCylinder turns a curve into numeric
 * text and hands it to addCylinderText, which writes the measurement row. The read helpers
 * filteredText, filteredLines and engineField locate a row by its key and return a field as text,
 * or "<no row>" when the key is absent.
 */
#pragma once
// A vessel's data folder (alias "QVN") with the four tables the filter reads, and helpers that put engine
// types, engines, data sets and cylinder rows into it.

#include "base/schema/SchemaRegistry.h"
#include "platform/db/Table.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "tests/common/DataFolderEnv.h"

#include <QVariant>
#include <vector>

namespace qvnfilter::test {

// Filter settings for addEngine, held as QVariant so that a test can leave any of them null; a
// null setting leaves its field unwritten, while activated always goes into FilterActivated.
struct EngineFilter {
    QVariant passband, order, fromDeg, toDeg; // null: not stored
    bool activated = true;
};

class FilterDataFolder : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        // The names must match tables declared in the schema registry, because the declared table
        // is dereferenced without a check.
        for (const char* name : {"Engines.DB", "EngineTypes.DB", "MeanData.DB", "MeasData.DB"})
            platform::db::createTable(dataDir(), *ventrix::schema::declaredTable(QString::fromLatin1(name)));
    }

    // A table of the data folder, open.
    std::unique_ptr<platform::db::Table> table(const char* name) {
        // Each call opens a fresh Table on the data folder, and the caller owns it through the
        // unique_ptr.
        auto t = std::make_unique<platform::db::Table>();
        t->setDatabaseName(dataDir());
        t->setTableName(QString::fromLatin1(name));
        t->Open();
        return t;
    }

    void addEngineType(const QString& name, int stroke) {
        auto t = table("EngineTypes.DB");
        t->Append();
        t->FieldByName("Name").setAsString(name);
        t->FieldByName("Stroke").setAsInteger(stroke);
        // Only the name and the stroke vary between tests; the six cylinders and the TrendRPMLimit
        // of 50 are fixed filler values.
        t->FieldByName("NoOfCylinders").setAsInteger(6);
        t->FieldByName("TrendRPMLimit").setAsInteger(50);
        // A fatal assertion inside a void helper returns only from the helper, so the calling test
        // goes on after a failed post.
        ASSERT_TRUE(t->Post());
    }

    void addEngine(int id, const QString& name, const QString& type, const EngineFilter& f = {}) {
        auto t = table("Engines.DB");
        t->Append();
        t->FieldByName("IDNumber").setAsInteger(id);
        t->FieldByName("Name").setAsString(name);
        t->FieldByName("EngineType").setAsString(type);
        t->FieldByName("FilterActivated").setAsBoolean(f.activated);
        const std::pair<const char*, QVariant> values[] = {{"FilterPassbandHigh", f.passband},
                                                           {"FilterOrder", f.order},
                                                           {"FilterFromDeg", f.fromDeg},
                                                           {"FilterToDeg", f.toDeg}};
        // Settings that are not null are written as integers, so each stored setting is
        // whole-numbered.
        for (const auto& [field, value] : values)
            if (!value.isNull())
                t->FieldByName(field).setAsInteger(value.toInt());
        ASSERT_TRUE(t->Post());
    }

    void addDataSet(int key, int engineNo, const QString& cylinders = QStringLiteral("1..1"),
                    const QDateTime& when = QDateTime(QDate(2026, 3, 1), QTime(10, 0))) {
        auto t = table("MeanData.DB");
        t->Append();
        t->FieldByName("MeasureKey").setAsInteger(key);
        t->FieldByName("EngineNo").setAsInteger(engineNo);
        t->FieldByName("Cylinders").setAsString(cylinders);
        t->FieldByName("MeasureDate").setAsDateTime(when);
        t->FieldByName("MeasureTime").setAsDateTime(when);
        // The data set's mean speed is always 90 here, whatever speed the cylinder rows carry.
        t->FieldByName("MeanRPM").setAsFloat(90);
        ASSERT_TRUE(t->Post());
    }

    void addCylinder(int key, int cylinder, const std::vector<double>& curve, double rpm, double tdcOffset,
                     const QString& filtered = QString()) {
        // Each sample is written with FloatToStr, one per line, and the lines are then joined by
        // lines::write into the single CylinderRAW text.
        QStringList lines;
        for (double v : curve)
            lines << platform::rtl::FloatToStr(v);
        addCylinderText(key, cylinder, platform::rtl::lines::write(lines), rpm, tdcOffset, filtered);
    }
    void addCylinderText(int key, int cylinder, const QString& raw, double rpm, double tdcOffset,
                         const QString& filtered = QString()) {
        auto t = table("MeasData.DB");
        t->Append();
        t->FieldByName("MeasureKey").setAsInteger(key);
        t->FieldByName("CylinderNo").setAsInteger(cylinder);
        t->FieldByName("CylinderRAW").setAsString(raw);
        t->FieldByName("RPM").setAsFloat(rpm);
        t->FieldByName("TDCOffset").setAsFloat(tdcOffset);
        // A null QString leaves CylinderRAWFilter unset, while an empty but non-null string would
        // be written as empty text.
        if (!filtered.isNull())
            t->FieldByName("CylinderRAWFilter").setAsString(filtered);
        ASSERT_TRUE(t->Post());
    }

    QString filteredText(int key, int cylinder) {
        auto t = table("MeasData.DB");
        // The lookup uses the compound key of data set and cylinder; "<no row>" cannot equal any
        // filtered text, so a missing row makes a comparison fail with a readable value.
        if (!t->Locate(QStringLiteral("MeasureKey;CylinderNo"), {key, cylinder}))
            return QStringLiteral("<no row>");
        return t->FieldByName("CylinderRAWFilter").AsString();
    }
    QStringList filteredLines(int key, int cylinder) {
        return platform::rtl::lines::read(filteredText(key, cylinder));
    }

    // A field of the engine row, as text.
    QString engineField(int id, const char* field) {
        auto t = table("Engines.DB");
        // Engines are located by IDNumber, and the field comes back as its text form, for example
        // "True" for a boolean or "" for a field never written.
        if (!t->Locate(QStringLiteral("IDNumber"), id))
            return QStringLiteral("<no row>");
        return t->FieldByName(field).AsString();
    }
};

} // namespace qvnfilter::test
