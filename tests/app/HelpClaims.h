#pragma once
// What the help pages say about the main window's items: the page as sentences (a table row, a list item, a
// paragraph or a heading is one unit, split further at sentence ends), which sentences say that something is
// not there (yet), and which menu items a sentence names by their captions.

#include "app/QVNW_MainRules.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace qvnw::test {

// The items a user can choose: every action but the menus and the divider.
inline std::vector<MainAction> choosableItems() {
    std::vector<MainAction> out;
    for (int i = 0; i < kMainActionCount; ++i) {
        const auto a = static_cast<MainAction>(i);
        if (a != MainAction::OfficeDivider && a != MainAction::MeasureMenu &&
            a != MainAction::AdministrationMenu && a != MainAction::ReportSetupMenu &&
            a != MainAction::ScreenSetupMenu)
            out.push_back(a);
    }
    return out;
}

// An item's caption as a sentence names it: without the accelerator and the trailing " ...".
inline QString itemCaption(MainAction a) {
    QString caption = QString::fromLatin1(mainActionText(a).caption).remove(u'&');
    if (caption.endsWith(QStringLiteral(" ...")))
        caption.chop(4);
    return caption;
}

inline QString readPage(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QStringList helpSentences(QString html) {
    using RE = QRegularExpression;
    html.remove(
        RE(QStringLiteral("<head>.*</head>"), RE::DotMatchesEverythingOption | RE::CaseInsensitiveOption));
    // Line breaks of the source are blanks; only the page's own blocks end a unit.
    html.replace(u'\n', u' ');
    html.replace(RE(QStringLiteral("</?(p|li|tr|h[1-6]|dt|dd|pre|nav|ul|ol|table)\\b[^>]*>|<br\\s*/?>"),
                    RE::CaseInsensitiveOption),
                 QStringLiteral("\n"));
    html.replace(RE(QStringLiteral("</t[dh]>"), RE::CaseInsensitiveOption), QStringLiteral(" "));
    html.remove(RE(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList out;
    // A sentence ends at ".", "!" or "?" before a capital; "vs." inside a caption does not end one.
    const RE end(QStringLiteral("(?<=[.!?])(?<!\\bvs\\.)\\s+(?=[A-Z])"));
    for (const QString& line : html.split(u'\n')) {
        const QString text = line.simplified();
        if (text.isEmpty())
            continue;
        for (const QString& sentence : text.split(end, Qt::SkipEmptyParts))
            out << sentence;
    }
    return out;
}

inline bool saysUnavailable(const QString& sentence) {
    static const QRegularExpression missing(
        QStringLiteral(
            "\\bnot\\s+(yet\\s+)?(available|built|implemented|part of)\\b|\\b(later|future) version\\b|"
            "\\bnot yet\\b|\\bno\\b[^.]{0,60}\\byet\\b|\\bcomes? later\\b|\\bto come\\b|\\bis missing\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return missing.match(sentence).hasMatch();
}

// The items a sentence names, each caption matched whole and with its letter case; a longer caption is
// taken first, so "Trend and Analysis Range Setup" does not also count as "Trend and Analysis".
inline QList<MainAction> namedItems(QString sentence) {
    static const std::vector<std::pair<MainAction, QRegularExpression>> captions = [] {
        std::vector<MainAction> items = choosableItems();
        std::stable_sort(items.begin(), items.end(), [](MainAction a, MainAction b) {
            return itemCaption(a).size() > itemCaption(b).size();
        });
        std::vector<std::pair<MainAction, QRegularExpression>> out;
        for (MainAction a : items)
            out.emplace_back(a, QRegularExpression(QStringLiteral("(?<![\\w/])%1(?![\\w/])")
                                                       .arg(QRegularExpression::escape(itemCaption(a)))));
        return out;
    }();
    QList<MainAction> out;
    for (const auto& [a, caption] : captions) {
        bool found = false;
        for (QRegularExpressionMatch m = caption.match(sentence); m.hasMatch(); m = caption.match(sentence)) {
            found = true;
            sentence.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), u' '));
        }
        if (found)
            out << a;
    }
    return out;
}

// The items the page calls not available, each with the first sentence that does.
inline QMap<MainAction, QString> itemsCalledUnavailable(const QString& html) {
    QMap<MainAction, QString> out;
    for (const QString& sentence : helpSentences(html))
        if (saysUnavailable(sentence))
            for (MainAction a : namedItems(sentence))
                if (!out.contains(a))
                    out.insert(a, sentence);
    return out;
}

} // namespace qvnw::test
