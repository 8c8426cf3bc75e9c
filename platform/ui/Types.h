#pragma once
// The vocabulary of the system's dialogs: dialog types, button sets, modal results and the classic
// message-box flags. Values of ModalResult and the ID* results keep the numbering the system was built on.

#include <QString>
#include <initializer_list>

namespace platform::ui {

enum class DialogType { Warning, Error, Information, Confirmation, Custom };

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

enum class Button : unsigned {
    Yes = 1u << 0,
    No = 1u << 1,
    OK = 1u << 2,
    Cancel = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
    Close = 1u << 11,
};

// A set of buttons, in the fixed order a box shows them (Yes, No, OK, Cancel, ... Help).
class Buttons {
public:
    constexpr Buttons() = default;
    constexpr Buttons(Button b) : bits_(static_cast<unsigned>(b)) {}
    constexpr Buttons(std::initializer_list<Button> list) {
        for (Button b : list)
            bits_ |= static_cast<unsigned>(b);
    }

    constexpr bool contains(Button b) const { return (bits_ & static_cast<unsigned>(b)) != 0; }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr unsigned bits() const { return bits_; }
    constexpr Buttons withHelp() const { return fromBits(bits_ | static_cast<unsigned>(Button::Help)); }
    constexpr Buttons operator|(Buttons o) const { return fromBits(bits_ | o.bits_); }
    constexpr bool operator==(const Buttons&) const = default;

    // The named sets; add Help with withHelp() or "| Button::Help".
    static const Buttons OK;
    static const Buttons OKCancel;
    static const Buttons YesNo;
    static const Buttons YesNoCancel;
    static const Buttons AbortRetryIgnore;

private:
    static constexpr Buttons fromBits(unsigned bits) {
        Buttons b;
        b.bits_ = bits;
        return b;
    }
    unsigned bits_ = 0;
};

constexpr Buttons Buttons::OK{Button::OK};
constexpr Buttons Buttons::OKCancel{Button::OK, Button::Cancel};
constexpr Buttons Buttons::YesNo{Button::Yes, Button::No};
constexpr Buttons Buttons::YesNoCancel{Button::Yes, Button::No, Button::Cancel};
constexpr Buttons Buttons::AbortRetryIgnore{Button::Abort, Button::Retry, Button::Ignore};

constexpr Buttons operator|(Button a, Button b) {
    return Buttons(a) | Buttons(b);
}

// Every button in display order, for code that walks a set.
inline constexpr Button AllButtons[] = {Button::Yes,     Button::No,       Button::OK,     Button::Cancel,
                                        Button::Abort,   Button::Retry,    Button::Ignore, Button::All,
                                        Button::NoToAll, Button::YesToAll, Button::Help,   Button::Close};

// The result a button gives (Help gives mrNone: it never closes a box).
ModalResult resultOf(Button b);
// The button that gives a result; false when no button gives it (mrNone).
bool buttonOf(ModalResult r, Button& out);
// What closing the box without choosing gives: Cancel, else No, else Abort, else OK.
ModalResult dismissResult(Buttons buttons);
// A QDialog's result as a modal result: Rejected (0) is mrCancel, Accepted (1) mrOk, done(mrYes) mrYes.
ModalResult modalResultOf(int dialogCode);
// "mrYes", "Yes" ... for messages and test output.
QString resultName(ModalResult r);
QString buttonName(Button b);
QString dialogTypeName(DialogType t);

// Classic message-box flags and results.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFBUTTON4 = 0x300,
    MB_HELP = 0x4000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

} // namespace platform::ui
