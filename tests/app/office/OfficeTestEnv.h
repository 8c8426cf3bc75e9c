/*
 * Test helpers for the office: RecordingBinding takes the place of the data-logger binding and
 * appends one short text to calls for each free, load or create request, so a test can compare
 * calls with the exact requests and their order. exportArchive runs one export under a fixed clock
 * and a single scripted message, and fails the test unless an archive was written. OfficeEnv
 * rebuilds the data module in the chosen program mode and attaches the recording binding. office()
 * must run before the ship-list helpers, because they work on the module it creates.
 */
#pragma once
// An office in mode 4 on folders of its own, with a binding that records what happens to Corvel's data
// module, and the ship list filled row by row.

#include "app/office/ExportDataModel.h"
#include "platform/time/Clock.h"
#include "shared/datamodule/DataloggerBinding.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QStringList>

namespace qvnw::office::test {

class RecordingBinding : public DataloggerBinding {
public:
    void FreeDataloggerDLL(bool) override { calls << QStringLiteral("free plug-in"); }
    void LoadDataloggerDLL(const QString&, bool) override { calls << QStringLiteral("load plug-in"); }
    // Freeing only the data files is not recorded, so it never shows in calls.
    void CorvelFreeDatafilesDM() override {}
    void CorvelFreeDM() override { calls << QStringLiteral("free"); }
    bool CorvelCreateDM(uint8_t mode) override {
        // The mode is part of the text, so a recreation in mode 1 reads "create 1".
        calls << QStringLiteral("create %1").arg(mode);
        return true;
    }
    QStringList calls;
};

// The ship's export at the given time into folder.
inline ExportOutcome exportArchive(TDM_QVNW& dm, const QString& folder, ExportType type,
                                   const QDateTime& at) {
    platform::time::FixedClock clock(at);
    ExportDataModel model(dm);
    model.setTargetFolder(folder);
    model.setType(type);
    ventrix::test::ScriptedResponder script;
    // A transfer export ends with a message about new measurements, and every other type ends with
    // "have been exported". The responder is scripted for exactly that one message.
    script.expectMessage(type == ExportType::Transfer ? "new measurement(s)" : "have been exported");
    const ExportOutcome out = model.Export();
    EXPECT_TRUE(out.archiveWritten);
    return out;
}

class OfficeEnv : public apptest::VesselEnv {
protected:
    void office(int mode = 4) {
        // Dropping the old module first makes create() build a fresh one in the new mode.
        dm_.reset();
        setProgramMode(mode);
        create();
        // The binding is attached after create(), so calls holds only what happens from this point
        // on.
        dm().setDataloggerBinding(&binding_);
    }
    void addShipRow(const QString& name, const QString& directory, bool autoImport = false,
                    const QString& source = {}) {
        platform::db::Table& ships = dm().TBL_OfficeShipList;
        platform::db::appendAndPost(ships, [&] {
            ships.FieldByName("ShipName").setAsString(name);
            ships.FieldByName("ShipDirectory").setAsString(directory);
            ships.FieldByName("Autoimport").setAsBoolean(autoImport);
            // With no source given, SourceDirectory keeps whatever the table gives a new row.
            if (!source.isEmpty())
                ships.FieldByName("SourceDirectory").setAsString(source);
        });
    }
    QStringList shipRows() {
        QStringList rows;
        platform::db::Table& ships = dm().TBL_OfficeShipList;
        // The walk starts at First and leaves the cursor past the last row.
        for (ships.First(); !ships.Eof(); ships.Next())
            rows << ships.FieldByName("ShipName").AsString() + " | " +
                        ships.FieldByName("ShipDirectory").AsString();
        return rows;
    }
    QStringList officeEntries() const {
        // Sorted by name and without "." and "..", so two listings taken before and after a step
        // compare equal only if no entry was added or removed.
        return QDir(officeDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    RecordingBinding binding_;
};

} // namespace qvnw::office::test
