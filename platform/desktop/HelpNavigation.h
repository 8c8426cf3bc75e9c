#pragma once
// Where the program's own help viewer is and may go, without its window: the pages of one help folder, an
// anchor on them, and back and forward. A link that leaves the folder (another folder, another scheme, a
// file that is no page) goes nowhere.

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace platform::os {

class HelpNavigation {
public:
    // folder: the help folder, whose pages (".html" files) the viewer may show.
    explicit HelpNavigation(const QString& folder);

    QString folder() const { return folder_; }

    // Goes to a page of the folder (a local file URL, its fragment the anchor); what lay ahead in the history
    // is dropped. False, staying where it is, for anything else.
    bool go(const QUrl& url);
    // A link on the current page: relative ("qvn_help.html#210", "#22") or absolute. False, staying where
    // it is, when it leads out of the help folder.
    bool follow(const QString& href);
    bool back();
    bool forward();
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ >= 0 && index_ + 1 < history_.size(); }

    // The page and anchor shown; empty before the first go.
    QUrl current() const { return index_ >= 0 ? history_[index_] : QUrl(); }

    // The page a URL names when it is one of the folder's: a clean local file URL with the fragment kept.
    std::optional<QUrl> pageOf(const QUrl& url) const;

private:
    QString folder_; // canonical, without a trailing separator
    QList<QUrl> history_;
    qsizetype index_ = -1;
};

} // namespace platform::os
