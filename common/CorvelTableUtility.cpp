/*
 * Verifies and rebuilds the library's tables through the shared table utility: DoVerify runs the
 * check under a wait cursor and progress scope and shows its level's message, verifyTable wraps it
 * in a status window, and rebuildTable sets the side-table folder first.
 */
#include "common/CorvelTableUtility.h"

#include "common/CorvelSession.h"
#include "platform/db/TableRepair.h"
#include "platform/ui/Dialogs.h"

namespace corvel {

int DoVerify(ventrix::tableutility::TBDEUtil& util, const QString& fileName,
             ventrix::tableutility::TableUtilityView& view) {
    platform::ui::WaitCursor hourglass;
    ventrix::tableutility::ProgressScope progress(util, view);
    try {
        const int level = util.verify(fileName);
        view.setMessage(platform::db::verifyLevelMessage(level));
        return level;
    } catch (...) {
        // On any failure the view shows the message of level -1 before the exception goes on.
        view.setMessage(platform::db::verifyLevelMessage(-1));
        throw;
    }
}

bool verifyTable(const QString& fileName, bool hidden) {
    ventrix::tableutility::TBDEUtil util;
    ventrix::tableutility::StatusWindow window(QStringLiteral("Verify database table"), fileName, util,
                                               hidden);
    DoVerify(util, fileName, window.view());
    return true;
}

bool rebuildTable(const QString& fileName, bool hidden) {
    ventrix::tableutility::setSideTableFolder(privateFolder());
    return ventrix::tableutility::RebuildTable(fileName, hidden);
}

} // namespace corvel
