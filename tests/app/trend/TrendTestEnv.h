#pragma once
// A vessel whose data sets a trend test shapes: the mean row's load and flags, and cylinder rows with values.

#include "tests/app/views/ViewsTestEnv.h"

namespace qvnw::apptest {

class TrendEnv : public ViewsEnv {
protected:
    struct Set {
        int32_t key;
        int engineNo = 1;
        QDate date;
        QTime time = QTime(12, 0);
        QString cylinders = QStringLiteral("1..6");
        Values mean;                         // further MeanData.DB fields
        QMap<int, Values> cylinderRows = {}; // crank number -> MeasData.DB fields
    };

    void SetUp() override {
        ViewsEnv::SetUp();
        // The pro modes' tables: the variables and the load ranges.
        dm().ActivateProTables(true);
    }

    void add(const Set& set) {
        Values mean = {{"EngineNo", set.engineNo},
                       {"MeasureDate", QDateTime(set.date, QTime(0, 0))},
                       {"MeasureTime", QDateTime(QDate(1899, 12, 30), set.time)},
                       {"Cylinders", set.cylinders}};
        mean.insert(set.mean);
        addSet(set.key, mean, set.cylinderRows);
    }

    void addRange(int engineNo, int condition, const QVariant& power, const QVariant& fromRpm = {},
                  const QVariant& toRpm = {}) {
        platform::db::Table& ranges = dm().TBL_AnalyzeRangeSetup;
        platform::db::appendAndPost(ranges, [&] {
            ranges.FieldByName("EngineNo").setAsInteger(engineNo);
            ranges.FieldByName("Condition").setAsInteger(condition);
            ranges.FieldByName("Power").setAsVariant(power);
            ranges.FieldByName("FromRPM").setAsVariant(fromRpm);
            ranges.FieldByName("ToRPM").setAsVariant(toRpm);
        });
    }

    static QString dataAlias() { return QString::fromLatin1(ventrix::schema::kDataAlias); }
};

} // namespace qvnw::apptest
