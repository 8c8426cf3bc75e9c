#pragma once
// Every box a benchmark meets (a missing help file, a question) takes its default answer without being
// shown or logged, so no run waits on a click.

#include "platform/ui/Responder.h"

namespace ventrix::bench {

class SilentResponder : public platform::ui::Responder {
public:
    platform::ui::Answer respond(const platform::ui::Prompt& prompt) override {
        return platform::ui::defaultAnswer(prompt);
    }
    void beep() override {}
};

} // namespace ventrix::bench
