/*
 * Tests the set-up rules that need no database: reading and storing the firing order, its
 * reordering and its 40-character limit, the cylinder-count spinner bounds, the old-system
 * cylinder-1 offset, the datalogger chain names, the listing and checking of plug-in file names,
 * and the checking and splitting of offset lines. A FiringList is read with parse, changed with
 * setCount or the move calls, and checked through stored and storeError.
 */
#include "app/setup/SetupRules.h"

#include "base/contracts/ShortString.h"
#include "platform/rtl/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qvnw::setup {
namespace {

// Every firing-list expectation compares the stored dash form as one string.
QString join(const FiringList& list) {
    return list.stored();
}

TEST(FiringListTest, ReadsBothStoredFormsAndStoresTheDashForm) {
    EXPECT_EQ(join(FiringList::parse("1\r\n3\r\n4\r\n2\r\n")), "1-3-4-2");
    EXPECT_EQ(join(FiringList::parse("1-3-4-2")), "1-3-4-2");
    // Newlines and dashes can both separate numbers in one text, as "3\n2" shows.
    EXPECT_EQ(join(FiringList::parse("1--x-3\n2")), "1-3-2") << "empty and non-numeric tokens are skipped";
    EXPECT_EQ(join(FiringList::parse("")), "");
}

TEST(FiringListTest, CylinderCountChangesTheList) {
    struct Case {
        const char* before;
        int count;
        const char* after;
    };
    // Growing appends the missing numbers in ascending order, so "1-3-4-2" at 6 gives "-5-6".
    // Shrinking drops the numbers above the count and keeps the order of the rest: at 3 the 4
    // goes, giving "1-3-2".
    for (const Case& c : {Case{"1-3-4-2", 6, "1-3-4-2-5-6"}, Case{"1-3-4-2", 3, "1-3-2"},
                          Case{"", 4, "1-2-3-4"}, Case{"2-1", 1, "1"}}) {
        FiringList list = FiringList::parse(c.before);
        list.setCount(c.count);
        EXPECT_EQ(join(list), c.after) << c.before << " to " << c.count;
    }
}

TEST(FiringListTest, LeftAndRightButtons) {
    struct Case {
        int index;
        bool earlier;
        bool moved;
        const char* after;
    };
    // A move that returns false leaves the list unchanged. Tab 0 left and tab 3 right, at the two
    // ends, are such moves. Tab 2 left swaps 3 and 4, giving "1-4-3-2".
    for (const Case& c : {Case{1, true, false, "1-3-4-2"}, Case{2, true, true, "1-4-3-2"},
                          Case{3, true, true, "1-3-2-4"}, Case{0, false, true, "3-1-4-2"},
                          Case{3, false, false, "1-3-4-2"}, Case{0, true, false, "1-3-4-2"}}) {
        FiringList list = FiringList::parse("1-3-4-2");
        EXPECT_EQ(c.earlier ? list.moveEarlier(c.index) : list.moveLater(c.index), c.moved)
            << "tab " << c.index << (c.earlier ? " left" : " right");
        EXPECT_EQ(join(list), c.after) << "tab " << c.index << (c.earlier ? " left" : " right");
    }
}

TEST(FiringListTest, AnOrderLongerThanFortyCharactersIsRefused) {
    FiringList list;
    list.setCount(16); // 9 one-digit, 7 two-digit numbers and 15 dashes: 38 characters
    EXPECT_EQ(list.stored().size(), 38);
    EXPECT_FALSE(list.storeError());
    // Cylinder 17 adds "-17", three more characters, so the stored text reaches 41, one past the
    // limit.
    list.setCount(17); // 41
    ASSERT_TRUE(list.storeError());
    EXPECT_TRUE(list.storeError()->contains("40 characters"));
}

TEST(FiringListTest, CylinderCountSpinnerStopsAtOneAndTwentyFive) {
    // The step moves by one and stays inside 1 to 25.
    EXPECT_EQ(steppedCylinderCount(4, true), 5);
    EXPECT_EQ(steppedCylinderCount(25, true), 25);
    EXPECT_EQ(steppedCylinderCount(4, false), 3);
    EXPECT_EQ(steppedCylinderCount(1, false), 1);
}

TEST(OldSystemOffsetTest, StrokeTimesNinetyLessHalfTheUnits) {
    // The result has two decimals. A stroke that is not a whole number, or an empty stroke, throws
    // EConvertError.
    EXPECT_EQ(oldSystemCylinder1Offset("100", 2), "130.00");
    EXPECT_EQ(oldSystemCylinder1Offset("101", 4), "309.50");
    EXPECT_EQ(oldSystemCylinder1Offset("-20", 2), "190.00");
    EXPECT_THROW(oldSystemCylinder1Offset("1.5", 2), platform::EConvertError);
    EXPECT_THROW(oldSystemCylinder1Offset("", 2), platform::EConvertError);
}

TEST(ChainNamesTest, ListEndsBeforeTheFirstShortName) {
    TDataloggerChainArray chains{};
    const char* names[] = {"Chain A", "Chain B", "X", "Chain D"};
    for (int i = 0; i < 4; ++i)
        chains[i].Name = corvel::toShortString(names[i]);
    // "X" is the first short name, so the list stops before it and "Chain D" is never read.
    EXPECT_EQ(chainNames(chains), QStringList({"Chain A", "Chain B"}));

    for (int i = 0; i < kDataloggerChainCount; ++i)
        chains[i].Name = corvel::toShortString(QString("Chain %1").arg(i));
    // With every slot given a full name, all ten names are returned.
    EXPECT_EQ(chainNames(chains).size(), 10);
}

TEST(PluginNamesTest, OnlyTheFilesOfTheKindAsTheTablesNameThem) {
    QTemporaryDir dir;
    for (const char* file : {"QVNDLog_RT40.so", "QVNDLog_RT6000.so", "QVNDLogFake.so", "QVNShaft_QXV.so",
                             "QVNDLog_notes.txt", "libQVNDLog_X.so"})
        QFile(dir.filePath(file)).open(QIODevice::WriteOnly);
    // Files match only on the exact prefix. "QVNDLogFake", "libQVNDLog_X" and the .txt file are
    // left out, and the names that are kept are reported with ".dll".
    QStringList dataloggers = pluginNames(dir.path(), "QVNDLog_");
    dataloggers.sort();
    EXPECT_EQ(dataloggers, QStringList({"QVNDLog_RT40.dll", "QVNDLog_RT6000.dll"}));
    EXPECT_EQ(pluginNames(dir.path(), "QVNShaft_"), QStringList({"QVNShaft_QXV.dll"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(pluginNames(dir.filePath("none"), "QVNDLog_").isEmpty());
}

TEST(PluginNamesTest, OnlyBareNamesMayBeLoaded) {
    EXPECT_TRUE(isBarePluginName("QVNShaft_QXV.dll"));
    // Relative, absolute and drive-letter paths and the empty name are all refused.
    for (const char* name : {"../QVNShaft_QXV.dll", "/tmp/QVNShaft_QXV.dll", "C:\\QVN\\QVNShaft_QXV.dll", ""})
        EXPECT_FALSE(isBarePluginName(name)) << name;
}

TEST(OffsetLinesTest, EveryLineMustBeANumberWithADecimalPoint) {
    EXPECT_FALSE(offsetLinesError("130.00\r\n250.00\r\n"));
    EXPECT_FALSE(offsetLinesError("130\n-2.5"));
    EXPECT_FALSE(offsetLinesError(""));
    const auto comma = offsetLinesError("130.00\r\n250,00");
    ASSERT_TRUE(comma);
    EXPECT_TRUE(comma->contains("Line 2")) << comma->toStdString();
    // An empty line between numbers is refused, while an entirely empty text is accepted.
    EXPECT_TRUE(offsetLinesError("130.00\r\n\r\n10.00")) << "an empty line in between";
    // Both CRLF and LF split lines.
    EXPECT_EQ(offsetLines("1\r\n2\n3"), QStringList({"1", "2", "3"}));
}

} // namespace
} // namespace qvnw::setup
