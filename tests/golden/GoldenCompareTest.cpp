// The comparison of results with an expected file: each tolerance class lets through what it allows and
// catches what lies beyond it, and a difference is reported with its JSON path.

#include "tests/golden/GoldenCompare.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <iomanip>

namespace {

using ventrix::golden::compareResults;
using ventrix::golden::Tolerance;

// One cylinder's results with one field set to value.
QJsonObject withField(const QString& field, const QJsonValue& value) {
    // The insert replaces the given field, so expected and actual differ only in that field. Any
    // difference then has the path $.cylinders[0].fields.<field>.
    QJsonObject fields{{"Pmi", 12.5}, {"Pcomp", 80.25}, {"IgnPoint", -1.5}};
    fields.insert(field, value);
    return QJsonObject{{"cylinders", QJsonArray{QJsonObject{{"CylinderNo", 1}, {"fields", fields}}}}};
}

struct NumberCase {
    const char* field;
    double expected;
    double actual;
    bool matches;
};

// Both numbers are printed with 17 significant digits so that close values stay distinguishable in
// the output. "~" marks a case that must match, "!~" one that must not.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.field << '=' << std::setprecision(17) << c.expected << (c.matches ? "~" : "!~") << c.actual;
}

class ToleranceClass : public ::testing::TestWithParam<NumberCase> {};

// A number beyond its tolerance must give exactly one line, and that line must start with the
// field's path.
TEST_P(ToleranceClass, LetsThroughOnlyWhatItAllows) {
    const NumberCase& c = GetParam();
    const QStringList differences =
        compareResults(withField(c.field, c.expected), withField(c.field, c.actual));
    if (c.matches) {
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
    } else {
        ASSERT_EQ(differences.size(), 1);
        EXPECT_TRUE(differences[0].startsWith(QStringLiteral("$.cylinders[0].fields.") + c.field))
            << differences[0].toStdString();
    }
}

// Pcomp 80.25 against 80.2500009 differs by 9e-7, within 1e-6, while 80.2500011 differs by 1.1e-6
// and fails. MeanPcomp 1e6 against 1e6 + 2e-6 fails even though it is tiny relative to 1e6,
// because the bound is not scaled. Pind 1e6 allows 1e-3, so 9e-4 passes and 2e-3 fails.
// ScavPressCorr at 0 only has the 1e-12 floor.
INSTANTIATE_TEST_SUITE_P(
    Classes, ToleranceClass,
    ::testing::Values(
        // exact: values read from curve texts
        NumberCase{"IgnPoint", -1.5, -1.5, true}, NumberCase{"IgnPoint", -1.5, -1.5000000000001, false},
        NumberCase{"PCylMax", 140.25, 140.26, false}, NumberCase{"IgnIndex", 17, 18, false},
        NumberCase{"TDCOffset", 100.5, 100.5, true},
        // 1e-6 absolute: the compression pressure and what derives from it
        NumberCase{"Pcomp", 80.25, 80.2500009, true}, NumberCase{"Pcomp", 80.25, 80.2500011, false},
        NumberCase{"PmaxPcomp", 60.0, 59.9999995, true}, NumberCase{"PcompCorr", 81.0, 80.999998, false},
        NumberCase{"MeanPcomp", 1e6, 1e6 + 2e-6, false},
        // 1e-9 relative with a 1e-12 floor: everything else
        NumberCase{"Pmi", 12.5, 12.5 * (1 + 5e-10), true}, NumberCase{"Pmi", 12.5, 12.5 * (1 + 2e-9), false},
        NumberCase{"Pind", 1e6, 1e6 + 9e-4, true}, NumberCase{"Pind", 1e6, 1e6 + 2e-3, false},
        NumberCase{"ScavPressCorr", 0.0, 5e-13, true}, NumberCase{"ScavPressCorr", 0.0, 2e-12, false}));

// MeanIgnPoint and IgnPoint check that names match whole. MechEff and TAirIn lie in neither set
// and so are relative.
TEST(GoldenCompare, ToleranceByFieldName) {
    struct Row {
        const char* field;
        Tolerance tolerance;
    };
    for (const Row& row :
         {Row{"IgnPoint", Tolerance::Exact}, Row{"PCylPos", Tolerance::Exact}, Row{"Pexp", Tolerance::Exact},
          Row{"FuelMax", Tolerance::Exact}, Row{"FuelPos", Tolerance::Exact},
          Row{"StartIndex", Tolerance::Exact}, Row{"EndIndex", Tolerance::Exact},
          Row{"passes", Tolerance::Exact}, Row{"Pcomp", Tolerance::Absolute},
          Row{"MeanPcompCorr", Tolerance::Absolute}, Row{"MeanPmaxPcomp", Tolerance::Absolute},
          Row{"MeanIgnPoint", Tolerance::Relative}, Row{"MechEff", Tolerance::Relative},
          Row{"TAirIn", Tolerance::Relative}})
        EXPECT_EQ(ventrix::golden::toleranceFor(row.field), row.tolerance) << row.field;
}

// Identical trees with nulls, number texts, nested arrays and a 0.0 value must give no difference
// at all.
TEST(GoldenCompare, SameResultsGiveNoDifference) {
    const QJsonObject results{
        {"cylinders", QJsonArray{QJsonObject{{"CylinderNo", 1}, {"passes", QJsonValue::Null}}}},
        {"TDCOffsetList", QJsonArray{"12.0", "240.5"}},
        {"mean", QJsonObject{{"MeanCylinderRAW", QJsonArray{"1.5", "2"}}, {"MechEff", 0.0}}},
        {"errlog", QJsonArray{QJsonObject{{"unit", "QVNW_Calculate"}, {"criticality", 0}}}}};
    EXPECT_TRUE(compareResults(results, results).isEmpty());
}

// Each change must give exactly one line, at its path. "240.50" differs from "240.5" as text. The
// shorter list is reported only by its length, because "12.0" still matches. Null against {} is a
// type mismatch. The missing errlog prints as "(missing)", and the extra key is reported as not
// expected.
TEST(GoldenCompare, TextsAndStructureAreExact) {
    const QJsonObject expected{{"TDCOffsetList", QJsonArray{"12.0", "240.5"}},
                               {"mean", QJsonValue::Null},
                               {"errlog", QJsonArray{QJsonObject{{"message", "MinCyl value to high."}}}}};
    struct Change {
        const char* what;
        QJsonObject actual;
        QString path;
    };
    QJsonObject otherText = expected;
    otherText["TDCOffsetList"] = QJsonArray{"12.0", "240.50"};
    QJsonObject shorter = expected;
    shorter["TDCOffsetList"] = QJsonArray{"12.0"};
    QJsonObject notNull = expected;
    notNull["mean"] = QJsonObject{};
    QJsonObject otherMessage = expected;
    otherMessage["errlog"] = QJsonArray{QJsonObject{{"message", "MinCyl value to high"}}};
    QJsonObject missing = expected;
    missing.remove("errlog");
    QJsonObject extra = expected;
    extra.insert("surplus", 1);
    for (const Change& change :
         {Change{"list text", otherText, "$.TDCOffsetList[1]"},
          Change{"list length", shorter, "$.TDCOffsetList"}, Change{"null", notNull, "$.mean"},
          Change{"message", otherMessage, "$.errlog[0].message"}, Change{"missing", missing, "$.errlog"},
          Change{"extra", extra, "$.surplus"}}) {
        const QStringList differences = compareResults(expected, change.actual);
        ASSERT_EQ(differences.size(), 1) << change.what;
        EXPECT_TRUE(differences[0].startsWith(change.path + u':'))
            << change.what << ": " << differences[0].toStdString();
    }
}

// Null and 0.0 differ in type, so the whole line is fixed: null prints as "null", and 0 printed
// with 17 significant digits is just "0".
TEST(GoldenCompare, ANumberWhereNullIsExpectedIsADifference) {
    const QStringList differences =
        compareResults(withField("Pcomp", QJsonValue::Null), withField("Pcomp", 0.0));
    ASSERT_EQ(differences.size(), 1);
    EXPECT_EQ(differences[0], QStringLiteral("$.cylinders[0].fields.Pcomp: expected null, got 0"));
}

} // namespace
