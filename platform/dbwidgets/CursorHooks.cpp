/*
 * Hooks optional before-post and after-scroll handlers onto one table through EventLink objects.
 * Each handler is wrapped so that it runs only while the shared depth counter is zero. A
 * Suspension raises that counter for its lifetime, which mutes every wrapped handler, including
 * the after-scroll one that runAfterScroll calls directly. Setting a handler drops the earlier
 * link, and an empty handler only removes it.
 */
#include "platform/dbwidgets/CursorHooks.h"

#include "platform/dbwidgets/DataBinderLink.h"

namespace platform::db {

CursorHooks::CursorHooks(Table& table) : table_(table) {}

CursorHooks::~CursorHooks() = default;

CursorHooks::Handler CursorHooks::guarded(Handler handler) const {
    // The depth is shared, so a handler still hooked never reads a counter that is gone.
    return [depth = depth_, handler = std::move(handler)](Table& table) {
        if (*depth == 0 && handler)
            handler(table);
    };
}

void CursorHooks::setBeforePost(Handler handler) {
    beforePostLink_.reset();
    if (handler)
        beforePostLink_ = EventLink::beforePost(table_, guarded(std::move(handler)));
}

void CursorHooks::setAfterScroll(Handler handler) {
    afterScrollLink_.reset();
    afterScroll_ = nullptr;
    if (!handler)
        return;
    afterScroll_ = guarded(std::move(handler));
    afterScrollLink_ = EventLink::afterScroll(table_, afterScroll_);
}

void CursorHooks::remove() {
    beforePostLink_.reset();
    afterScrollLink_.reset();
    afterScroll_ = nullptr;
}

void CursorHooks::runAfterScroll() {
    if (afterScroll_)
        afterScroll_(table_);
}

// Suspensions nest: each adds one and its destructor takes one away, so handlers run again only
// after the outermost one ends.
CursorHooks::Suspension::Suspension(CursorHooks& hooks) : depth_(hooks.depth_) {
    ++*depth_;
}

CursorHooks::Suspension::~Suspension() {
    --*depth_;
}

} // namespace platform::db
