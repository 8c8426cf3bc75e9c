#pragma once
// What the library's two error boxes share: the error picture and a place in the middle of the screen.

class QDialog;
class QLabel;

namespace corvel {

void prepareErrorForm(QDialog& form, QLabel& picture);

} // namespace corvel
