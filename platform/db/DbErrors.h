#pragma once
// Every exception of the table engine, in one place: catch what you need by including this header.

#include "platform/rtl/Exception.h"

namespace platform::db {

// Any failure of the table engine: the message says which table or file and what to do.
class EDatabaseError : public platform::Exception {
public:
    explicit EDatabaseError(QString message, int sqliteCode = 0)
        : Exception(std::move(message)), sqliteCode_(sqliteCode) {}
    // SQLite's extended result code when SQLite reported the failure, else 0.
    int sqliteCode() const noexcept { return sqliteCode_; }

private:
    int sqliteCode_ = 0;
};

// A silent abort: raised by an event handler (BeforePost, BeforeDelete) to stop the operation without a
// message. Post and Delete swallow it and leave the cursor as it was; nothing else shows it.
class EAbort : public platform::Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// A post that would give two rows the same key of a unique index.
class EKeyViolation : public EDatabaseError {
public:
    explicit EKeyViolation(QString message) : EDatabaseError(std::move(message)) {}
};

// A field rule broken on post or a value a field cannot take (required, minimum, maximum, type).
class EFieldError : public EDatabaseError {
public:
    explicit EFieldError(QString message) : EDatabaseError(std::move(message)) {}
};

// A query that cannot run: the message names the query's problem (a missing table, a parameter without
// value, an SQL error) and what to do.
class EQueryError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A filter text that cannot be understood: the message names the problem and its position.
class EFilterError : public platform::Exception {
public:
    using Exception::Exception;
};

// A session operation failed; the message says which session and what to do.
class ESessionError : public platform::Exception {
public:
    using Exception::Exception;
};

// The engine configuration file cannot be read or written, or an alias operation is not possible.
class EEngineConfigError : public platform::Exception {
public:
    using Exception::Exception;
};

} // namespace platform::db
