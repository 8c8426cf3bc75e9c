#pragma once
// The text of each page of a PDF file, read with pdftotext (poppler-utils, installed by scripts/bootstrap),
// in its layout mode so the words of one printed line stay on one line. Fails the running test when the
// tool is missing or cannot read the file.

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace ventrix::test {

inline QStringList pdfPageTexts(const QString& file) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext missing: run scripts/bootstrap (poppler-utils)";
        return {};
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << file.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    // Every page ends with a form feed.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The document information of a PDF file as pdfinfo reads it: "Title", "Author", "Keywords", "Creator",
// ... to their values. Fails the running test when the tool is missing or cannot read the file.
inline QMap<QString, QString> pdfInfo(const QString& file) {
    QMap<QString, QString> info;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdfinfo missing: run scripts/bootstrap (poppler-utils)";
        return info;
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo failed on " << file.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return info;
    }
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

} // namespace ventrix::test
