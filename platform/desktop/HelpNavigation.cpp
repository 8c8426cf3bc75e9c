#include "platform/desktop/HelpNavigation.h"

#include <QFileInfo>

namespace platform::os {

HelpNavigation::HelpNavigation(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist holds no page: every location is refused.
    folder_ = canonical;
}

std::optional<QUrl> HelpNavigation::pageOf(const QUrl& url) const {
    if (folder_.isEmpty() || !url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QFileInfo file(url.toLocalFile());
    // Canonical: a link through ".." or a symbolic link that ends outside the folder is outside it.
    const QString path = file.canonicalFilePath();
    if (path.isEmpty() || !file.isFile() || !path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
        return std::nullopt;
    if (!path.startsWith(folder_ + u'/'))
        return std::nullopt;
    QUrl page = QUrl::fromLocalFile(path);
    if (url.hasFragment() && !url.fragment().isEmpty())
        page.setFragment(url.fragment());
    return page;
}

bool HelpNavigation::go(const QUrl& url) {
    const std::optional<QUrl> page = pageOf(url);
    if (!page)
        return false;
    if (index_ >= 0 && history_[index_] == *page)
        return true;
    history_.erase(history_.begin() + (index_ + 1), history_.end());
    history_.append(*page);
    index_ = history_.size() - 1;
    return true;
}

bool HelpNavigation::follow(const QString& href) {
    const QUrl link(href, QUrl::StrictMode);
    if (!link.isValid() || index_ < 0)
        return false;
    // Relative links resolve against the page shown; "#22" stays on it.
    return go(history_[index_].resolved(link));
}

bool HelpNavigation::back() {
    if (!canGoBack())
        return false;
    --index_;
    return true;
}

bool HelpNavigation::forward() {
    if (!canGoForward())
        return false;
    ++index_;
    return true;
}

} // namespace platform::os
