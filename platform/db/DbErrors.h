#pragma once
// Exceptions of the table engine besides EDatabaseError (TableFile.h).

#include "platform/db/TableFile.h"

namespace platform::db {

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

} // namespace platform::db
