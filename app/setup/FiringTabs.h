#pragma once
// The firing-order tabs: one tab per cylinder, which may all be unselected (after a rebuild, or when a tab
// may not be chosen). A tab that was left is drawn bold unless it is the first one.

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace qvnw {

class FiringTabs : public QWidget {
    Q_OBJECT
public:
    explicit FiringTabs(QWidget* parent = nullptr);

    // Tabs as wide as the widest label plus 6 pixels, at least 25; none selected.
    void setLabels(const QStringList& labels);
    int count() const { return int(group_.buttons().size()); }
    QString tabText(int index) const;
    bool isBold(int index) const;
    // -1: none.
    int currentIndex() const { return group_.checkedId(); }
    void setCurrentIndex(int index);

signals:
    void tabClicked(int index);

private:
    QButtonGroup group_;
    QHBoxLayout* layout_;
    int last_ = -1;
};

} // namespace qvnw
