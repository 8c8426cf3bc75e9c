#pragma once
// What the main window's files share: the unit its error-log rows name, the help topic of the contents,
// whether a table holds a row and an action's caption as the user reads it.

#include "app/QVNW_MainRules.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"

#include <QString>

namespace qvnw::mainwindow {

inline const QString kUnit = QStringLiteral("FRM_QVNMain");
inline constexpr int kContentsHelpContext = 10;

using platform::db::row::hasRow;

// "&Open" as the user reads it: "Open".
inline QString plainCaption(MainAction action) {
    return QString::fromLatin1(qvnw::mainActionText(action).caption).remove(u'&');
}

} // namespace qvnw::mainwindow
