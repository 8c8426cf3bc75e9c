#pragma once
// A PNG of one colour at any size, written row by row through zlib: a picture that decodes to
// width x height pixels while the test never holds more than one row of them. Large pictures made this way
// stay small as files (a 4096 x 4096 one takes about 50 KB).

#include <QByteArray>
#include <QColor>

namespace ventrix::test {

// 8-bit RGB: decodes to four bytes a pixel.
QByteArray flatPng(int width, int height, QColor colour = QColor(200, 30, 30));
// 1-bit grey, all white: decodes to one bit a pixel, so tests can hold many large ones.
QByteArray flatMonoPng(int width, int height);

} // namespace ventrix::test
