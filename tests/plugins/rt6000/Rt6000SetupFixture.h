#pragma once
// The installation's set-up on the plug-in's tables: the run fixture's plant with a sensor catalogue, and
// the set-up model created over the plug-in's modules.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Setup.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"
#include "tests/support/ScriptedResponder.h"

#include <memory>

namespace rt6000::test {

struct CatalogueSensor {
    int number;
    const char* type;
    const char* name;
    double sensitivity;
    const char* sensitivityUnit;
    bool enableOffset = true;
};

class SetupFixture : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        configure();
        start(scenario());
    }
    void TearDown() override {
        setup.reset();
        RunFixture::TearDown();
    }

    TDM_Datalogger& dl() { return *DM_Datalogger(); }
    qvnw::TDM_QVNW& dm() { return *mainDataModule(); }

    void addSensors(std::initializer_list<CatalogueSensor> sensors) {
        platform::db::Table& s = dl().TBL_Sensors;
        for (const CatalogueSensor& c : sensors)
            platform::db::appendAndPost(s, [&] {
                set(s, "Number", c.number);
                set(s, "Type", c.type);
                set(s, "Name", c.name);
                set(s, "Sensitivity", c.sensitivity);
                set(s, "SensitivityUnit", c.sensitivityUnit);
                s.FieldByName("EnableSensitivity").setAsBoolean(true);
                s.FieldByName("EnableOffset").setAsBoolean(c.enableOffset);
            });
    }
    void open(SetupForm form = SetupForm::Full) { setup = std::make_unique<TRt6000Setup>(dl(), dm(), form); }

    // The rows of a table without its filter: the values of the fields, joined with "|", one text a row.
    static QStringList rowsOf(platform::db::Table& t, const QStringList& fields) {
        const bool filtered = t.Filtered();
        t.setFiltered(false);
        QStringList out;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (const QString& f : fields)
                values << t.FieldByName(f).AsString();
            out << values.join(u'|');
        }
        t.setFiltered(filtered);
        return out;
    }
    static int visibleRows(platform::db::Table& t) {
        int n = 0;
        for (t.First(); !t.Eof(); t.Next())
            ++n;
        return n;
    }

    std::unique_ptr<TRt6000Setup> setup;
};

} // namespace rt6000::test
