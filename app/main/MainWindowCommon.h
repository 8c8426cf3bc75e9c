#pragma once
// What the main window's files share: the unit its error-log rows name, the help topic of the contents,
// and two small readings.

#include "app/QVNW_MainRules.h"
#include "platform/db/Table.h"

#include <QString>

namespace qvnw::mainwindow {

inline const QString kUnit = QStringLiteral("FRM_QVNMain");
inline constexpr int kContentsHelpContext = 10;

inline bool hasRow(platform::db::Table& table) {
    return table.Active() && !table.IsEmpty();
}

// "&Open" as the user reads it: "Open".
inline QString plainCaption(MainAction action) {
    return QString::fromLatin1(qvnw::mainActionText(action).caption).remove(u'&');
}

} // namespace qvnw::mainwindow
