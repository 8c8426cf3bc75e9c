#pragma once
// Trend and analysis over a vessel of its own: an in-line six-cylinder engine, the performance variables
// offered with their names, data sets a test shapes, and a shop-test reference that answers as told.

#include "app/trend/TrendAnalysis.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "common/Corvel_DM.h"
#include "tests/app/trend/TrendTestEnv.h"

#include <functional>

namespace qvnw::apptest {

// Answers every question with what answer gives for (entry point, power), and counts them.
class TestShopTest : public ShopTestReference {
public:
    std::function<double(const QString& entryPoint, double power)> answer = [](const QString&, double) {
        return 135.0;
    };
    QStringList asked;
    double ask(const QString& entryPoint, double power) override {
        asked << entryPoint + u'@' + QString::number(power);
        return answer(entryPoint, power);
    }
};

class TrendViewEnv : public TrendEnv {
protected:
    void SetUp() override {
        TrendEnv::SetUp();
        // Corvel's module converts the units and keeps the error log.
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
        addBarUnit();
        addType("Inline6", 6);
        addEngine(1, "ME", "Inline6");
        offer("Pmi", "Pmi", "Mean indicated pressure");
        offer("Pexp", "Pexp", "Expansion pressure");
        offer("PcompCorr", "Pcomp*", "Compression pressure, ISO corrected");
        offer("PCylMax", "Pmax", "Maximum pressure", false);
    }

    // The variable's PerformanceVariables.DB row gets its names and is offered when included.
    void offer(const QString& varName, const QString& displayed, const QString& description,
               bool included = true) {
        platform::db::Table& t = dm().TBL_PerformanceVariables;
        ASSERT_TRUE(t.Locate("VarName", varName)) << varName.toStdString();
        platform::db::editAndPost(t, [&] {
            t.FieldByName("DisplayedName").setAsString(displayed);
            t.FieldByName("Description").setAsString(description);
            t.FieldByName("Included").setAsBoolean(included);
        });
    }

    // Three ticked sets of the six cylinders on 1, 2 and 3 March 2026: set s cylinder i has Pmi 10 s + i
    // (mean 10 s + 3.5), Pexp 5 s + i / 10 (mean 5 s + 0.35), PcompCorr 100 + 2 s + i (mean 103.5 + 2 s);
    // speed 80 + s, power 6000 + s.
    void addThreeSets() {
        const QTime times[] = {QTime(8, 0), QTime(12, 30, 15), QTime(16, 45)};
        for (int s = 1; s <= 3; ++s) {
            QMap<int, Values> rows;
            for (int i = 1; i <= 6; ++i)
                rows[i] = {
                    {"Pmi", 10.0 * s + i}, {"Pexp", 5.0 * s + i / 10.0}, {"PcompCorr", 100.0 + 2 * s + i}};
            add({100 + s,
                 1,
                 QDate(2026, 3, s),
                 times[s - 1],
                 "1..6",
                 {{"MeanPindACC", 6000.0 + s},
                  {"MeanRPM", 80.0 + s},
                  {"MeanPmi", 10.0 * s + 3.5},
                  {"MeanPexp", 5.0 * s + 0.35},
                  {"MeanPcompCorr", 103.5 + 2 * s},
                  {"IncludeAnalyze", true},
                  {"Reference", s == 2}},
                 rows});
        }
    }

    void TearDown() override {
        corvel::freeDataModule();
        TrendEnv::TearDown();
    }

    // ErrLog.DB rows as "unit|routine|message", oldest first.
    QStringList logRows() const {
        return sql(QStringLiteral("ErrLog.DB"),
                   QStringLiteral("SELECT UnitName || '|' || FunctionName || '|' || MessageStr FROM ErrLog "
                                  "ORDER BY rowid"));
    }

    void openTrend(TrendAnalysisModel& model) { model.open("ME", TickedSelection{1, 6}); }

    static int itemOf(const TrendAnalysisModel& model, const QString& displayed) {
        for (int i = 0; i < model.variables().size(); ++i)
            if (model.variables()[i].displayedName == displayed)
                return i;
        return -1;
    }

    TestShopTest shopTest_;
};

} // namespace qvnw::apptest
