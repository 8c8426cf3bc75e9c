/*
 * Runs the QXV communication test. runTest starts a measurement, builds a model the window
 * repaints from, and hooks the sampler's three view callbacks into it. Those callbacks carry
 * traffic lines, power text and rpm text, and each one updates the model and calls notify. The
 * window runs modally. A guard object clears the open-model pointer and stops the measurement on
 * every way out, and the means are dropped. current() holds the open model for openCommTest.
 */
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_CommTest.h"

#include "platform/ui/Dialogs.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_DataModule.h"
#include "ui_QVNShaft_QXV_CommTest.h"

namespace qxv {

namespace {

const QXVCommTestModel*& current() {
    static const QXVCommTestModel* model = nullptr;
    return model;
}

} // namespace

TFRM_QXVCommTest::TFRM_QXVCommTest(QXVCommTestModel& model, QWidget* parent)
    : QDialog(parent), model_(model), ui_(std::make_unique<Ui::TFRM_QXVCommTest>()) {
    ui_->setupUi(this);
    refresh();
}

TFRM_QXVCommTest::~TFRM_QXVCommTest() = default;

void TFRM_QXVCommTest::refresh() {
    ui_->LBL_ShaftPowerValue->setText(model_.shaftPower);
    ui_->LBL_ShaftRpmValue->setText(model_.shaftRpm);
    ui_->LBL_SampleTime->setText(model_.sampleTime);
    ui_->LBL_Mode->setText(model_.mode);
    ui_->Memo1->setPlainText(model_.traffic.join(u'\n'));
}

void runTest(const QString& engineName) {
    QXVCommTestModel model;
    // Stop is declared before the window, so its destructor runs after the window is gone. It also
    // runs when startMeasure or the window throws, so no run is left open.
    struct Stop {
        ~Stop() {
            current() = nullptr;
            stopMeasure(); // the means of a test are not kept
        }
    } stop;
    startMeasure(engineName);
    TDM_QVNShaft* dm = DM_QVNShaft();
    // The settings are read only for the mode text; with no module or no row the mode is
    // "Request".
    const std::optional<ShaftSettings> settings = dm ? dm->settingsOf(engineName) : std::nullopt;
    model.mode = settings && settings->AutoMode ? QStringLiteral("AutoNMEA") : QStringLiteral("Request");
    TFRM_QXVCommTest window(model);
    model.changed = [&window] { window.refresh(); };
    // With no sampler, for example when the port could not be opened, the window keeps its default
    // texts.
    if (dm && dm->sampler()) {
        dm->sampler()->setView({[&model](const QString& line) {
                                    model.traffic << line;
                                    model.notify();
                                },
                                [&model](const QString& text) {
                                    model.shaftPower = text;
                                    model.notify();
                                },
                                [&model](const QString& text) {
                                    model.shaftRpm = text;
                                    model.notify();
                                }});
    }
    current() = &model;
    platform::ui::execModal(window);
    // The view is cleared before Stop's destructor calls stopMeasure.
    if (DM_QVNShaft() && DM_QVNShaft()->sampler())
        DM_QVNShaft()->sampler()->clearView();
}

const QXVCommTestModel* openCommTest() {
    return current();
}

} // namespace qxv
