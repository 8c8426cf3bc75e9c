#pragma once
// What the library's forms share: the error boxes' picture and place in the middle of the screen, and how
// a form's event handler reports a failure.

#include <exception>

class QDialog;
class QLabel;
class QString;

namespace corvel {

void prepareErrorForm(QDialog& form, QLabel& picture);

// A failure inside a form's event handler: an error-log row (criticality 3) and a message to the user,
// lead + the failure's text + a line of advice.
void reportFormFailure(const QString& unit, const char* routine, const std::exception& e, const QString& lead,
                       const QString& advice);

} // namespace corvel
