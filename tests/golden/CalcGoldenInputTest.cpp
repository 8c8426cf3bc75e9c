// calc_golden refuses bad input with a message that names the problem and exit code 2.

#include "tests/golden/GoldenProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using ventrix::golden::test::runCalcGolden;

// A case the runner accepts: one two-stroke cylinder, nothing else.
QJsonObject validCase() {
    // Every bad case starts from this baseline and changes one thing, so each failure can only
    // come from the change named in its case.
    return QJsonObject{
        {"firstGenDatalogger", true},
        {"engineType",
         QJsonObject{{"Name", "T"}, {"Stroke", 2}, {"CylStroke", 2000}, {"ConnectingRod", 4000}}},
        {"engine", QJsonObject{{"IDNumber", 1}, {"Name", "E"}, {"EngineType", "T"}}},
        {"mean", QJsonObject{{"MeasureKey", 1}}},
        {"cylinders", QJsonArray{QJsonObject{{"CylinderNo", 1}, {"CylinderRAW", QJsonArray{"1", "2"}}}}},
        {"call", QJsonObject{{"OffsetSource", 0}, {"WithFuel", false}, {"means", false}}}};
}

// QJsonObject and QJsonArray have value semantics: the cylinder taken out of the array is a copy.
// The changed copy must therefore be put back as a new one-element array. insert either replaces
// the field or adds it.
QJsonObject cylinderChanged(const QString& field, const QJsonValue& value) {
    QJsonObject c = validCase();
    QJsonObject cylinder = c["cylinders"].toArray()[0].toObject();
    cylinder.insert(field, value);
    c["cylinders"] = QJsonArray{cylinder};
    return c;
}

// The same change as cylinderChanged, for a top-level object section. If the section is missing,
// toObject gives an empty object, and the section is created with just this field.
QJsonObject sectionChanged(const QString& section, const QString& field, const QJsonValue& value) {
    QJsonObject c = validCase();
    QJsonObject object = c[section].toObject();
    object.insert(field, value);
    c[section] = object;
    return c;
}

// text is a function, so each case builds its bytes only when its test runs. message only has to
// appear somewhere in stderr, not make up all of it.
struct BadInput {
    const char* name;
    std::function<QByteArray()> text;
    const char* message; // part of what stderr must say
};

void PrintTo(const BadInput& input, std::ostream* os) {
    *os << input.name;
}

class CalcGoldenBadInput : public ::testing::TestWithParam<BadInput> {};

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

// The case file lives in a temporary directory that is removed when dir goes out of scope.
TEST_P(CalcGoldenBadInput, ExitsWithCode2AndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("case.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().text());
    file.close();

    const ventrix::golden::test::RunOutput run = runCalcGolden({path});
    // The exit code only means something if the process finished, so this check must pass first.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    // Rejected input must print nothing to stdout, not even a partial result.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(GetParam().message)) << run.err.toStdString();
}

// Most messages carry the JSON path of the offending value. "cylinder" is a misspelling of the
// top-level key "cylinders". OffsetSource 3 is outside the accepted range. In CylinderRowTwice
// both entries are copies of the same row, and the message names the second entry, [1].
INSTANTIATE_TEST_SUITE_P(
    Cases, CalcGoldenBadInput,
    ::testing::Values(
        BadInput{"NotJson", [] { return QByteArray("{\"cylinders\": [}"); }, "not valid JSON"},
        BadInput{"NotAnObject", [] { return QByteArray("[1, 2]"); }, "one JSON object"},
        BadInput{"UnknownTopLevelField",
                 [] {
                     QJsonObject c = validCase();
                     c.insert("cylinder", QJsonArray{});
                     return json(c);
                 },
                 "$.cylinder: unknown field"},
        BadInput{"UnknownCallField", [] { return json(sectionChanged("call", "Offset", 1)); },
                 "$.call.Offset: unknown field"},
        BadInput{"OffsetSourceOutOfRange", [] { return json(sectionChanged("call", "OffsetSource", 3)); },
                 "$.call.OffsetSource"},
        BadInput{"MissingCall",
                 [] {
                     QJsonObject c = validCase();
                     c.remove("call");
                     return json(c);
                 },
                 "$.call: missing"},
        BadInput{"UnknownCylinderField", [] { return json(cylinderChanged("CylinderRaw2", "1")); },
                 "$.cylinders[0].CylinderRaw2: unknown field of MeasData.DB"},
        BadInput{"UnknownEngineTypeField", [] { return json(sectionChanged("engineType", "Strokes", 2)); },
                 "$.engineType.Strokes: unknown field of EngineTypes.DB"},
        BadInput{"TextForANumber", [] { return json(sectionChanged("engineType", "Stroke", "2")); },
                 "$.engineType.Stroke: must be a whole number"},
        BadInput{"NumberInACurve",
                 [] {
                     return json(cylinderChanged("CylinderRAW", QJsonArray{"1", 2}));
                 },
                 "$.cylinders[0].CylinderRAW[1]: must be a text"},
        BadInput{"FilterSwitchedOn", [] { return json(sectionChanged("engine", "FilterActivated", true)); },
                 "$.engine.FilterActivated"},
        BadInput{"CylinderRowTwice",
                 [] {
                     QJsonObject c = validCase();
                     c["cylinders"] = QJsonArray{c["cylinders"].toArray()[0], c["cylinders"].toArray()[0]};
                     return json(c);
                 },
                 "$.cylinders[1]"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// The directory exists but absent.json was never written. stderr must contain the full path.
TEST(CalcGoldenInput, AMissingFileIsNamed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.json"));
    const ventrix::golden::test::RunOutput run = runCalcGolden({path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(path.toUtf8())) << run.err.toStdString();
}

// With no arguments, the runner prints its usage line and uses the same exit code 2 as for bad
// input.
TEST(CalcGoldenInput, WithoutACaseItShowsItsUsage) {
    const ventrix::golden::test::RunOutput run = runCalcGolden({});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("usage: calc_golden <case.json>")) << run.err.toStdString();
}

} // namespace
