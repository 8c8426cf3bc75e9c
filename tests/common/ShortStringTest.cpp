// The short strings of the C boundary: Latin-1, at most 255 characters.

#include "common/CorvelInterface.h"

#include <gtest/gtest.h>

namespace corvel::test {
namespace {

// Converts between QString and ShortString, the record of a length byte and 255 Latin-1 characters
// used at the C boundary. Text longer than 255 is cut, characters outside Latin-1 become '?', null
// reads as empty, and the error-variable array holds nine records addressed from 1.
TEST(ShortStringTest, RoundTripsLatin1Text) {
    for (const QString& text : {QString(), QStringLiteral("MeasureCylData"),
                                QStringLiteral("Tür öffnen, 5 °C"), QString(255, u'x')}) {
        const ShortString s = toShortString(text);
        EXPECT_EQ(s.length, text.size());
        EXPECT_EQ(fromShortString(s), text);
    }
}

TEST(ShortStringTest, LongerTextIsCutAt255Characters) {
    // 254 a's plus "bcd" is 257 characters; the cut keeps the 254 a's and the b.
    const QString text = QString(254, u'a') + QStringLiteral("bcd");
    const ShortString s = toShortString(text);
    EXPECT_EQ(s.length, 255);
    EXPECT_EQ(fromShortString(s), QString(254, u'a') + u'b');
}

TEST(ShortStringTest, CharactersOutsideLatin1BecomeQuestionMarks) {
    EXPECT_EQ(fromShortString(toShortString(QStringLiteral("Δp max"))), "?p max");
}

TEST(ShortStringTest, NullReadsAsEmpty) {
    EXPECT_EQ(fromShortString(static_cast<const ShortString*>(nullptr)), QString());
}

// Index 1 lands in items[0] and index 9 in items[8]; a slot never set reads as empty.
TEST(ShortStringTest, ErrVarArrayIsIndexedOneToNine) {
    TErrVarArray array{};
    setErrVar(array, 1, "first");
    setErrVar(array, 9, "ninth");
    EXPECT_EQ(fromShortString(array.items[0]), "first");
    EXPECT_EQ(fromShortString(array.items[8]), "ninth");
    EXPECT_EQ(errVar(array, 9), "ninth");
    EXPECT_EQ(errVar(array, 5), QString());
}

TEST(ShortStringTest, BoundaryLayoutIsALengthByteAnd255Characters) {
    // One length byte plus 255 characters gives 256 bytes; nine such records make up the array.
    EXPECT_EQ(sizeof(ShortString), 256u);
    EXPECT_EQ(sizeof(TErrVarArray), 9u * 256u);
}

} // namespace
} // namespace corvel::test
