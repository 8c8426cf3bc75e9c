#pragma once
// Pieces shared by the item model and the binders: a handler hooked in front of a cursor event, and a
// private cursor on the same table file for reading rows without moving the user's cursor.

#include "platform/db/Table.h"

#include <memory>

namespace platform::db {

// A cursor keeps one handler per event. EventLink puts its handler in front of the one that was there
// (which still runs, first) and takes itself out of the chain when it ends, whatever was hooked since.
class EventLink {
public:
    using Getter = const Table::Event& (Table::*)() const;
    using Setter = void (Table::*)(Table::Event);

    EventLink(Table& table, Getter get, Setter set, std::function<void(Table&)> handler);
    ~EventLink();
    EventLink(const EventLink&) = delete;
    EventLink& operator=(const EventLink&) = delete;

    static std::unique_ptr<EventLink> afterScroll(Table& table, std::function<void(Table&)> handler);
    static std::unique_ptr<EventLink> beforePost(Table& table, std::function<void(Table&)> handler);
    static std::unique_ptr<EventLink> afterPost(Table& table, std::function<void(Table&)> handler);
    static std::unique_ptr<EventLink> onNewRecord(Table& table, std::function<void(Table&)> handler);

    struct State;

private:
    Table& table_;
    Getter get_;
    Setter set_;
    std::shared_ptr<State> state_;
};

// A second cursor on the table file of like: same session, database, table and declared fields, and,
// when followOrder is set, the same index and filter. Opened.
std::unique_ptr<Table> openCompanionCursor(const Table& like, bool followOrder);

// The message of a failure a user caused, for the error signals of models and binders.
QString failureText(const std::exception& e);

} // namespace platform::db
