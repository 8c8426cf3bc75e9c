#include "app/setup/SystemSetupPrint.h"

#include "platform/ui/Dialogs.h"

namespace qvnw {

void printSystemSetup(qvnw::TDM_QVNW& dm, QWidget* parent) {
    Q_UNUSED(dm);
    Q_UNUSED(parent);
    platform::ui::MessageDlg(
        QStringLiteral("The system setup report is not available in this version; nothing was "
                       "printed. Your settings are saved."),
        platform::ui::DialogType::Information, platform::ui::Buttons::OK);
}

} // namespace qvnw
