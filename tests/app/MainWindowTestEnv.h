#pragma once

// The main window on a vessel of its own (mode 0 unless a test says otherwise), with a recording binding
// and Corvel's module: the fixture of the main-window tests.

#include "app/Password.h"
#include "app/main/QVNW_Main.h"
#include "app/views/QVNW_ToolBox.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelInterface.h"
#include "common/Corvel_DM.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/os/Termination.h"
#include "shared/datamodule/DataloggerBinding.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using platform::db::Table;

namespace mainwindowtest {

using platform::ui::ModalResult;
using platform::ui::mrCancel;
using platform::ui::mrNo;
using platform::ui::mrNone;
using platform::ui::mrOk;
using qvnw::MainAction;
using ventrix::test::ScriptedResponder;

const QString kHelpMissing = QStringLiteral("The help file could not be found: ");

// Records what the window asks of the plug-in binding and Corvel, and passes Corvel's calls on.
class RecordingBinding : public qvnw::DataloggerBinding {
public:
    void FreeDataloggerDLL(bool) override { calls << "FreeDataloggerDLL"; }
    void LoadDataloggerDLL(const QString&, bool) override { calls << "LoadDataloggerDLL"; }
    void CorvelFreeDatafilesDM() override { calls << "CorvelFreeDatafilesDM"; }
    void CorvelFreeDM() override {
        calls << "CorvelFreeDM";
        corvel::freeDataModule();
    }
    bool CorvelCreateDM(uint8_t mode) override {
        calls << QStringLiteral("CorvelCreateDM %1").arg(mode);
        return ::CorvelCreateDM(mode);
    }
    QStringList calls;
};

class MainWindowTest : public qvnw::apptest::VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        corvel::freeDataModule();
        // A program folder without help pages: the window says the help file is missing (the shipped pages
        // are HelpFilesTest's).
        ASSERT_TRUE(QDir().mkpath(root_.filePath("program")));
        platform::os::setProgramFolder(root_.filePath("program"));
        createVessel();
    }
    void TearDown() override {
        corvel::freeDataModule();
        platform::os::setProgramFolder({});
        VesselEnv::TearDown();
    }

    void createVessel() {
        create();
        setShipName("Nordic Star");
        // Opening a set shows its pressure diagram in these units.
        setDisplayUnits();
        addType("Inline6", 6);
        addEngine(1, "ME Port", "Inline6");
        addDataSet({11, 1, QDate(2026, 12, 5), QTime(8, 30)});
        addDataSet({10, 1, QDate(2026, 12, 1), QTime(10, 0)});
        dm().TBL_Engines.First();
        dm().TBL_Mean.First();
    }
    void addCalibrationSet() { addDataSet({-3, 1, QDate(2026, 10, 1), QTime(7, 0)}); }

    // The window after its creation steps; the missing help file is told once.
    std::unique_ptr<qvnw::TFRM_QVNMain>
    createWindow(ScriptedResponder& responder,
                 const std::function<void(qvnw::TFRM_QVNMain&)>& beforeCreate = {}) {
        responder.expectMessage(kHelpMissing);
        auto window = std::make_unique<qvnw::TFRM_QVNMain>(dm());
        if (beforeCreate)
            beforeCreate(*window);
        window->FormCreate();
        return window;
    }

    // Opens the set at the given row of the list through "&Open".
    static void openSetAtRow(ScriptedResponder& responder, qvnw::TFRM_QVNMain& window, int row) {
        responder.expectModal("FRM_OpenDataSet", [row](QDialog& d) {
            d.findChild<QTableView*>("DBGrid_Mean")->selectRow(row);
            d.findChild<QPushButton*>("BTN_OK")->click();
            return mrNone;
        });
        window.trigger(MainAction::Open);
    }

    static void releaseKeys(QWidget& target, Qt::KeyboardModifiers modifiers, int key = Qt::Key_F9) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&target, &release);
    }
    static constexpr Qt::KeyboardModifiers kChord = Qt::ShiftModifier | Qt::AltModifier;

    // A password dialog that types text and presses OK when OK is enabled, else Cancel; okSeen tells which.
    static ScriptedResponder::FormHandler typePassword(const QString& text, bool* okSeen = nullptr) {
        return [text, okSeen](QDialog& d) -> ModalResult {
            d.findChild<QLineEdit*>("Edit_Password")->setText(text);
            QPushButton* ok = d.findChild<QPushButton*>("BTN_OK");
            if (okSeen)
                *okSeen = ok->isEnabled();
            if (!ok->isEnabled())
                return mrCancel;
            ok->click();
            return mrNone;
        };
    }

    // Answers a form with OK after adding the text of its labels to shown.
    static ScriptedResponder::FormHandler collectLabels(QString& shown) {
        return [&shown](QDialog& d) {
            for (const QLabel* label : d.findChildren<QLabel*>())
                shown += label->text();
            return mrOk;
        };
    }
    QString systemFile() const { return root_.filePath("sysconfig/Vesk/Ventrix.conf"); }
    void writeSystemSetting(const QString& name, const QString& value) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(systemFile()).path()));
        QSettings system(systemFile(), QSettings::IniFormat);
        system.setValue(name, value);
        system.sync();
    }

    static bool visible(const qvnw::TFRM_QVNMain& w, MainAction a) { return w.action(a)->isVisible(); }
    static bool enabled(const qvnw::TFRM_QVNMain& w, MainAction a) { return w.action(a)->isEnabled(); }
};

} // namespace mainwindowtest
