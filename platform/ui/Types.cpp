/*
 * Maps buttons to modal results and display names through one table, and names modal results and
 * dialog types for messages and test output.
 */
#include "platform/ui/Types.h"

namespace platform::ui {

namespace {

struct ButtonInfo {
    Button button;
    ModalResult result;
    const char* name;
};

// One table serves results, names and lookups, so they cannot drift apart.
constexpr ButtonInfo buttonTable[] = {
    {Button::Yes, mrYes, "Yes"},
    {Button::No, mrNo, "No"},
    {Button::OK, mrOk, "OK"},
    {Button::Cancel, mrCancel, "Cancel"},
    {Button::Abort, mrAbort, "Abort"},
    {Button::Retry, mrRetry, "Retry"},
    {Button::Ignore, mrIgnore, "Ignore"},
    {Button::All, mrAll, "All"},
    {Button::NoToAll, mrNoToAll, "No to All"},
    {Button::YesToAll, mrYesToAll, "Yes to All"},
    {Button::Help, mrNone, "Help"},
    {Button::Close, mrClose, "Close"},
};

// Linear search over the table; a value outside it, such as several bits cast to one Button, gives
// nullptr.
const ButtonInfo* infoOf(Button b) {
    for (const ButtonInfo& i : buttonTable)
        if (i.button == b)
            return &i;
    return nullptr;
}

} // namespace

ModalResult resultOf(Button b) {
    const ButtonInfo* i = infoOf(b);
    return i ? i->result : mrNone;
}

// mrNone is refused first because Help's row carries mrNone and must never be found as a result's
// button; out is left untouched on false.
bool buttonOf(ModalResult r, Button& out) {
    if (r == mrNone)
        return false;
    for (const ButtonInfo& i : buttonTable) {
        if (i.result == r) {
            out = i.button;
            return true;
        }
    }
    return false;
}

// The list order is the priority: YesNoCancel gives mrCancel, YesNo gives mrNo, AbortRetryIgnore
// gives mrAbort. A set holding none of the four, such as Retry alone, falls back to mrCancel.
ModalResult dismissResult(Buttons buttons) {
    for (Button b : {Button::Cancel, Button::No, Button::Abort, Button::OK})
        if (buttons.contains(b))
            return resultOf(b);
    return mrCancel;
}

// Accepted (1) already equals mrOk, and any code passed to done() is taken as a result unchanged.
ModalResult modalResultOf(int dialogCode) {
    return dialogCode == 0 ? mrCancel : ModalResult(dialogCode);
}

QString buttonName(Button b) {
    const ButtonInfo* i = infoOf(b);
    return i ? QString::fromLatin1(i->name) : QStringLiteral("?");
}

// Indexed by enum value, so the array order must follow the ModalResult numbering; out of range
// gives for example "ModalResult(42)".
QString resultName(ModalResult r) {
    static const char* const names[] = {"mrNone", "mrOk", "mrCancel", "mrAbort",   "mrRetry",    "mrIgnore",
                                        "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll", "mrClose"};
    if (r >= 0 && r < int(std::size(names)))
        return QString::fromLatin1(names[r]);
    return QStringLiteral("ModalResult(%1)").arg(int(r));
}

// Custom gives an empty string.
QString dialogTypeName(DialogType t) {
    switch (t) {
    case DialogType::Warning:
        return QStringLiteral("Warning");
    case DialogType::Error:
        return QStringLiteral("Error");
    case DialogType::Information:
        return QStringLiteral("Information");
    case DialogType::Confirmation:
        return QStringLiteral("Confirmation");
    case DialogType::Custom:
        break;
    }
    return QString();
}

} // namespace platform::ui
