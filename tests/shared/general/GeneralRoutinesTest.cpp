// The small routines: alias paths, the temporary folder, printers, control trees and rotating lists.

#include "platform/db/EngineConfig.h"
#include "platform/db/Session.h"
#include "platform/desktop/Printers.h"
#include "shared/general/QVNW_General.h"
#include "tests/platform/os/TestEnv.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using platform::os::ScopedEnv;

namespace qvnw::test {
namespace {

// 720 items split into halves of 360: item 360 moves to the front, so index 0 holds "360", index
// 359 holds "719", index 360 holds "0" and the old first half follows.
TEST(RotateListHalf, SevenHundredTwentyItemsMoveByHalf) {
    QStringList list;
    for (int i = 0; i < 720; ++i)
        list << QString::number(i);
    RotateListHalf(list);
    ASSERT_EQ(list.size(), 720);
    EXPECT_EQ(list[0], "360");
    EXPECT_EQ(list[359], "719");
    EXPECT_EQ(list[360], "0");
    EXPECT_EQ(list[719], "359");
}

// A list handed to RotateListHalf and the list expected afterwards.
struct RotateCase {
    QStringList in;
    QStringList out;
};

class RotateListHalfCases : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateListHalfCases, SwapsTheHalves) {
    QStringList list = GetParam().in;
    RotateListHalf(list);
    EXPECT_EQ(list, GetParam().out);
}

// Empty and one-item lists come back unchanged. With five items, the first two and the next two
// trade places.
INSTANTIATE_TEST_SUITE_P(Counts, RotateListHalfCases,
                         ::testing::Values(RotateCase{{}, {}}, RotateCase{{"a"}, {"a"}},
                                           RotateCase{{"a", "b"}, {"b", "a"}},
                                           // odd: the last item stays last
                                           RotateCase{{"a", "b", "c", "d", "e"}, {"c", "d", "a", "b", "e"}},
                                           RotateCase{{"a", "b", "c", "d"}, {"c", "d", "a", "b"}}));

// Name is the suffix of each instantiated test, printers is what the Override supplies, and
// installed is the expected PrintersInstalled() result.
struct PrinterCase {
    const char* name;
    QStringList printers;
    bool installed;
};

class PrintersInstalledTest : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(PrintersInstalledTest, CountsOnlyRealPrinters) {
    platform::os::Printers::Override list(GetParam().printers);
    EXPECT_EQ(PrintersInstalled(), GetParam().installed);
}

// Case by case: entries with upper-case "FAX:" or "PUB:" are not counted as printers. A lower-case
// "fax:" or a "Fax" without a colon counts.
INSTANTIATE_TEST_SUITE_P(
    Lists, PrintersInstalledTest,
    ::testing::Values(PrinterCase{"None", {}, false},
                      PrinterCase{"OnlyFaxAndPub", {"FAX:Office", "Send to PUB:", "Fax on FAX:2"}, false},
                      PrinterCase{"OneReal", {"FAX:Office", "Laser 4"}, true},
                      PrinterCase{"LowerCaseFaxIsAPrinter", {"fax:office"}, true},
                      PrinterCase{"FaxWithoutColon", {"Fax"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The tree is form → group → inner → edit, with check placed directly on form beside group.
TEST(EnableControlTree, ReachesEveryNestedControlAndTheControlItself) {
    QWidget form;
    auto* group = new QGroupBox(&form);
    auto* inner = new QWidget(group);
    auto* edit = new QLineEdit(inner);
    auto* check = new QCheckBox(&form);
    const QList<QWidget*> all{&form, group, inner, edit, check};

    // Each control is disabled itself (WA_ForceDisabled), not only through its parent.
    EnableControlTree(&form, false);
    for (QWidget* w : all)
        EXPECT_TRUE(w->testAttribute(Qt::WA_ForceDisabled)) << w->metaObject()->className();

    EnableControlTree(&form, true);
    for (QWidget* w : all)
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();

    // Disabling only group reaches edit below it but leaves its sibling check and the parent form
    // enabled.
    EnableControlTree(group, false);
    EXPECT_FALSE(group->isEnabled());
    EXPECT_TRUE(edit->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_TRUE(check->isEnabled()) << "a sibling outside the tree is left alone";
    EXPECT_TRUE(form.isEnabled());
    // A null control must return without touching anything; the test passes by not crashing.
    EnableControlTree(nullptr, true);
}

class AliasPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // The configuration is reloaded first, so only the two aliases added here, plus whatever
        // the empty temporary folders supply, are known.
        platform::db::reloadEngineConfig();
        platform::db::addEngineAlias("QVN", root_.filePath("vessel"));
        platform::db::addEngineAlias("Empty", "");
    }
    void TearDown() override { platform::db::reloadEngineConfig(); }

    // Declared before config_ and dirs_: members are built in declaration order and those two use
    // root_.filePath. They are destroyed in reverse, so the variables are restored before the
    // folder is removed.
    QTemporaryDir root_;
    // The XDG variables point into the temporary root, away from the user's own and the system's
    // config folders.
    ScopedEnv config_{"XDG_CONFIG_HOME", root_.filePath("config")};
    ScopedEnv dirs_{"XDG_CONFIG_DIRS", root_.filePath("sys")};
};

TEST_F(AliasPathTest, GivesThePathWithATrailingSlash) {
    platform::db::Session session("MainSession");
    // The alias maps to root/vessel, and a "/" is appended. "QVNMaster" finds nothing even though
    // it starts with "QVN", so the whole name must match.
    EXPECT_EQ(GetAliasPath(session, "QVN"), root_.filePath("vessel") + "/");
    EXPECT_EQ(GetAliasPath(session, "qvn"), root_.filePath("vessel") + "/") << "alias names ignore case";
    EXPECT_EQ(GetAliasPath(session, "QVNMaster"), "") << "unknown alias";
    EXPECT_EQ(GetAliasPath(session, "Empty"), "") << "an empty PATH names no folder";
}

// GetTempPath follows the TEMP variable and adds a trailing "/".
TEST(GetTempPath, IsTempWithATrailingSlash) {
    QTemporaryDir dir;
    ScopedEnv temp("TEMP", dir.path());
    EXPECT_EQ(GetTempPath(), dir.path() + "/");
}

} // namespace
} // namespace qvnw::test
