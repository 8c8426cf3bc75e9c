#include "app/setup/FiringTabs.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace qvnw {

FiringTabs::FiringTabs(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(5);
    layout_->addStretch();
    // As high as a tab from the start: the scroll box around the strip takes its height before any tab
    // exists and never resizes the strip, which would otherwise stay 0 pixels high with every tab in it.
    setFixedHeight(QToolButton(this).sizeHint().height());
    connect(&group_, &QButtonGroup::idClicked, this, [this](int index) {
        if (last_ > 0 && last_ != index)
            if (QAbstractButton* left = group_.button(last_)) {
                QFont bold = left->font();
                bold.setBold(true);
                left->setFont(bold);
            }
        last_ = index;
        emit tabClicked(index);
    });
}

void FiringTabs::setLabels(const QStringList& labels) {
    for (QAbstractButton* button : group_.buttons()) {
        group_.removeButton(button);
        delete button;
    }
    last_ = -1;
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const int width = std::max(widest + 6, 25);
    for (int i = 0; i < labels.size(); ++i) {
        auto* tab = new QToolButton(this);
        tab->setText(labels[i]);
        tab->setCheckable(true);
        tab->setFixedWidth(width);
        group_.addButton(tab, i);
        layout_->insertWidget(i, tab);
    }
    setFixedWidth((width + 5) * int(labels.size()));
}

QString FiringTabs::tabText(int index) const {
    const QAbstractButton* tab = group_.button(index);
    return tab ? tab->text() : QString();
}

bool FiringTabs::isBold(int index) const {
    const QAbstractButton* tab = group_.button(index);
    return tab && tab->font().bold();
}

void FiringTabs::setCurrentIndex(int index) {
    if (QAbstractButton* tab = group_.button(index)) {
        tab->setChecked(true);
        return;
    }
    // An exclusive group keeps one checked: let go of it for the moment.
    group_.setExclusive(false);
    for (QAbstractButton* tab : group_.buttons())
        tab->setChecked(false);
    group_.setExclusive(true);
}

} // namespace qvnw
