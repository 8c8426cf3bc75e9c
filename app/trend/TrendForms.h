#pragma once
// What the trend forms share: a data-aware grid's refused edit shown as an error box, which says why.

#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"

namespace qvnw {

inline void showGridErrors(platform::db::TableModel* grid, QObject* context) {
    QObject::connect(grid, &platform::db::TableModel::errorOccurred, context, [](const QString& message) {
        platform::ui::MessageDlg(message, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    });
}

} // namespace qvnw
