#include "platform/ui/Responder.h"

#include <QKeyEvent>

namespace platform::ui {

namespace {

Responder*& installed() {
    static Responder* responder = nullptr;
    return responder;
}

HelpHandler& installedHelp() {
    static HelpHandler handler = nullptr;
    return handler;
}

} // namespace

QString promptKindName(PromptKind k) {
    switch (k) {
    case PromptKind::Message:
        return QStringLiteral("message");
    case PromptKind::Input:
        return QStringLiteral("input box");
    case PromptKind::OpenFile:
        return QStringLiteral("open dialog");
    case PromptKind::SaveFile:
        return QStringLiteral("save dialog");
    case PromptKind::Folder:
        return QStringLiteral("folder dialog");
    case PromptKind::Modal:
        return QStringLiteral("modal form");
    }
    return QStringLiteral("prompt");
}

Responder& currentResponder() {
    static WidgetResponder widgets;
    Responder* r = installed();
    return r ? *r : widgets;
}

ScopedResponder::ScopedResponder(Responder& responder) : previous_(installed()) {
    installed() = &responder;
}
ScopedResponder::~ScopedResponder() {
    installed() = previous_;
}

QString displayText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void setHelpHandler(HelpHandler handler) {
    installedHelp() = handler;
}
HelpHandler helpHandler() {
    return installedHelp();
}

bool helpOnF1(const QKeyEvent& event, int helpContext) {
    if (event.key() != Qt::Key_F1)
        return false;
    if (const HelpHandler help = installedHelp())
        help(helpContext);
    return true;
}

} // namespace platform::ui
