/*
 * Runs the shaft communication test. runTest starts a measurement, shows a modal window and routes
 * each entry row from the data module into a model that keeps the last kMaxLines of each column.
 * The model calls back to refresh the window's text boxes, and openCommTest returns the model
 * while the test runs. A scope guard undoes the hookup and stops the measurement when the test
 * ends.
 */
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_CommTest.h"

#include "platform/ui/Dialogs.h"
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_DataModule.h"
#include "ui_QVNShaft_MRXTable_CommTest.h"

namespace mrx {

namespace {

// Holds the running test's model; it is null outside runTest.
const MrxCommTestModel*& current() {
    static const MrxCommTestModel* model = nullptr;
    return model;
}

} // namespace

void MrxCommTestModel::addEntry(const QStringList& cells) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // Cell i goes to list i, or an empty text when the row has fewer cells; each list then
        // drops its oldest lines beyond kMaxLines.
        lists[i] << cells.value(qsizetype(i));
        while (lists[i].size() > kMaxLines)
            lists[i].removeFirst();
    }
    if (changed)
        changed();
}

TFRM_CommTest::TFRM_CommTest(MrxCommTestModel& model, QWidget* parent)
    : QDialog(parent), model_(model), ui_(std::make_unique<Ui::TFRM_CommTest>()) {
    ui_->setupUi(this);
    refresh();
}

TFRM_CommTest::~TFRM_CommTest() = default;

void TFRM_CommTest::refresh() {
    QPlainTextEdit* memos[] = {ui_->Memo_LogNo, ui_->Memo_LQT, ui_->Memo_DateTime, ui_->Memo_ShaftPower,
                               ui_->Memo_ShaftRpm};
    // List i fills the i-th box in the order log number, LQT, date and time, shaft power, shaft
    // rpm.
    for (std::size_t i = 0; i < model_.lists.size(); ++i)
        memos[i]->setPlainText(model_.lists[i].join(u'\n'));
}

void runTest(const QString& engineName) {
    MrxCommTestModel model;
    startMeasure(engineName);
    // The guard is declared after the model and before the window, so it is destroyed after the
    // window and before the model. The hooks are therefore cleared while the model still exists,
    // also when execModal throws.
    struct Stop {
        ~Stop() {
            current() = nullptr;
            if (DM_QVNShaft())
                DM_QVNShaft()->setEntryView({});
            stopMeasure(); // the means of a test are not kept
        }
    } stop;
    TFRM_CommTest window(model);
    model.changed = [&window] { window.refresh(); };
    if (DM_QVNShaft())
        DM_QVNShaft()->setEntryView([&model](const QStringList& cells) { model.addEntry(cells); });
    current() = &model;
    platform::ui::execModal(window);
}

const MrxCommTestModel* openCommTest() {
    return current();
}

} // namespace mrx
