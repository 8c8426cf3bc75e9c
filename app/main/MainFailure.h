#pragma once
// A failure of a main-window action that the user is told of and the error log keeps (criticality 1,
// unit FRM_QVNMain): what failed, why, and what to do.

#include <QString>
#include <exception>

namespace qvnw {

void tellFailure(const QString& routine, const QString& what, const std::exception& e, const QString& advice);

} // namespace qvnw
