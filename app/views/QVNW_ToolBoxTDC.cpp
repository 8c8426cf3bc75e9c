// The tool window's TDC page: the cylinder buttons, the offset field with its spinners and "Save offset".
// The arithmetic is TDCAdjustModel's; the main window recalculates and draws (tdcCylinderChosen,
// tdcOffsetEntered).

#include "app/views/QVNW_ToolBox.h"

#include "ui_QVNW_ToolBox.h"

#include "app/measure/QVNW_Recalc.h"
#include "app/measure/QVNW_TDCCalibrate.h"
#include "app/views/TDCAdjustModel.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace qvnw {

namespace {

// The check and the save belong to the TDC calibration's unit, as their rows say.
const QString kTDCUnit = QStringLiteral("QVNW_TDCCalibrate");

// Uses the platform exception's own message when the exception is one, and otherwise the standard
// what() text decoded as UTF-8.
QString whyOf(const std::exception& e) {
    if (const auto* p = dynamic_cast<const platform::Exception*>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

// "3 data sets of \"Main engine\" were recalculated with the saved TDC offsets."
QString recalculatedText(int sets, const QString& engine) {
    // A count of one reads "1 data set ... was"; any other count, zero included, takes the plural,
    // so 0 gives "0 data sets ... were".
    return QStringLiteral("%1 of \"%2\" %3 recalculated with the saved TDC offsets.")
        .arg(sets == 1 ? QStringLiteral("1 data set") : QStringLiteral("%1 data sets").arg(sets), engine,
             sets == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

void tellError(const QString& routine, const QString& text) {
    // The error is only logged, not shown by the logger, and the same text is then shown in an
    // error box.
    corvel::logError(kTDCUnit, routine, text, corvel::errLogOnly);
    platform::ui::MessageDlg(text, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
}

} // namespace

void TFRM_ToolBox::connectTDCPage() {
    const auto cylinderButton = [this](QToolButton* button, TDCCylinderMove move) {
        connect(button, &QToolButton::clicked, this, [this, move] { moveTDCCylinder(move); });
    };
    cylinderButton(ui->SBTN_TDCAdjust_CylFirst, TDCCylinderMove::First);
    cylinderButton(ui->SBTN_TDCAdjust_CylPrev, TDCCylinderMove::Previous);
    cylinderButton(ui->SBTN_TDCAdjust_CylNext, TDCCylinderMove::Next);
    cylinderButton(ui->SBTN_TDCAdjust_CylLast, TDCCylinderMove::Last);
    const auto spinner = [this](QToolButton* button, double step, SpinDirection direction) {
        connect(button, &QToolButton::clicked, this,
                [this, step, direction] { spinTDCOffset(step, direction); });
    };
    spinner(ui->OvcSpinner_TDCAdjustFine_Left, kTDCFineStep, SpinDirection::Left);
    spinner(ui->OvcSpinner_TDCAdjustFine_Right, kTDCFineStep, SpinDirection::Right);
    spinner(ui->OvcSpinner_TDCAdjustCourse_Left, kTDCCoarseStep, SpinDirection::Left);
    spinner(ui->OvcSpinner_TDCAdjustCourse_Right, kTDCCoarseStep, SpinDirection::Right);
    connect(ui->EDIT_TDCOffset, &QLineEdit::returnPressed, this, &TFRM_ToolBox::enterTDCOffset);
    connect(ui->BTN_TDCOffsetSave, &QPushButton::clicked, this, &TFRM_ToolBox::BTN_TDCOffsetSaveClick);
}

void TFRM_ToolBox::moveTDCCylinder(TDCCylinderMove move) {
    if (!dm_)
        return;
    TDM_QVNW& dm = *dm_;
    // step builds the previous or next stepping function that movedTDCCylinder calls; the
    // bank-change flag is discarded.
    const auto step = [&dm](bool next) {
        return [&dm, next](int cyl) {
            bool bankChange = false;
            if (next)
                dm.GetNextCylinder(cyl, 2, bankChange);
            else
                dm.GetPrevCylinder(cyl, 2, bankChange);
            return cyl;
        };
    };
    try {
        // The cylinder count comes from the current row of the engine-type table.
        const int cylinders = dm.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
        dm.CurrentCylinder = movedTDCCylinder(move, dm.CurrentCylinder, cylinders, step(false), step(true));
    } catch (const std::exception& e) {
        // CurrentCylinder is assigned only after movedTDCCylinder returns, so a failure leaves it
        // unchanged and sends no tdcCylinderChosen.
        tellError(QStringLiteral("TDCCylinderClick"),
                  QStringLiteral("The cylinder could not be changed: ") + whyOf(e));
        return;
    }
    // The TDC-adjust view sets the buttons for the new cylinder.
    emit tdcCylinderChosen();
}

void TFRM_ToolBox::spinTDCOffset(double step, SpinDirection direction) {
    try {
        // If the text does not convert, the error is shown and neither the field nor the list
        // changes, because the enter step is skipped.
        ui->EDIT_TDCOffset->setText(spunTDCOffset(ui->EDIT_TDCOffset->text(), step, direction));
    } catch (const platform::EConvertError& e) {
        platform::ui::MessageDlg(e.message(), platform::ui::DialogType::Error, platform::ui::Buttons::OK);
        return;
    }
    // The spun value takes the same path as Enter: it is stored, signalled, and Save is enabled.
    enterTDCOffset();
}

void TFRM_ToolBox::enterTDCOffset() {
    if (!dm_)
        return;
    try {
        // When enterTDCOffset returns false, nothing is signalled and Save keeps its state.
        if (!qvnw::enterTDCOffset(dm_->TDCOffsetList, dm_->CurrentCylinder, ui->EDIT_TDCOffset->text()))
            return;
    } catch (const platform::EConvertError& e) {
        // The list stays as it was; the field keeps the text for the user to correct.
        platform::ui::MessageDlg(e.message(), platform::ui::DialogType::Error, platform::ui::Buttons::OK);
        return;
    }
    emit tdcOffsetEntered();
    // An enabled Save is what CheckTDCOffsetSaved takes as unsaved changes.
    setSaveOffsetEnabled(true);
}

void TFRM_ToolBox::BTN_TDCOffsetSaveClick() {
    try {
        // Any failure, including a missing data module, is logged and shown here; Save stays
        // enabled because saveOffset disables it only after the store.
        saveOffset();
    } catch (const std::exception& e) {
        tellError(QStringLiteral("BTN_TDCOffsetSaveClick"),
                  QStringLiteral("The TDC offsets could not be saved: %1\r\rThey are still shown; save them "
                                 "again when the cause is mended.")
                      .arg(whyOf(e)));
    }
}

void TFRM_ToolBox::setRecalculateOptions(const RecalculateOptions& options) {
    recalculateOptions_ = std::make_unique<RecalculateOptions>(options);
}

void TFRM_ToolBox::saveOffset() {
    if (!dm_)
        throw platform::Exception(QStringLiteral("The tool window has no data module to store them in."));
    TDM_QVNW& dm = *dm_;
    // The store comes first, so a throw here leaves the label and the Save button untouched.
    SaveTDCOffsets(dm);
    // The list is indexed from zero and cylinders from one, so cylinder 3's offset is entry 2.
    ui->LBL_TDCOffsetExisting->setText(dm.TDCOffsetList.value(dm.CurrentCylinder - 1) + QChar(0xB0));
    setSaveOffsetEnabled(false);
    // The offsets are stored: a recalculation that fails does not unsave them, it is told on its own.
    const QString engine = dm.TBL_Engines.FieldByName(QStringLiteral("Name")).AsString();
    int sets = 0;
    try {
        // The current engine row's IDNumber selects the engine; handed-in options are used when
        // set, and default-built ones otherwise.
        sets = RecalculateEngine(dm, dm.TBL_Engines.FieldByName(QStringLiteral("IDNumber")).AsInteger(), true,
                                 recalculateOptions_ ? *recalculateOptions_ : RecalculateOptions{});
    } catch (const std::exception& e) {
        tellError(QStringLiteral("BTN_TDCOffsetSaveClick"),
                  QStringLiteral("The TDC offsets were saved, but the engine's data sets could not be "
                                 "recalculated with them: %1\r\rRecalculate the engine when the cause is "
                                 "mended.")
                      .arg(whyOf(e)));
        // After a failed recalculation no count is shown, only the error.
        return;
    }
    // However quick it was, the user learns that it ended and what it covered.
    platform::ui::MessageDlg(recalculatedText(sets, engine), platform::ui::DialogType::Information,
                             platform::ui::Buttons::OK);
}

bool CheckTDCOffsetSaved(TFRM_ToolBox& toolBox) {
    using namespace platform::ui;
    // Off the TDC-adjust page nothing is asked and the active page is left as it is.
    if (!toolBox.isTDCAdjustPageActive())
        return true;
    // An enabled Save means offsets were entered but not stored.
    if (toolBox.isSaveOffsetEnabled()) {
        switch (MessageDlg(QStringLiteral("TDC offsets have changed\r\rSave changes ?"),
                           DialogType::Confirmation, Buttons::YesNoCancel.withHelp())) {
        case mrYes:
            try {
                toolBox.saveOffset();
            } catch (const std::exception& e) {
                // Nothing is left behind unsaved without the user knowing: the page stays for another try.
                const QString why = whyOf(e);
                corvel::logError(kTDCUnit, QStringLiteral("CheckTDCOffsetSaved"),
                                 QStringLiteral("TDC offsets not saved: ") + why, corvel::errLogOnly);
                MessageDlg(
                    QStringLiteral("The TDC offsets could not be saved: %1\r\rThey are still shown. Save "
                                   "them again, or answer No to drop them.")
                        .arg(why),
                    DialogType::Error, Buttons::OK);
                // False keeps the caller on the page with Save still enabled, so the user can try
                // again or answer No.
                return false;
            }
            break;
        case mrNo: // the changes are dropped
            break;
        case mrCancel:
            return false;
        // Any result other than Yes, No or Cancel is logged with a simple box and stops the
        // caller.
        default: {
            corvel::logError(kTDCUnit, QStringLiteral("CheckTDCOffsetSaved"),
                             QStringLiteral("Unknown response in routine"), corvel::errSimpleBox);
            return false;
        }
        }
    }
    // This is reached after a save, after No, or when nothing had changed; no page is active
    // afterwards.
    toolBox.clearActivePage();
    return true;
}

} // namespace qvnw
