#include "common/CorvelTableUtility.h"

#include "common/CorvelSession.h"
#include "platform/db/TableRepair.h"
#include "platform/ui/Dialogs.h"

namespace corvel {

int DoVerify(tableutility::TBDEUtil& util, const QString& fileName, tableutility::TableUtilityView& view) {
    platform::ui::WaitCursor hourglass;
    tableutility::ProgressScope progress(util, view);
    try {
        const int level = util.verify(fileName);
        view.setMessage(platform::db::verifyLevelMessage(level));
        return level;
    } catch (...) {
        view.setMessage(platform::db::verifyLevelMessage(-1));
        throw;
    }
}

bool verifyTable(const QString& fileName, bool hidden) {
    TFRM_TableUtility form;
    form.setWindowTitle(QStringLiteral("Verify database table"));
    form.ClearDisplay();
    tableutility::TBDEUtil util;
    const bool haveProps = util.GetTableProps(fileName);
    form.ShowTableInfo(fileName, haveProps ? &util.props() : nullptr);
    if (!hidden)
        form.show();
    platform::ui::ProcessMessages();
    DoVerify(util, fileName, form);
    return true;
}

bool rebuildTable(const QString& fileName, bool hidden) {
    tableutility::setSideTableFolder(privateFolder());
    return tableutility::RebuildTable(fileName, hidden);
}

} // namespace corvel
