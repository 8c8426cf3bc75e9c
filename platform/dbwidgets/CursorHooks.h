#pragma once
// A form's before-post and after-scroll handlers on a cursor. They run after the handlers the cursor had
// (which keep running) and are taken out again when the object ends. While a Suspension lives the form's
// handlers do not run, so changes the form makes by itself pass without its questions.
//
// The cursor must outlive the hooks.

#include "platform/db/Table.h"

#include <functional>
#include <memory>

namespace platform::db {

class EventLink;

class CursorHooks {
public:
    using Handler = std::function<void(Table&)>;

    explicit CursorHooks(Table& table);
    ~CursorHooks();
    CursorHooks(const CursorHooks&) = delete;
    CursorHooks& operator=(const CursorHooks&) = delete;

    Table& table() const { return table_; }

    void setBeforePost(Handler handler);
    void setAfterScroll(Handler handler);
    // Takes both handlers out of the cursor now (the form closes before the object ends).
    void remove();

    // Runs the after-scroll handler once, as if the cursor had moved (unless suspended).
    void runAfterScroll();

    class Suspension {
    public:
        explicit Suspension(CursorHooks& hooks);
        ~Suspension();
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;

    private:
        std::shared_ptr<int> depth_;
    };
    [[nodiscard]] Suspension suspend() { return Suspension(*this); }
    bool isSuspended() const { return *depth_ > 0; }

private:
    Handler guarded(Handler handler) const;

    Table& table_;
    std::shared_ptr<int> depth_ = std::make_shared<int>(0);
    Handler afterScroll_;
    std::unique_ptr<EventLink> beforePostLink_;
    std::unique_ptr<EventLink> afterScrollLink_;
};

} // namespace platform::db
