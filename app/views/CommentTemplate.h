#pragma once
// The comment templates in the data folder: "QVNCommentsfile.rtf" for two-stroke engines,
// "QVNCommentsfile4.rtf" for the others. Loading one replaces the comments being written.

#include <QString>

class QTextDocument;

namespace qvnw {

// The stroke's template in the data folder, found whatever its letter case; the expected name when missing.
QString CommentTemplatePath(const QString& dataFolder, int stroke);

// Replaces the document's content with the template file. Raises platform::Exception naming the file when
// it is missing or cannot be read; the document is unchanged then.
void LoadCommentTemplate(const QString& path, QTextDocument& document);

} // namespace qvnw
