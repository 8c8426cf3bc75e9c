#pragma once
// Formatted text of comments, comment templates and the diagnostic text, stored in table memos and files
// as the RTF a rich edit control writes, read into and written from a QTextDocument.
//
// The reader takes paragraphs, alignment, indents, tab stops, bullets and numbered paragraphs, bold,
// italic, underline, strike-out, super- and subscript, font name and size, text and highlight colours,
// line breaks and tabs. Control words it does not know are skipped, groups marked ignorable ({\*\...})
// and the document's tables it does not use (style sheet, info, pictures, ...) are skipped whole.
// Text that does not start with "{\rtf" is plain text: lines become paragraphs.
//
// Damaged text never stops the reader: a missing closing brace ends the document, text after the
// document's closing brace is ignored, numbers are clamped, and a group nested deeper than
// kMaxGroupDepth shares the formatting of the group at that depth (what it changes stays until that
// group closes) instead of growing the reader's state. Reading takes time in proportion to the text.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace platform::richtext {

inline constexpr int kMaxGroupDepth = 256;

struct ReadResult {
    bool rtf = false;          // false: the text was read as plain text
    bool unbalanced = false;   // the text ended inside a group, or went on after the closing brace
    bool depthLimited = false; // a group was nested deeper than kMaxGroupDepth
};

// True when the text is rich text ("{\rtf" at its start).
bool isRtf(const QByteArray& bytes);
bool isRtf(const QString& text);

// Replaces the document's content. Bytes are a file's content: 8-bit characters outside escapes are
// in the document's code page. A QString is a memo's text: its characters are taken as they are.
ReadResult readRtf(const QByteArray& bytes, QTextDocument& doc);
ReadResult readRtf(const QString& text, QTextDocument& doc);

// The document as RTF in code page 1252 (7-bit: other letters as \'xx or \uN escapes), every paragraph
// closed by \par, readable by readRtf and by a classic rich edit control.
QByteArray writeRtf(const QTextDocument& doc);
// The same for a memo field.
QString writeRtfText(const QTextDocument& doc);

// The text of a stored memo without its formatting (rich or plain), paragraphs separated by "\n".
QString plainText(const QString& stored);

} // namespace platform::richtext
