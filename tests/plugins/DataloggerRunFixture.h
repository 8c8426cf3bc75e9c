#pragma once
// What the run fixtures of the datalogger plug-ins share: a private data folder with a program folder, the
// simulator of the device on a pseudo-terminal behind a COM port, the plug-in's modules created as the host
// creates them (its help file missing), a short time scale with real pauses (the simulator answers in real
// time), and the run's rows recorded.

#include "platform/db/Table.h"
#include "platform/os/Registry.h"
#include "platform/time/Clock.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/platform/os/TestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QDir>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace ventrix::plugins::test {

// A row the run wrote.
using RunRow = ventrix::dataloggerkit::Row;

template <typename Simulator> class DataloggerRunFixture : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        platform::os::Registry::reloadPaths();
        pauses_.setMode(platform::time::PauseObserver::Mode::Record);
        ASSERT_TRUE(QDir().mkpath(root_.filePath("program")));
        ventrix::dataloggerkit::setRowSink([this](const RunRow& row) { rows.push_back(row); });
    }
    void TearDown() override {
        freePlugin();
        ventrix::dataloggerkit::setRowSink({});
        sim.reset();
        platform::os::Registry::reloadPaths();
        DataFolderEnv::TearDown();
    }

    // The plug-in's Datalogger_CreateDatamodule and Datalogger_FreeDatamodule as the host calls them.
    virtual void createPlugin() = 0;
    virtual void freePlugin() = 0;

    // Starts the simulator behind COMn, then creates the plug-in's modules.
    template <typename Scenario> void startSimulator(int comPort, Scenario scenario) {
        sim = std::make_unique<Simulator>(std::move(scenario));
        sim->start();
        platform::os::test::pointComPort(comPort, sim->devicePath());
        ventrix::test::ScriptedResponder help;
        help.expectMessage(QStringLiteral("The help file could not be found"));
        createPlugin();
    }

    QStringList rowMessages() const {
        QStringList out;
        for (const RunRow& r : rows)
            out << r.message;
        return out;
    }

    // A table a window of the plug-in reads, by its file name.
    struct NeededTable {
        const char* name;
        platform::db::Table* table;
    };
    // The entry point (run) opens its window only with every table it reads open: with one of them closed it
    // opens nothing and writes the one row that names the plug-in's closed tables; with all open the window
    // (a form of that object name) opens.
    void expectWindowNeedsTables(const char* entryPoint, const char* plugin, const std::function<void()>& run,
                                 const std::vector<NeededTable>& tables, const QString& form) {
        for (const NeededTable& t : tables) {
            SCOPED_TRACE(t.name);
            rows.clear();
            t.table->Close();
            {
                ventrix::test::ScriptedResponder responder; // the window would be a prompt it does not expect
                run();
                EXPECT_TRUE(responder.prompts().empty());
            }
            t.table->Open();
            ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
            EXPECT_EQ(rows[0].routine, QLatin1String(entryPoint));
            EXPECT_TRUE(rows[0].message.startsWith(
                QStringLiteral("%1 found the tables of the datalogger plug-in %2 closed")
                    .arg(entryPoint, plugin)))
                << rows[0].message.toStdString();
        }
        rows.clear();
        ventrix::test::ScriptedResponder responder;
        responder.expectModal(form, [](QDialog&) { return platform::ui::mrCancel; });
        run();
        responder.verifyAllUsed();
        EXPECT_TRUE(rows.empty()) << rowMessages().join('\n').toStdString();
    }

    template <typename V> static void set(platform::db::Table& t, const char* name, const V& value) {
        platform::db::Field& f = t.FieldByName(QLatin1String(name));
        if constexpr (std::is_same_v<V, int>)
            f.setAsInteger(value);
        else if constexpr (std::is_same_v<V, double>)
            f.setAsFloat(value);
        else
            f.setAsString(QString(value));
    }

    platform::time::ScopedTimeScale scale{0.02};
    platform::os::test::ScopedProgramFolder programFolder{root_.filePath("program")};
    std::unique_ptr<Simulator> sim;
    std::vector<RunRow> rows;
};

} // namespace ventrix::plugins::test
