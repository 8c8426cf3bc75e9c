/*
 * A dialog for choosing a data set: one grid lists the data module's engines, and a second grid
 * lists the highlighted engine's data sets from the Mean table, filtered by engine and by the Show
 * choice. Table models tie both grids to the table cursors, and the after-scroll links set up in
 * the constructor drive the rest. A move on the engines table rebuilds the set list; a move on the
 * Mean table updates the Delete and Reference buttons. Delete and Reference change the current
 * row, rebuild the list and find the row again. done() or the destructor runs finishClose exactly
 * once, which drops the links and opens either the highlighted set or the set that was open at the
 * start.
 */
#include "app/QVNW_OpenDataSet.h"

#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_OpenDataSet.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>

using platform::db::Table;

namespace qvnw {

namespace {

// Grid column numbers. They follow the order of kColumns, which also builds the set model's
// columns, so one value indexes kColumns, the model and the grid alike.
enum Column { colRef, colDate, colTime, colCylinders, colFuel, colRpm, colPower, colVerified };

struct ColumnDef {
    const char* field;
    const char* heading;
    int width; // 0: the grid's default
    Qt::Alignment cells;
};
// Each row gives the Mean field, its heading, its width and the cell alignment. The order must
// match Column.
const ColumnDef kColumns[] = {
    {"Reference", "Ref.", 32, Qt::AlignCenter},
    {"MeasureDate", "Date", 76, Qt::AlignCenter},
    {"MeasureTime", "Time", 55, Qt::AlignCenter},
    {"Cylinders", "Cylinders", 61, Qt::AlignCenter},
    {"WithFuel", "Fuel", 0, Qt::AlignCenter},
    {"MeanRPM", "Rpm", 55, Qt::AlignRight | Qt::AlignVCenter},
    {"MeanPindACC", "Power", 93, Qt::AlignRight | Qt::AlignVCenter},
    {"Approved", "Verified", 0, Qt::AlignCenter},
};

// Case is ignored. Any other text, including an empty one, counts as false, so a blank logical
// field reads "No".
bool isTrueText(const QString& text) {
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

// The columns that data() shows as "Yes"/"No".
bool isLogical(int column) {
    return column == colRef || column == colFuel || column == colVerified;
}

// Alignment, "Yes"/"No" for the logical fields (a blank one is "No") and reference sets in bold; the texts
// otherwise come from the fields' display texts.
class DataSetListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Alignment comes from kColumns whatever the source says. The bold font applies to every
    // column of a reference row. Any other font request, and any other role, passes through to the
    // source.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(kColumns[index.column()].cells);
        if (role == Qt::FontRole && isReferenceRow(index.row())) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        const QVariant value = QIdentityProxyModel::data(index, role);
        if (role == Qt::DisplayRole && isLogical(index.column()))
            return isTrueText(value.toString()) ? QStringLiteral("Yes") : QStringLiteral("No");
        return value;
    }
    // The Ref heading is left-aligned and the others are centred. Heading texts and other roles
    // come from the table model's column headings.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(section == colRef ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                                         : Qt::Alignment(Qt::AlignCenter));
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    // Reads the raw Ref text through the base class, so the "Yes"/"No" mapping plays no part here.
    bool isReferenceRow(int row) const {
        return isTrueText(QIdentityProxyModel::data(index(row, colRef), Qt::DisplayRole).toString());
    }
};

// extraFilter is appended to the base filter, captionWord goes into the count caption, and
// emptyWord goes into the empty-list message.
struct ShowWords {
    const char* extraFilter;
    const char* captionWord;
    const char* emptyWord;
};
// DataAndReference leaves the switch, as any value outside the enum would, and gets no extra
// condition and the combined words.
ShowWords wordsOf(DataSetShow show) {
    switch (show) {
    case DataSetShow::DataOnly:
        return {" and Reference = False", "data", "data"};
    case DataSetShow::ReferenceOnly:
        return {" and Reference = True", "reference", "reference"};
    case DataSetShow::DataAndReference:
        break;
    }
    return {"", "data and reference", "data or reference"};
}

// An empty filter also turns filtering off, so the table shows all its rows again.
void setFilterOn(Table& table, const QString& filter) {
    table.setFilter(filter);
    table.setFiltered(!filter.isEmpty());
}

} // namespace

// Example: engine 3 with ReferenceOnly gives "EngineNo=3 and MeasureKey > 0 and Reference = True".
// MeasureKey > 0 leaves out key 0 and the negative TDC-calibration keys.
QString dataSetListFilter(int engineNo, DataSetShow show) {
    return QStringLiteral("EngineNo=%1 and MeasureKey > 0").arg(engineNo) +
           QLatin1String(wordsOf(show).extraFilter);
}

// The first arg fills %1 and the two-string arg fills %2 and %3. Example: 2, DataOnly, "ME Port"
// gives "2 data sets found for "ME Port"".
QString dataSetListCaption(int count, DataSetShow show, const QString& engineName) {
    return QStringLiteral("%1 %2 sets found for \"%3\"")
        .arg(count)
        .arg(QLatin1String(wordsOf(show).captionWord), engineName);
}

QString dataSetListEmptyText(DataSetShow show, const QString& engineName) {
    return QStringLiteral("No %1 sets found for \"%2\"")
        .arg(QLatin1String(wordsOf(show).emptyWord), engineName);
}

// startKey_ is taken before anything moves the cursors. It is the set that Cancel reopens.
TFRM_OpenDataSet::TFRM_OpenDataSet(qvnw::TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_OpenDataSet>()), dm_(dm), startKey_(dm.OpenMeasureKey) {
    ui->setupUi(this);
    // The choices' ids are the DataSetShow values.
    QRadioButton* const choices[] = {ui->RB_Show0, ui->RB_Show1, ui->RB_Show2};
    // RB_Show0..2 get ids 0..2, so checkedId() casts straight to DataSetShow.
    for (int i = 0; i < 3; ++i)
        ui->RG_Show->setId(choices[i], i);
    ui->DBGrid_Mean->horizontalHeader()->setSectionsClickable(false);

    // The dialog's own after-scroll handlers replace the tables' ones until it closes. The lists' models are
    // hooked first, so a list has followed a move when the handler runs.
    if (dm_.TBL_Engines.RecordCount() == 1)
        dm_.TBL_Engines.First();
    // followSelection is called here, ahead of the after-scroll links further down, which gives
    // the ordering the comment above asks for.
    engines_ = new platform::db::TableModel(dm_.TBL_Engines, {{QStringLiteral("Name"), {}, true}}, this);
    engines_->setReadOnly(true);
    ui->DBGrid_Engines->setModel(engines_);
    engines_->followSelection(ui->DBGrid_Engines->selectionModel());

    QList<platform::db::TableModel::Column> columns;
    for (const ColumnDef& c : kColumns)
        columns.push_back({QString::fromLatin1(c.field), QString::fromLatin1(c.heading), true});
    // The set columns are built from kColumns in order. The identity proxy keeps row and column
    // numbers, so Column values and the selection model's indexes line up with sets_.
    sets_ = new platform::db::TableModel(dm_.TBL_Mean, columns, this);
    sets_->setReadOnly(true);
    auto* proxy = new DataSetListModel(this);
    proxy->setSourceModel(sets_);
    ui->DBGrid_Mean->setModel(proxy);
    sets_->followSelection(ui->DBGrid_Mean->selectionModel());

    // The links are kept as members; finishClose resets them, and that ends the dialog's handlers.
    enginesScrolled_ =
        platform::db::EventLink::afterScroll(dm_.TBL_Engines, [this](Table&) { TBL_EnginesAfterScroll(); });
    meanScrolled_ =
        platform::db::EventLink::afterScroll(dm_.TBL_Mean, [this](Table&) { TBL_MeanAfterScroll(); });

    // Each click on a Show choice rebuilds the list with the new filter and words.
    connect(ui->RG_Show, &QButtonGroup::idClicked, this, [this] { RefreshDataSetList(); });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler handler = platform::ui::helpHandler())
            handler(HelpContext);
    });
    connect(ui->BTN_Delete, &QPushButton::clicked, this, [this] { BTN_DeleteClick(); });
    connect(ui->BTN_Reference, &QPushButton::clicked, this, [this] { BTN_ReferenceClick(); });
    // OK is disabled while the list is empty, so a double-click on an empty list does nothing.
    connect(ui->DBGrid_Mean, &QTableView::doubleClicked, this, [this] {
        if (ui->BTN_OK->isEnabled())
            accept();
    });

    // The list is built first, so the Fuel column is already shown or hidden when the widths are
    // set. Verified shows only when General is open, not empty, and has ActivateDatasetApproved
    // set.
    RefreshDataSetList();
    const bool approval = dm_.TBL_General.Active() && !dm_.TBL_General.IsEmpty() &&
                          dm_.TBL_General.FieldByName(QStringLiteral("ActivateDatasetApproved")).AsBoolean();
    ui->DBGrid_Mean->setColumnHidden(colVerified, !approval);
    const int defaultWidth = ui->DBGrid_Mean->horizontalHeader()->defaultSectionSize();
    // Each width is its kColumns value, or the header default for 0, plus 9 when Verified is
    // hidden. Example: Ref gets 32 with approval and 41 without.
    for (int c = colRef; c <= colVerified; ++c)
        ui->DBGrid_Mean->setColumnWidth(c, (kColumns[c].width ? kColumns[c].width : defaultWidth) +
                                               (approval ? 0 : 9));
    // The start set is highlighted if the list holds it. Key 0 leaves the cursor on the first row.
    fitGridToColumns();
    locateDataSet(startKey_);
}

// Example: sections of 100, 50 and 80, with one of them hidden, give 180, plus both frame widths
// and one scroll-bar width. The result is only a minimum width.
void TFRM_OpenDataSet::fitGridToColumns() {
    QTableView* grid = ui->DBGrid_Mean;
    const QHeaderView* header = grid->horizontalHeader();
    int width = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            width += header->sectionSize(c);
    // Room for the vertical scroll bar, which a long list brings: it must not push the last column out.
    width += 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    grid->setMinimumWidth(width);
}

// closed_ makes finishClose run at most once, whether from done() or from here. Its exceptions are
// logged rather than let out of a destructor.
TFRM_OpenDataSet::~TFRM_OpenDataSet() {
    // Closed without done(): as Cancel.
    if (!closed_) {
        closed_ = true;
        try {
            finishClose(false);
        } catch (const std::exception& e) {
            platform::ui::logUnshown(QStringLiteral("Open data set: reopening the previous set failed: ") +
                                     QString::fromUtf8(e.what()));
        }
    }
}

void TFRM_OpenDataSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui->DBGrid_Engines->setFocus();
}

// helpOnF1 returns true when it handled the key, so F1 goes no further.
void TFRM_OpenDataSet::keyPressEvent(QKeyEvent* event) {
    if (platform::ui::helpOnF1(*event, HelpContext))
        return;
    QDialog::keyPressEvent(event);
}

// setChecked does not emit idClicked, so the list is rebuilt here explicitly.
void TFRM_OpenDataSet::setShow(DataSetShow show) {
    ui->RG_Show->button(static_cast<int>(show))->setChecked(true);
    RefreshDataSetList();
}

void TFRM_OpenDataSet::TBL_EnginesAfterScroll() {
    RefreshDataSetList();
}

// Reference sets and empty lists cannot be deleted. The Reference button shows image 1 and the
// "remove" tooltip on a reference set, and image 0 and the "mark" tooltip otherwise.
void TFRM_OpenDataSet::TBL_MeanAfterScroll() {
    Table& mean = dm_.TBL_Mean;
    const bool reference = !mean.IsEmpty() && mean.FieldByName(QStringLiteral("Reference")).AsBoolean();
    ui->BTN_Delete->setEnabled(!mean.IsEmpty() && !reference);
    ui->BTN_Reference->setProperty("ImageIndex", reference ? 1 : 0);
    ui->BTN_Reference->setToolTip(
        reference ? QStringLiteral("Remove the reference mark for highlighted reference set")
                  : QStringLiteral("Mark the highlighted data set as reference set"));
}

// Rebuilds the set list for the current engine and Show choice. It sets the filter, sort index and
// first row, refreshes the model, and then brings the caption, the enabled states, the empty-list
// message and the buttons into line.
void TFRM_OpenDataSet::RefreshDataSetList() {
    Table& engines = dm_.TBL_Engines;
    Table& mean = dm_.TBL_Mean;
    // checkedId() is -1 while no choice is checked, and that is clamped to 0, DataAndReference.
    const DataSetShow show = static_cast<DataSetShow>(std::max(0, ui->RG_Show->checkedId()));
    const bool hasEngine = !engines.IsEmpty();
    const QString name = hasEngine ? engines.FieldByName(QStringLiteral("Name")).AsString() : QString();
    // The Fuel column shows only for an engine with DoMeasureFuel set.
    ui->DBGrid_Mean->setColumnHidden(
        colFuel, !(hasEngine && engines.FieldByName(QStringLiteral("DoMeasureFuel")).AsBoolean()));

    // Without an engine no set can belong to it: a condition no row meets.
    mean.setFilter(hasEngine
                       ? dataSetListFilter(engines.FieldByName(QStringLiteral("IDNumber")).AsInteger(), show)
                       : QStringLiteral("MeasureKey > 0 and MeasureKey < 0"));
    mean.setFiltered(true);
    // The DateTimeSort index gives the row order, and First makes the top row current before the
    // model re-reads.
    mean.setIndexName(QStringLiteral("DateTimeSort"));
    mean.First();
    sets_->refresh();

    const int count = mean.RecordCount();
    ui->GB_DataSets->setTitle(dataSetListCaption(count, show, name));
    const bool any = count > 0;
    // Delete is not in this list; TBL_MeanAfterScroll sets it, because it also depends on the
    // Reference flag.
    for (QWidget* w : {static_cast<QWidget*>(ui->BTN_OK), static_cast<QWidget*>(ui->BTN_Reference),
                       static_cast<QWidget*>(ui->DBGrid_Mean)})
        w->setEnabled(any);
    ui->DBGrid_Mean->setVisible(any);
    fitGridToColumns();
    ui->PAN_Message->setVisible(!any);
    ui->PAN_Message->setText(any ? QString() : dataSetListEmptyText(show, name));
    // The Delete and Reference buttons follow the row that First made current.
    TBL_MeanAfterScroll();
}

// Key 0 names no set, so there is nothing to find.
void TFRM_OpenDataSet::locateDataSet(int32_t key) {
    if (key != 0)
        dm_.TBL_Mean.Locate(QStringLiteral("MeasureKey"), key);
}

// The guards repeat the button's enabled rule, since this method is public and can be called while
// the button is off.
void TFRM_OpenDataSet::BTN_DeleteClick() {
    using namespace platform::ui;
    Table& mean = dm_.TBL_Mean;
    if (mean.IsEmpty() || mean.FieldByName(QStringLiteral("Reference")).AsBoolean())
        return;
    if (MessageDlg(QStringLiteral("Do you really want to delete this dataset ?"), DialogType::Confirmation,
                   Buttons::YesNo.withHelp(), HelpContext) != mrYes)
        return;
    const int32_t key = mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
    // The row that follows in the list is where the user stays.
    mean.Next();
    const int32_t follower = mean.Eof() ? 0 : mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
    mean.Locate(QStringLiteral("MeasureKey"), key);
    try {
        // The data module takes the set's cylinder rows with it, in the same transaction.
        if (!mean.Delete())
            return;
    } catch (const platform::Exception& e) {
        // After an error the list is still rebuilt and repositioned below.
        MessageDlg(QStringLiteral("The data set could not be deleted; nothing was changed.\r\r") +
                       e.message(),
                   DialogType::Error, Buttons::OK);
    }
    RefreshDataSetList();
    if (follower != 0)
        locateDataSet(follower);
    else
        mean.Last();
}

// The question names the direction of the change. The key is saved so the row can be found again
// after the rebuild.
void TFRM_OpenDataSet::BTN_ReferenceClick() {
    using namespace platform::ui;
    Table& mean = dm_.TBL_Mean;
    if (mean.IsEmpty())
        return;
    const bool reference = mean.FieldByName(QStringLiteral("Reference")).AsBoolean();
    const QString question =
        reference ? QStringLiteral("Do you want to remove the reference mark for this data set?")
                  : QStringLiteral("Do you want to mark this data set as reference ?");
    if (MessageDlg(question +
                       QStringLiteral("\r\rOnly the best measurements should be kept as reference data sets"),
                   DialogType::Confirmation, Buttons::YesNo.withHelp(), HelpContext) != mrYes)
        return;
    const int32_t key = mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
    platform::db::editAndPost(
        mean, [&] { mean.FieldByName(QStringLiteral("Reference")).setAsBoolean(!reference); });
    // Under DataOnly or ReferenceOnly the toggled row no longer meets the filter, so it drops out
    // of the rebuilt list.
    RefreshDataSetList();
    locateDataSet(key);
}

// closed_ is set before finishClose, so the destructor will not run it a second time. Every result
// other than Accepted counts as Cancel.
void TFRM_OpenDataSet::done(int result) {
    if (!closed_) {
        closed_ = true;
        finishClose(result == QDialog::Accepted);
    }
    QDialog::done(result);
}

// OK on an empty list falls back to startKey_, like Cancel.
void TFRM_OpenDataSet::finishClose(bool ok) {
    Table& mean = dm_.TBL_Mean;
    int32_t key = startKey_;
    if (ok && !mean.IsEmpty())
        key = mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
    // The tables get their previous handlers back before they move again.
    enginesScrolled_.reset();
    meanScrolled_.reset();
    // With no set to open, the Mean filter and index are cleared and OpenMeasureKey is set to 0.
    if (key == 0) {
        setFilterOn(mean, {});
        mean.setIndexName({});
        dm_.OpenMeasureKey = 0;
        return;
    }
    // A TDC-calibration set (negative key) is reopened the same way, so Cancel leaves it as it was.
    using Opening = qvnw::TDM_QVNW::DataSetOpening;
    const Opening opened = dm_.OpenDataSet(key);
    // Only the two failure results produce a message; any other result is left silent here.
    if (opened == Opening::NoEngine) {
        Table& engines = dm_.TBL_Engines;
        const QString type =
            engines.IsEmpty() ? QString() : engines.FieldByName(QStringLiteral("EngineType")).AsString();
        platform::ui::ShowMessage(
            QStringLiteral("FindKey failed for TBL_Engines in OpenDataSet.BTN_OKClick (") + type + ")");
    } else if (opened == Opening::NoEngineType) {
        platform::ui::ShowMessage(
            QStringLiteral("FindKey failed for TBL_EngineTypes in OpenDataSet.BTN_OKClick (") +
            dm_.TBL_Engines.FieldByName(QStringLiteral("EngineType")).AsString() + ")");
    }
}

// The dialog lives on the stack, so its destructor runs finishClose if done() never ran. The
// return is true only for mrOk.
bool runOpenDataSet(qvnw::TDM_QVNW& dm, QWidget* parent) {
    TFRM_OpenDataSet dialog(dm, parent);
    return platform::ui::execModal(dialog) == platform::ui::mrOk;
}

} // namespace qvnw
