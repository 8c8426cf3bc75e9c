/*
 * Small table, folder and chore helpers that mostly pass straight to the platform layer; only the
 * printer filter and the list rotation have logic of their own.
 */
#include "shared/general/QVNW_General.h"

#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/desktop/Printers.h"
#include "platform/os/Folders.h"

#include <algorithm>

namespace qvnw {

bool CreateFieldFromDef(platform::db::Table& dataSet, const QString& fieldName) {
    return dataSet.addFieldFromFile(fieldName);
}

QString GetAliasPath(const platform::db::Session& session, const QString& aliasName) {
    // The session already gives PATH with its trailing "/" and an empty PATH as empty.
    return session.aliasPath(aliasName).value_or(QString());
}

QString GetTempPath() {
    return platform::os::GetTempPath();
}

bool PrintersInstalled() {
    const QStringList names = platform::os::Printers::printerNames();
    return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
        // A printer counts only when its name contains neither "FAX:" nor "PUB:"; an empty printer
        // list gives false.
        return !name.contains(QLatin1String("FAX:")) && !name.contains(QLatin1String("PUB:"));
    });
}

void RotateListHalf(QStringList& list) {
    // Example: with a b c d e, half is 2, so item 0 swaps with 2 and item 1 with 3, giving c d a b
    // e.
    const qsizetype half = list.size() / 2;
    for (qsizetype i = 0; i < half; ++i)
        list.swapItemsAt(i, i + half);
}

} // namespace qvnw
