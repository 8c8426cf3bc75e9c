// Every case in tests/golden/cases that has an expected file, run through calc_golden and compared.

#include "tests/golden/GoldenCompare.h"
#include "tests/golden/GoldenProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cctype>
#include <gtest/gtest.h>

namespace {

using ventrix::golden::test::runCalcGolden;

// Case names (file base names) with an expected file beside them, sorted.
std::vector<std::string> caseNames() {
    // Entries are sorted by name, so the parametrised cases always run in the same order.
    const QDir dir(QStringLiteral(GOLDEN_CASES_DIR));
    std::vector<std::string> names;
    for (const QString& file : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        // Expected files also match *.json. Without this skip, a file such as x.expected.json
        // would become a case named x.expected, and the lookup would then search for
        // x.expected.expected.json.
        if (file.endsWith(QStringLiteral(".expected.json")))
            continue;
        // chopped(5) drops the five characters of ".json", so "load.json" gives the case name
        // "load".
        const QString base = file.chopped(5);
        // A case file without an expected file is left out here. EveryCaseHasItsExpectedFile is
        // the test that reports it.
        if (dir.exists(base + QStringLiteral(".expected.json")))
            names.push_back(base.toStdString());
    }
    return names;
}

// A parse error is a non-fatal failure, and the returned document is then null. Callers therefore
// follow readJson with an isObject assertion, which stops the test.
QJsonDocument readJson(const QByteArray& text, const QString& what) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        ADD_FAILURE() << what.toStdString() << " is not valid JSON: " << error.errorString().toStdString();
    return document;
}

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, MatchesExpectedResults) {
    const QString name = QString::fromStdString(GetParam());
    const QDir dir(QStringLiteral(GOLDEN_CASES_DIR));
    QFile expectedFile(dir.filePath(name + QStringLiteral(".expected.json")));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << expectedFile.fileName().toStdString();
    const QJsonDocument expected = readJson(expectedFile.readAll(), name + QStringLiteral(".expected.json"));
    ASSERT_TRUE(expected.isObject()) << name.toStdString() << ": the expected file holds no object";

    // The path of the case file is the only argument passed to calc_golden.
    const ventrix::golden::test::RunOutput run =
        runCalcGolden({dir.filePath(name + QStringLiteral(".json"))});
    ASSERT_TRUE(run.finished) << name.toStdString() << ": calc_golden did not finish";
    // A non-zero exit code prints calc_golden's standard error, so the cause shows in the failure
    // message.
    ASSERT_EQ(run.exitCode, 0) << name.toStdString() << ": " << run.err.toStdString();
    const QJsonDocument actual = readJson(run.out, QStringLiteral("calc_golden's output"));
    ASSERT_TRUE(actual.isObject()) << run.out.toStdString();

    // compareResults returns one line per mismatch. An empty list means the case passed.
    const QStringList differences = ventrix::golden::compareResults(expected.object(), actual.object());
    EXPECT_TRUE(differences.isEmpty())
        << "case " << name.toStdString() << ":\n  " << differences.join(QStringLiteral("\n  ")).toStdString();
}

// Test names may hold only letters, digits and underscores. For example, "load-diagram.v2" becomes
// "load_diagram_v2".
std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCase, ::testing::ValuesIn(caseNames()), testName);

TEST(GoldenCases, EveryCaseHasItsExpectedFile) {
    const QDir dir(QStringLiteral(GOLDEN_CASES_DIR));
    for (const QString& file : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString base =
            file.endsWith(QStringLiteral(".expected.json")) ? file.chopped(14) : file.chopped(5);
        EXPECT_TRUE(dir.exists(base + QStringLiteral(".json"))) << file.toStdString() << " has no case";
        EXPECT_TRUE(dir.exists(base + QStringLiteral(".expected.json")))
            << file.toStdString() << " has no expected file";
    }
    // If the cases directory is empty or wrong, the parametrised suite gets no instances at all.
    // This check makes that situation fail.
    EXPECT_FALSE(caseNames().empty());
}

} // namespace
