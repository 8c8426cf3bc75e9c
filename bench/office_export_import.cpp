// A ship's transfer of 1,000 data sets (12 cylinders, 3,600 samples a curve) exported to an archive and
// imported into an empty office vessel, against the zip and unzip commands on the same table files as the
// lower bound. Each of the four prints its time; the target is under 5 s for the export and the import.
//
// Data sets: 1,000 by default; OFFICE_BENCH_SETS=N for a quick run.

#include "app/office/ExportDataModel.h"
#include "app/office/ImportDataModel.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "bench/SilentResponder.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/TableFile.h"
#include "platform/os/Registry.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kCylinders = 12;
constexpr int kSamples = 3600;

using ventrix::bench::SilentResponder;

// A pressure curve as the tables keep it: numbers as text, one a line, with a measurement's noise in the
// last digits so that it compresses as a real one does.
QString curveText(int seed) {
    QString text;
    text.reserve(kSamples * 8);
    quint32 noise = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < kSamples; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double bar = 20.0 + 120.0 * std::exp(-std::pow((i - 1800 + seed % 11) / 300.0, 2)) +
                           double(noise >> 24) / 256.0;
        text += QString::number(bar, 'f', 2) + QStringLiteral("\r\n");
    }
    return text;
}

class Vessels {
public:
    Vessels() {
        for (const char* sub : {"ship", "office", "usb", "unzipped"})
            QDir().mkpath(root_.filePath(sub));
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), ship());
        platform::db::addEngineAlias(QStringLiteral("QVNMaster"), root_.filePath("office"));
        {
            qvnw::TDM_QVNW dm;
            dm.DM_QVNWCreate();
        }
        fill(qEnvironmentVariableIntValue("OFFICE_BENCH_SETS") > 0
                 ? qEnvironmentVariableIntValue("OFFICE_BENCH_SETS")
                 : 1000);
        dm_ = std::make_unique<qvnw::TDM_QVNW>();
        dm_->DM_QVNWCreate();
    }
    QString ship() const { return root_.filePath("ship") + u'/'; }
    QString office() const { return root_.filePath("office") + u'/'; }
    QString usb() const { return root_.filePath("usb") + u'/'; }
    QString unzipped() const { return root_.filePath("unzipped") + u'/'; }
    qvnw::TDM_QVNW& dm() { return *dm_; }

    QString exportTransfer() {
        qvnw::office::ExportDataModel model(*dm_);
        model.setLastIncrementalExport({});
        model.setTargetFolder(usb());
        model.setType(qvnw::office::ExportType::Transfer);
        QElapsedTimer t;
        t.start();
        model.onStatus = [&](const QString& text) {
            if (qEnvironmentVariableIsSet("OFFICE_BENCH_STEPS"))
                std::fprintf(stderr, "%6lld ms %s\n", t.elapsed(), qPrintable(text));
        };
        archive_ = model.Export().archivePath;
        return archive_;
    }
    // The office's module on its vessel's folder, once the ship's work is done.
    void becomeOffice() {
        if (office_)
            return;
        if (archive_.isEmpty())
            exportTransfer();
        dm_.reset();
        platform::db::setEngineAliasPath(QString::fromLatin1(ventrix::schema::kDataAlias), office());
        platform::os::Registry().writeInteger(QStringLiteral("ProgramMode"), 2);
        dm_ = std::make_unique<qvnw::TDM_QVNW>();
        dm_->DM_QVNWCreate();
        dm_->DataFolder = office();
        office_ = true;
    }
    void clearOffice() {
        QDir dir(office());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            dir.remove(name);
    }
    const QString& archive() const { return archive_; }

private:
    void fill(int sets) {
        using platform::db::Connection;
        Connection mean =
            Connection::open(platform::db::resolveTablePath(ship(), ventrix::schema::kMeanDataTable));
        mean.execScript("BEGIN");
        for (int key = 1; key <= sets; ++key)
            mean.execute("INSERT INTO MeanData (MeasureKey, EngineNo, Cylinders, MeasureDate, MeasureTime, "
                         "MeanPmi, MeanRPM, Reference, WithFuel) VALUES (?, 1, '12', ?, ?, 17.5, 92.0, 0, 0)",
                         {key, QDate(2020, 1, 1).addDays(key / 4).toString(Qt::ISODate),
                          QTime(6 * (key % 4), 0).toString("HH:mm:ss.zzz")});
        mean.execScript("COMMIT");
        Connection meas =
            Connection::open(platform::db::resolveTablePath(ship(), ventrix::schema::kMeasDataTable));
        meas.execScript("BEGIN");
        QStringList curves;
        // More curves than the compressor's window can hold, so no row repeats one it can see.
        for (int seed = 0; seed < 64; ++seed)
            curves << curveText(seed);
        for (int key = 1; key <= sets; ++key)
            for (int cylinder = 1; cylinder <= kCylinders; ++cylinder)
                meas.execute("INSERT INTO MeasData (MeasureKey, CylinderNo, Pmi, RPM, CylinderRAW) VALUES "
                             "(?, ?, 17.5, 92.0, ?)",
                             {key, cylinder, curves[(key + cylinder) % curves.size()]});
        meas.execScript("COMMIT");
    }

    ventrix::bench::BenchRoot root_;
    std::unique_ptr<qvnw::TDM_QVNW> dm_;
    QString archive_;
    bool office_ = false;
};

Vessels& vessels() {
    static Vessels v;
    return v;
}

void run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
}

void BM_ExportTransfer(benchmark::State& state) {
    Vessels& v = vessels();
    SilentResponder silent;
    platform::ui::ScopedResponder answers(silent);
    for (auto _ : state)
        benchmark::DoNotOptimize(v.exportTransfer());
    state.counters["archive_MB"] = double(QFileInfo(v.archive()).size()) / 1e6;
}

// The lower bound of the export: the zip command on the ship's table files.
void BM_ZipCommandSameTables(benchmark::State& state) {
    Vessels& v = vessels();
    // At the level the export uses.
    QStringList args{"-q", "-1", "-j", v.usb() + "command.zip"};
    for (const QString& name : QDir(v.ship()).entryList({"*.DB"}, QDir::Files))
        args << v.ship() + name;
    for (auto _ : state) {
        QFile::remove(v.usb() + "command.zip");
        run("zip", args);
    }
}

void BM_ImportTransfer(benchmark::State& state) {
    Vessels& v = vessels();
    v.becomeOffice();
    SilentResponder silent;
    platform::ui::ScopedResponder answers(silent);
    for (auto _ : state) {
        state.PauseTiming();
        v.clearOffice();
        qvnw::office::ImportDataModel model(v.dm(), QStringLiteral("Bench"));
        model.setSource(v.archive());
        model.closeOtherConnections = [] {};
        model.reopenOtherConnections = [] {};
        state.ResumeTiming();
        if (!model.Import().imported)
            state.SkipWithError("the import failed");
    }
}

// The lower bound of the import: the unzip command on the archive of the same tables.
void BM_UnzipCommandSameTables(benchmark::State& state) {
    Vessels& v = vessels();
    for (auto _ : state)
        run("unzip", {"-q", "-o", v.usb() + "command.zip", "-d", v.unzipped()});
}

BENCHMARK(BM_ExportTransfer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipCommandSameTables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportTransfer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnzipCommandSameTables)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
