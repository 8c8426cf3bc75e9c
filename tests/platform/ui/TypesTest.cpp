/*
 * Checks the button-set and modal-result types. Named sets and sets built with `|` or `withHelp`
 * must hold exactly their buttons. Each button that closes a box must map to a result and back,
 * and closing a box must pick its answer by a fixed order of preference. Dialog codes, results,
 * buttons and dialog types must turn into the expected values and names. The table tests walk the
 * whole of `AllButtons`, so a set that holds one extra button fails as well as one that lacks a
 * button.
 */
#include "platform/ui/Types.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

TEST(Buttons, NamedSetsHoldTheirButtons) {
    struct Case {
        Buttons set;
        std::vector<Button> in;
    };
    // Each case lists the exact members; any button that is not listed must be absent from the
    // set.
    const Case cases[] = {
        {Buttons::OK, {Button::OK}},
        {Buttons::OKCancel, {Button::OK, Button::Cancel}},
        {Buttons::YesNo, {Button::Yes, Button::No}},
        {Buttons::YesNoCancel, {Button::Yes, Button::No, Button::Cancel}},
        {Buttons::AbortRetryIgnore, {Button::Abort, Button::Retry, Button::Ignore}},
        {Buttons::YesNo.withHelp(), {Button::Yes, Button::No, Button::Help}},
        {Buttons::OK | Button::Abort, {Button::OK, Button::Abort}},
    };
    for (const Case& c : cases) {
        // The raw bits are traced, so a failing case can be told apart from the others.
        SCOPED_TRACE(c.set.bits());
        for (Button b : AllButtons) {
            const bool expected = std::find(c.in.begin(), c.in.end(), b) != c.in.end();
            EXPECT_EQ(c.set.contains(b), expected) << buttonName(b).toStdString();
        }
    }
}

TEST(Buttons, EmptyAndEquality) {
    EXPECT_TRUE(Buttons().isEmpty());
    EXPECT_FALSE(Buttons::OK.isEmpty());
    EXPECT_EQ(Buttons::YesNo | Button::Cancel, Buttons::YesNoCancel);
    EXPECT_EQ(Button::Yes | Button::No, Buttons::YesNo);
    EXPECT_NE(Buttons::YesNo, Buttons::YesNo.withHelp());
}

TEST(ModalResults, KeepTheClassicNumbering) {
    // The results share the numbering of the `IDOK`…`IDNO` constants, so a `MessageBox` return
    // value and a `ModalResult` can be compared directly; `mrAll` follows at 8.
    EXPECT_EQ(mrNone, 0);
    EXPECT_EQ(mrOk, IDOK);
    EXPECT_EQ(mrCancel, IDCANCEL);
    EXPECT_EQ(mrAbort, IDABORT);
    EXPECT_EQ(mrRetry, IDRETRY);
    EXPECT_EQ(mrIgnore, IDIGNORE);
    EXPECT_EQ(mrYes, IDYES);
    EXPECT_EQ(mrNo, IDNO);
    EXPECT_EQ(mrAll, 8);
}

TEST(ModalResults, EveryClosingButtonMapsToItsResultAndBack) {
    for (Button b : AllButtons) {
        SCOPED_TRACE(buttonName(b).toStdString());
        const ModalResult r = resultOf(b);
        // Help does not close a box, so it has no result and no way back.
        if (b == Button::Help) {
            EXPECT_EQ(r, mrNone);
            continue;
        }
        Button back;
        ASSERT_TRUE(buttonOf(r, back));
        EXPECT_EQ(back, b);
    }
    Button unused;
    EXPECT_FALSE(buttonOf(mrNone, unused));
    // Neither `mrNone` nor an unknown value such as 42 has a button, so `buttonOf` returns false
    // for both.
    EXPECT_FALSE(buttonOf(ModalResult(42), unused));
}

TEST(ModalResults, ClosingABoxGivesCancelElseNoElseAbortElseOk) {
    struct Case {
        Buttons set;
        ModalResult expected;
    };
    // The order of preference is Cancel, then No, then Abort, then OK, and an empty set gives
    // Cancel. For example, YesNo with Help has no Cancel, so it gives `mrNo`; OK with Abort gives
    // `mrAbort`.
    for (const Case& c :
         {Case{Buttons::YesNoCancel, mrCancel}, Case{Buttons::OKCancel, mrCancel},
          Case{Buttons::YesNo.withHelp(), mrNo}, Case{Buttons::AbortRetryIgnore, mrAbort},
          Case{Buttons::OK | Button::Abort, mrAbort}, Case{Buttons::OK, mrOk}, Case{Buttons(), mrCancel}}) {
        SCOPED_TRACE(c.set.bits());
        EXPECT_EQ(dismissResult(c.set), c.expected);
    }
}

TEST(ModalResults, DialogCodes) {
    // A plain dialog's 0 (rejected) becomes `mrCancel` and 1 (accepted) becomes `mrOk`; a value
    // that is already a result, such as `mrYes`, passes through unchanged.
    EXPECT_EQ(modalResultOf(0), mrCancel);
    EXPECT_EQ(modalResultOf(1), mrOk);
    EXPECT_EQ(modalResultOf(mrYes), mrYes);
}

TEST(ModalResults, Names) {
    EXPECT_EQ(resultName(mrYes), "mrYes");
    EXPECT_EQ(resultName(mrNone), "mrNone");
    // A value with no name is shown by its number.
    EXPECT_EQ(resultName(ModalResult(99)), "ModalResult(99)");
    EXPECT_EQ(buttonName(Button::YesToAll), "Yes to All");
    EXPECT_EQ(dialogTypeName(DialogType::Confirmation), "Confirmation");
    // A custom dialog type gets an empty name.
    EXPECT_EQ(dialogTypeName(DialogType::Custom), "");
}

} // namespace
} // namespace platform::ui
