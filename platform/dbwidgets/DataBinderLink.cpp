/*
 * Chains handlers on a cursor event that holds a single handler. Each EventLink keeps the
 * displaced handler in a shared State and installs a Link functor that calls that handler first
 * and its own second. Ending a link empties its handler and then unhooks it: directly when it is
 * on top, otherwise by walking down through the Links above it and splicing the one just above
 * onto its predecessor. The file also opens a second cursor on the same table file and turns
 * exceptions into user messages.
 */
#include "platform/dbwidgets/DataBinderLink.h"

namespace platform::db {

struct EventLink::State {
    std::function<void(Table&)> handler; // empty once the link has ended
    Table::Event previous;
};

namespace {

// The handler the cursor holds: the previous one first, then ours.
struct Link {
    std::shared_ptr<EventLink::State> state;
    void operator()(Table& table) const {
        // The handler may destroy the EventLink, and splicing may reassign previous; the local
        // copies keep both alive until this call returns.
        const std::shared_ptr<EventLink::State> keep = state; // the handler may end the link
        const Table::Event previous = keep->previous;
        if (previous)
            previous(table);
        if (keep->handler)
            keep->handler(table);
    }
};

const Link* linkOf(const Table::Event& event) {
    // Null when the event holds anything but a Link, such as a foreign handler or no handler at
    // all.
    return event.target<Link>();
}

} // namespace

EventLink::EventLink(Table& table, Getter get, Setter set, std::function<void(Table&)> handler)
    : table_(table), get_(get), set_(set), state_(std::make_shared<State>()) {
    state_->handler = std::move(handler);
    state_->previous = (table_.*get_)();
    (table_.*set_)(Link{state_});
}

EventLink::~EventLink() {
    // Emptied first, so a Link that cannot be taken out of the chain afterwards only passes calls
    // on.
    state_->handler = nullptr;
    const Table::Event& top = (table_.*get_)();
    if (const Link* link = linkOf(top); link && link->state == state_) {
        (table_.*set_)(Table::Event(state_->previous));
        return;
    }
    // Hooked over by other links: take ours out of the middle. Under a foreign handler it stays, inert,
    // and only passes the call on.
    for (const Link* above = linkOf(top); above; above = linkOf(above->state->previous)) {
        const Link* below = linkOf(above->state->previous);
        if (below && below->state == state_) {
            above->state->previous = Table::Event(state_->previous);
            return;
        }
    }
}

std::unique_ptr<EventLink> EventLink::afterScroll(Table& table, std::function<void(Table&)> handler) {
    return std::make_unique<EventLink>(table, &Table::AfterScroll, &Table::setAfterScroll,
                                       std::move(handler));
}

std::unique_ptr<EventLink> EventLink::beforePost(Table& table, std::function<void(Table&)> handler) {
    return std::make_unique<EventLink>(table, &Table::BeforePost, &Table::setBeforePost, std::move(handler));
}

std::unique_ptr<EventLink> EventLink::afterPost(Table& table, std::function<void(Table&)> handler) {
    return std::make_unique<EventLink>(table, &Table::AfterPost, &Table::setAfterPost, std::move(handler));
}

std::unique_ptr<EventLink> EventLink::onNewRecord(Table& table, std::function<void(Table&)> handler) {
    return std::make_unique<EventLink>(table, &Table::OnNewRecord, &Table::setOnNewRecord,
                                       std::move(handler));
}

std::unique_ptr<Table> openCompanionCursor(const Table& like, bool followOrder) {
    auto cursor = std::make_unique<Table>(like.session());
    cursor->setDatabaseName(like.DatabaseName());
    cursor->setTableName(like.TableName());
    if (like.declaredFields())
        cursor->setFieldDefs(*like.declaredFields());
    if (followOrder) {
        // Index field names take precedence; the index name is copied only when they are empty.
        if (!like.IndexFieldNames().isEmpty())
            cursor->setIndexFieldNames(like.IndexFieldNames());
        else
            cursor->setIndexName(like.IndexName());
        cursor->setFilter(like.Filter());
        cursor->setFiltered(like.Filtered());
    }
    cursor->Open();
    return cursor;
}

QString failureText(const std::exception& e) {
    // The platform's own exceptions give their message; any other exception's what() is read as
    // UTF-8.
    if (const auto* ours = dynamic_cast<const platform::Exception*>(&e))
        return ours->message();
    return QString::fromUtf8(e.what());
}

} // namespace platform::db
