#pragma once
// A query that cannot run: the message names the query's problem (a missing table, a parameter without
// value, an SQL error) and what to do.

#include "platform/db/TableFile.h"

namespace platform::db {

class EQueryError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

} // namespace platform::db
