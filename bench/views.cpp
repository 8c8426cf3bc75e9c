// The views of an open data set on a 12-cylinder vee: building and drawing the balance (target well under
// 50 ms), switching between the numeric summary, the balance, the diagnostics and the comments in the main
// window (each switch well under 50 ms), and the numeric summary with 40 channel columns (under 50 ms).
// Channel values are read from a column of the cylinder row, standing in for Corvel's conversion.

#include "app/main/QVNW_Main.h"
#include "app/views/NumericSummary.h"
#include "app/views/QVNW_Diagrams.h"
#include "app/views/QVNW_ToolBox.h"
#include "base/cylinders/CylinderNumbering.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "bench/SilentResponder.h"
#include "platform/chart/ChartRender.h"
#include "platform/db/Table.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QImage>
#include <QPainter>
#include <memory>
#include <stdexcept>

namespace {

using qvnw::TFRM_QVNMain;
using qvnw::TFRM_ToolBox;

using ventrix::bench::SilentResponder;

// A vessel with one 12-cylinder "SepBank" vee, its 40 displayed channels (20 per-cylinder groups of two
// cylinders and 20 engine-wide) and one data set, opened.
class VeeVessel {
public:
    VeeVessel() {
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), root_.dataDir());
        dm_.DM_QVNWCreate();
        dm_.FirstGenDatalogger = false;
        dm_.ActivateChannelTables(true);
        using platform::db::appendAndPost;
        platform::db::Table& types = dm_.TBL_EngineTypes;
        appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString("V12");
            types.FieldByName("Layout").setAsString(QString::fromLatin1(ventrix::cylinders::kLayoutVee));
            types.FieldByName("V_NumberScheme").setAsString("SepBank");
            types.FieldByName("V_Cyl1Bank").setAsString("Left");
            types.FieldByName("V_LeftBankName").setAsString("A");
            types.FieldByName("V_RightBankName").setAsString("B");
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("NoOfCylinders").setAsInteger(12);
            types.FieldByName("PmiRel").setAsFloat(0.5);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
        platform::db::Table& engines = dm_.TBL_Engines;
        appendAndPost(engines, [&] {
            engines.FieldByName("IDNumber").setAsInteger(1);
            engines.FieldByName("Name").setAsString("ME");
            engines.FieldByName("EngineType").setAsString("V12");
        });
        platform::db::Table& channels = dm_.TBL_EngineChannels;
        for (int i = 0; i < 40; ++i)
            appendAndPost(channels, [&] {
                channels.FieldByName("EngineName").setAsString("ME");
                channels.FieldByName("Description")
                    .setAsString(QStringLiteral("Channel %1").arg(i < 20 ? i / 2 : i));
                channels.FieldByName("Variable").setAsString(QStringLiteral("Var%1").arg(i));
                channels.FieldByName("Display").setAsBoolean(true);
                if (i < 20)
                    channels.FieldByName("Cylinder").setAsInteger(1 + i % 2);
            });
        platform::db::Table& mean = dm_.TBL_Mean;
        appendAndPost(mean, [&] {
            mean.FieldByName("MeasureKey").setAsInteger(1);
            mean.FieldByName("EngineNo").setAsInteger(1);
            mean.FieldByName("Cylinders").setAsString("12");
            mean.FieldByName("MeanPmi").setAsFloat(17.5);
        });
        platform::db::Table& meas = dm_.TBL_Measure;
        for (int c = 1; c <= 12; ++c)
            appendAndPost(meas, [&] {
                meas.FieldByName("MeasureKey").setAsInteger(1);
                meas.FieldByName("CylinderNo").setAsInteger(c);
                meas.FieldByName("Pmi").setAsFloat(17.0 + c * 0.1);
            });
        open();
        // The vee's own numbering, not the error path of a layout the program does not know.
        QString second;
        dm_.CylNoCrankToCylDisplayID(2, second);
        if (second != QLatin1String("B1"))
            throw std::runtime_error("the engine is no vee: crank cylinder 2 is \"" + second.toStdString() +
                                     "\"");
    }
    // The main window's creation closes whatever was open: it opens the set again afterwards.
    void open() {
        if (dm_.OpenDataSet(1) != qvnw::TDM_QVNW::DataSetOpening::Opened)
            throw std::runtime_error("the data set did not open");
    }
    qvnw::TDM_QVNW& dm() { return dm_; }

private:
    ventrix::bench::BenchRoot root_;
    qvnw::TDM_QVNW dm_;
};

void BM_BalanceBuildAndDraw(benchmark::State& state) {
    SilentResponder silent;
    platform::ui::ScopedResponder responder(silent);
    VeeVessel vessel;
    platform::chart::Chart chart = qvnw::makeBalanceChart();
    QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        qvnw::BalanceUpdateGraphics(vessel.dm(), 1, chart);
        QPainter p(&image);
        platform::chart::render(p, chart, QRectF(image.rect()));
    }
}
BENCHMARK(BM_BalanceBuildAndDraw)->Unit(benchmark::kMillisecond);

void BM_NumericSummaryVee40Channels(benchmark::State& state) {
    SilentResponder silent;
    platform::ui::ScopedResponder responder(silent);
    VeeVessel vessel;
    const qvnw::ChannelValueReader reader = [](platform::db::Table& t,
                                               const QString&) -> std::optional<QString> {
        return t.FieldByName(t.FindField("Pmi") ? QStringLiteral("Pmi") : QStringLiteral("MeanPmi"))
            .AsString();
    };
    for (auto _ : state) {
        const qvnw::NumericSummary s = qvnw::buildNumericSummary(vessel.dm(), reader);
        benchmark::DoNotOptimize(s.cells.size());
    }
}
BENCHMARK(BM_NumericSummaryVee40Channels)->Unit(benchmark::kMillisecond);

// One switch per iteration, round the four views (the numeric summary and the balance are built anew).
void BM_SwitchViews(benchmark::State& state) {
    SilentResponder silent;
    platform::ui::ScopedResponder responder(silent);
    VeeVessel vessel;
    TFRM_QVNMain window(vessel.dm());
    window.FormCreate();
    vessel.open();
    TFRM_ToolBox toolBox(&window);
    window.setToolBox(&toolBox);
    window.show();
    window.applyActionStates();
    const qvnw::MainAction views[] = {qvnw::MainAction::ViewNumeric, qvnw::MainAction::ViewBalance,
                                      qvnw::MainAction::ViewDiagnostics, qvnw::MainAction::ViewComments};
    const int shown[] = {1, 2, 3, 7};
    std::size_t next = 0;
    for (auto _ : state) {
        window.trigger(views[next % 4]);
        QCoreApplication::processEvents();
        if (window.CurrentView() != shown[next++ % 4]) {
            state.SkipWithError("a view did not show");
            break;
        }
    }
}
BENCHMARK(BM_SwitchViews)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
