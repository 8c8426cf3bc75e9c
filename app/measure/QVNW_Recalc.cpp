#include "app/measure/QVNW_Recalc.h"

#include "app/measure/QVNW_Measure.h"
#include "common/CorvelInterface.h"
#include "platform/db/JoinedTransaction.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "ui_QVNW_Recalc.h"
#include "ui_QVNW_RecalcInfo.h"

#include <QListWidget>
#include <optional>

namespace qvnw {

using platform::db::EDatabaseError;
using platform::db::SavedCursorState;
using platform::db::Table;
using platform::db::row::integer;
using platform::db::row::text;

namespace {

// The open data set's key goes back when the recalculation ends, however it ends.
class OpenKeyGuard {
public:
    explicit OpenKeyGuard(TDM_QVNW& dm) : dm_(dm), key_(dm.OpenMeasureKey) {}
    ~OpenKeyGuard() { dm_.OpenMeasureKey = key_; }
    OpenKeyGuard(const OpenKeyGuard&) = delete;
    OpenKeyGuard& operator=(const OpenKeyGuard&) = delete;

private:
    TDM_QVNW& dm_;
    int32_t key_;
};

} // namespace

namespace {

// Reads of the file an open table reads, by any cursor, under one lock of the file while this lives.
class FileRead {
public:
    explicit FileRead(const Table& table) {
        if (table.openFilePath().isEmpty())
            return;
        connection_ = platform::db::Connection::open(table.openFilePath());
        reading_.emplace(connection_);
    }

private:
    platform::db::Connection connection_;
    std::optional<platform::db::ReadTransaction> reading_;
};

} // namespace

struct FilterPluginRun::Library {
    ventrix::FilterEntryPoints entryPoints;
};

// The plug-in opens and searches the engine and its type for every cylinder: under one lock of each file
// for a data set, not one for every read. It writes neither.
struct FilterPluginRun::EngineReads {
    explicit EngineReads(TDM_QVNW& dm) : engines(dm.TBL_Engines), types(dm.TBL_EngineTypes) {}
    const FileRead engines, types;
};

FilterPluginRun::FilterPluginRun() = default;

FilterPluginRun::~FilterPluginRun() {
    if (library_)
        library_->entryPoints.unload();
}

QStringList FilterPluginRun::filter(TDM_QVNW& dm, int MeasureKey, int CylNo, bool wantLines) {
    if (!wantLines) {
        run(MeasureKey, CylNo);
        return {};
    }
    return platform::rtl::lines::read(filteredText(dm, MeasureKey, CylNo));
}

void FilterPluginRun::endDataSet() {
    engineReads_.reset();
}

QString FilterPluginRun::filteredText(TDM_QVNW& dm, int MeasureKey, int CylNo) {
    if (!engineReads_)
        engineReads_ = std::make_unique<EngineReads>(dm);
    run(MeasureKey, CylNo);
    // The plug-in wrote the curve through a cursor of its own.
    dm.TBL_Measure.rereadField(QStringLiteral("CylinderRAWFilter"));
    return text(dm.TBL_Measure, "CylinderRAWFilter");
}

void FilterPluginRun::run(int MeasureKey, int CylNo) {
    if (!library_) {
        auto library = std::make_unique<Library>();
        if (!library->entryPoints.load(QString::fromLatin1(ventrix::kFilterLibrary)))
            throw EDLLLoadError(ventrix::FilterEntryPoints::loadFailureMessage());
        if (!library->entryPoints.Filter_FilterCylinder.bound()) {
            library->entryPoints.unload();
            throw EDLLLoadError(ventrix::FilterEntryPoints::missingProcedureMessage());
        }
        library_ = std::move(library);
    }
    ShortString fault{};
    const int32_t status = library_->entryPoints.Filter_FilterCylinder(MeasureKey, CylNo, &fault);
    if (status != flOk)
        throw platform::Exception(QStringLiteral("Filtering cylinder %1 failed: %2")
                                      .arg(CylNo)
                                      .arg(corvel::fromShortString(&fault)));
}

QStringList FilterPluginRun::filteredCurve(TDM_QVNW& dm, int cylNo) {
    return filter(dm, integer(dm.TBL_Measure, "MeasureKey"), cylNo, true);
}

calc::Curve FilterPluginRun::filteredPressure(TDM_QVNW& dm, int cylNo) {
    return calc::Curve::fromMemo(filteredText(dm, integer(dm.TBL_Measure, "MeasureKey"), cylNo));
}

QStringList FilterCylinderData(TDM_QVNW& dm, int MeasureKey, int CylNo, bool wantLines) {
    // Loaded for this one call and freed before it returns, also when the call raises.
    FilterPluginRun once;
    return once.filter(dm, MeasureKey, CylNo, wantLines);
}

CylinderFilter& pluginCylinderFilter() {
    static CallCylinderFilter filter([](TDM_QVNW& dm, int cylNo) {
        return FilterCylinderData(dm, integer(dm.TBL_Measure, "MeasureKey"), cylNo);
    });
    return filter;
}

int RecalculateEngine(TDM_QVNW& dm, int EngineNo, bool Ask, const RecalculateOptions& options) {
    Table& engines = dm.TBL_Engines;
    Table& mean = dm.TBL_Mean;
    Table& meas = dm.TBL_Measure;
    // Declared in this order, put back in the reverse: the rows and filters the user had.
    const SavedCursorState engineState(engines);
    const SavedCursorState meanState(mean);
    const SavedCursorState measState(meas);
    const OpenKeyGuard openKey(dm);

    if (!engines.FindKey({EngineNo}))
        throw EDatabaseError(QStringLiteral("Engine %1 was not found in Engines.DB").arg(EngineNo));
    const QString type = text(engines, "EngineType");
    if (!dm.TBL_EngineTypes.Locate(QStringLiteral("Name"), type))
        throw EDatabaseError(QStringLiteral("The engine type %1 of engine %2 was not found in EngineTypes.DB")
                                 .arg(type, text(engines, "Name")));
    const QStringList offsets = platform::rtl::lines::read(text(engines, "TDCOffsets"));

    const QString engineFilter = QStringLiteral("EngineNo = ") + QString::number(EngineNo);
    mean.setFilter(engineFilter + QStringLiteral(" and MeasureKey > 0"));
    mean.setFiltered(true);
    bool all = mean.RecordCount() > 0;
    if (all && Ask)
        all = platform::ui::MessageDlg(
                  QStringLiteral("Do you also want to recalculate existing datasets for this engine ?"),
                  platform::ui::DialogType::Confirmation,
                  platform::ui::Buttons::YesNo.withHelp()) == platform::ui::mrYes;
    mean.setFilter(all ? engineFilter : engineFilter + QStringLiteral(" and MeasureKey < 0"));

    std::unique_ptr<RecalcProgress> progress;
    const int count = mean.RecordCount();
    if (count > 1) {
        progress = options.progress ? options.progress(dm) : std::make_unique<TFRM_RecalcInfo>(dm);
        progress->start(count);
    }
    // The filter plug-in stays loaded for the whole run: loading and freeing it for every cylinder cost more
    // than the filtering.
    FilterPluginRun pluginFilter;
    QVNW_Calculate calculation(dm, options.filter ? options.filter : &pluginFilter);
    int done = 0;
    for (mean.First(); !mean.Eof(); mean.Next()) {
        if (progress)
            progress->step();
        const int key = integer(mean, "MeasureKey");
        const bool withFuel = mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
        // A set is stored whole or not at all: never new offsets with old results, or new cylinders with
        // old means, whatever ends the recalculation on the way.
        platform::db::JoinedTransaction transaction(
            meas.filePath(), {{mean.filePath(), QStringLiteral("\"MeasureKey\" = ?"), {key}}});
        // The calculation positions on (OpenMeasureKey, cylinder): the set being recalculated.
        dm.OpenMeasureKey = key;
        meas.setFilter(QStringLiteral("MeasureKey = ") + QString::number(key));
        meas.setFiltered(true);
        bool any = false;
        for (meas.First(); !meas.Eof(); meas.Next()) {
            any = true;
            if (progress)
                progress->cylinder();
            else
                platform::ui::ProcessMessages();
            const int cyl = integer(meas, "CylinderNo");
            platform::db::editAndPost(meas, [&] {
                double offset = 0;
                if (platform::rtl::TryStrToFloat(offsets.value(cyl - 1), offset))
                    meas.FieldByName(QStringLiteral("TDCOffset")).setAsFloat(offset);
            });
            calculation.CalculateCylinderWithCorrection(cyl, withFuel, 0);
        }
        if (any)
            calculation.CalculateMeanData();
        // Other programs may write the engine files between data sets.
        pluginFilter.endDataSet();
        transaction.commit();
        ++done;
    }
    return done;
}

void RecalculateTDCCylinder(TDM_QVNW& dm, int CylNo, CylinderFilter* filter) {
    const bool withFuel =
        !dm.TBL_Mean.IsEmpty() && dm.TBL_Mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
    QVNW_Calculate calculation(dm, filter ? filter : &pluginCylinderFilter());
    calculation.CalculateCylinderData(CylNo, withFuel, 2);
    calculation.CalculateMeanData();
}

// ---- progress window ----

TFRM_RecalcInfo::TFRM_RecalcInfo(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dm_(dm),
      ui(std::make_unique<Ui::TFRM_RecalcInfo>()) {
    ui->setupUi(this);
}

TFRM_RecalcInfo::~TFRM_RecalcInfo() = default;

void TFRM_RecalcInfo::start(int count) {
    ui->ProgressBar1->setRange(0, count);
    ui->ProgressBar1->setValue(0);
    showRows();
    show();
    // In front of the window whose action started it, also where the window manager would leave a window
    // that opens without a click behind it.
    raise();
    activateWindow();
    platform::ui::ProcessMessages();
}

void TFRM_RecalcInfo::step() {
    ui->ProgressBar1->setValue(ui->ProgressBar1->value() + 1);
}

void TFRM_RecalcInfo::cylinder() {
    showRows();
    platform::ui::ProcessMessages();
}

void TFRM_RecalcInfo::showRows() {
    // What the data-bound labels show: the rows the recalculation stands on.
    ui->DBText_EngineName->setText(text(dm_.TBL_Engines, "Name"));
    ui->DBText_MeasureDate->setText(text(dm_.TBL_Mean, "MeasureDate"));
    ui->DBText_MeasureTime->setText(text(dm_.TBL_Mean, "MeasureTime"));
    ui->DBText_CylinderNo->setText(text(dm_.TBL_Measure, "CylinderNo"));
}

// ---- the dialog ----

TFRM_Recalc::TFRM_Recalc(qvnw::TDM_QVNW& dm, QWidget* parent, qvnw::RecalculateOptions options)
    : QDialog(parent), dm_(dm), options_(std::move(options)), ui(std::make_unique<Ui::TFRM_Recalc>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("FRM_Recalc"));
    platform::db::Table& engines = dm_.TBL_Engines;
    const int current = engines.IsEmpty() ? 0 : engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    {
        const platform::db::SavedCursorState keep(engines);
        for (engines.First(); !engines.Eof(); engines.Next()) {
            auto* item = new QListWidgetItem(engines.FieldByName(QStringLiteral("Name")).AsString());
            item->setData(Qt::UserRole, engines.FieldByName(QStringLiteral("IDNumber")).AsInteger());
            ui->DBLookupListBox_Engines->addItem(item);
            if (item->data(Qt::UserRole).toInt() == current)
                ui->DBLookupListBox_Engines->setCurrentItem(item);
        }
    }
    // Choosing an engine moves the table, as a bound list does.
    connect(ui->DBLookupListBox_Engines, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) {
                if (item)
                    dm_.TBL_Engines.FindKey({item->data(Qt::UserRole).toInt()});
            });
    connect(ui->Button_Recalculate, &QPushButton::clicked, this, &TFRM_Recalc::recalculate);
    connect(ui->Button_Close, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button_Help, &QPushButton::clicked, this, [] {
        platform::ui::ShowMessage(QStringLiteral("Help system is not yet implemented for this feature"));
    });
}

TFRM_Recalc::~TFRM_Recalc() = default;

void TFRM_Recalc::recalculate() {
    if (running_ || dm_.TBL_Engines.IsEmpty())
        return;
    running_ = true;
    // The progress window lets messages through: this dialog takes no input meanwhile.
    setEnabled(false);
    try {
        qvnw::RecalculateEngine(dm_, dm_.TBL_Engines.FieldByName(QStringLiteral("IDNumber")).AsInteger(),
                                false, options_);
    } catch (const std::exception& e) {
        setEnabled(true);
        running_ = false;
        platform::ui::ShowMessage(QStringLiteral("Recalculation stopped: ") + QString::fromUtf8(e.what()) +
                                  QStringLiteral("\rCheck the engine's settings and recalculate again."));
        return;
    }
    setEnabled(true);
    running_ = false;
}

} // namespace qvnw
