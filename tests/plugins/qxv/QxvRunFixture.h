#pragma once
// The QXV plug-in on a private data folder: Shaft_LQT.db rows made by hand, the QXV simulator on a
// pseudo-terminal behind COM3, and runs that sample for real on a short time scale.

#include "platform/db/Table.h"
#include "platform/os/Registry.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_DataModule.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/platform/os/TestEnv.h"
#include "tests/sim/qxv/QxvSimulator.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qxv::test {

class QxvRunTest : public corvel::test::DataFolderEnv {
protected:
    // A 10 s request interval passes in half a second.
    static constexpr double kTimeScale = 0.05;
    static constexpr int kComPort = 3;

    void SetUp() override {
        DataFolderEnv::SetUp();
        pauses_.setMode(platform::time::PauseObserver::Mode::Record);
        platform::os::Registry::reloadPaths();
    }
    void TearDown() override {
        slot().free();
        if (sim_) {
            EXPECT_TRUE(sim_->framingFaults().isEmpty())
                << sim_->framingFaults().join(QStringLiteral("\n")).toStdString();
        }
        sim_.reset();
        platform::os::Registry::reloadPaths();
        DataFolderEnv::TearDown();
    }

    // A settings row; a ComPort of 0 is left blank.
    void addRow(const QString& engine, bool autoMode, int lqt = 1, int comPort = kComPort, int baud = 9600) {
        TDM_QVNShaft dm;
        platform::db::appendAndPost(dm.TBL_QVNShaft, [&] {
            platform::db::Table& t = dm.TBL_QVNShaft;
            t.FieldByName("EngineName").setAsString(engine);
            t.FieldByName("LQTNo").setAsInteger(lqt);
            if (comPort)
                t.FieldByName("ComPort").setAsInteger(comPort);
            t.FieldByName("BaudRate").setAsInteger(baud);
            t.FieldByName("AutoMode").setAsBoolean(autoMode);
        });
    }
    // Columns of every Shaft_LQT.db row, "name|lqt|port|baud|auto", by name.
    QStringList settingsRows() const {
        return sql("Shaft_LQT.db",
                   "SELECT EngineName || '|' || LQTNo || '|' || IFNULL(ComPort, '') || '|' || "
                   "BaudRate || '|' || AutoMode FROM Shaft_LQT ORDER BY EngineName");
    }

    void startSimulator(ventrix::sim::QxvScenario scenario) {
        sim_ = std::make_unique<ventrix::sim::QxvSimulator>(std::move(scenario));
        sim_->start();
        platform::os::test::pointComPort(kComPort, sim_->devicePath());
    }

    // SP_StartMeasure, ms of sampling (scaled; with until, until it holds or ms passed), SP_StopMeasure.
    ShaftValues run(const QString& engine, qint64 ms, const std::function<bool()>& until = {}) {
        startMeasure(engine);
        if (until)
            EXPECT_TRUE(platform::time::waitUntil(until, ms));
        else
            platform::time::pause(ms);
        return stopMeasure();
    }

    // MessageStr of the ErrLog.DB rows of a unit, oldest first.
    QStringList errRows(const QString& unit) const {
        if (!tableExists("ErrLog.DB"))
            return {};
        return sql("ErrLog.DB", "SELECT MessageStr FROM ErrLog WHERE UnitName = ? ORDER BY rowid", {unit});
    }

    platform::time::ScopedTimeScale scale_{kTimeScale};
    std::unique_ptr<ventrix::sim::QxvSimulator> sim_;
};

} // namespace qxv::test
