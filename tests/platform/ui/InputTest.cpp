/*
 * Checks InputQuery and InputBox against scripted input answers: a scripted string is the OK
 * answer and std::nullopt is cancel, while the recorded prompt keeps the caller's caption and
 * starting value.
 */
#include "platform/ui/Dialogs.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

using platform::ui::Prompt;
using platform::ui::PromptKind;

namespace platform::ui {
namespace {

using ventrix::test::ScriptedResponder;

TEST(InputQuery, OkTakesTheText) {
    ScriptedResponder script;
    script.expectInput("New engine name", QStringLiteral("ME3"));
    QString value = "Engine 3";
    EXPECT_TRUE(InputQuery("New engine", "New engine name", value));
    EXPECT_EQ(value, "ME3");
    const Prompt& p = script.prompts().at(0);
    EXPECT_EQ(p.kind, PromptKind::Input);
    EXPECT_EQ(p.caption, "New engine");
    EXPECT_EQ(p.value, "Engine 3"); // the box starts with the caller's value
}

TEST(InputQuery, CancelLeavesTheValue) {
    ScriptedResponder script;
    // std::nullopt scripts a cancel, unlike an empty QString, which is an OK with no text.
    script.expectInput("name", std::nullopt);
    QString value = "Engine 3";
    EXPECT_FALSE(InputQuery("New engine", "New engine name", value));
    EXPECT_EQ(value, "Engine 3");
}

TEST(InputQuery, AnEmptyAnswerIsStillOk) {
    ScriptedResponder script;
    script.expectInput("name", QString());
    QString value = "x";
    EXPECT_TRUE(InputQuery("c", "name", value));
    // An empty answer still overwrites the caller's value.
    EXPECT_EQ(value, "");
}

TEST(InputBox, ReturnsTheTextOrTheDefaultWhenCancelled) {
    ScriptedResponder script;
    // The second step matches "Enter" inside the same prompt text and cancels it.
    script.expectInput("Enter new Variable Name", QStringLiteral("Pmax2")).expectInput("Enter", std::nullopt);
    const QString prompt = "Change vaiable name from Pmax to: \rEnter new Variable Name:";
    EXPECT_EQ(InputBox("Change variable.", prompt, "Pmax"), "Pmax2");
    // On cancel InputBox hands back its default, here the unchanged "Pmax".
    EXPECT_EQ(InputBox("Change variable.", prompt, "Pmax"), "Pmax");
    // texts() keeps each prompt as it was passed, carriage return included.
    EXPECT_EQ(script.texts(), (QStringList{prompt, prompt}));
}

} // namespace
} // namespace platform::ui
