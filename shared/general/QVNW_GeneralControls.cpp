/*
 * Enables or disables a widget tree recursively, with the children before their parent; a null
 * control does nothing.
 */
#include "shared/general/QVNW_General.h"

#include <QWidget>

namespace qvnw {

void EnableControlTree(QWidget* control, bool enabled) {
    if (!control)
        return;
    const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        EnableControlTree(child, enabled);
    control->setEnabled(enabled);
}

} // namespace qvnw
