/*
 * A modal dialog that lists the cylinders of the open data set and shows the internal data of the
 * chosen one in a read-only grid. The dialog owns the InternalDataModel. InternalDataGrid keeps
 * only a reference to it and reads each cell when the view asks, so every change to the model must
 * be followed by showModel, which refreshes the two labels and resets the grid. The constructor
 * loads the model first and then fills the cylinder list with its signals blocked. After that,
 * choosing a row in the list is the only thing that loads another cylinder.
 */
#include "app/views/QVNW_ViewInternalData.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_ViewInternalData.h"

#include <QAbstractTableModel>
#include <QHeaderView>

namespace qvnw {

// The seven columns as a read-only grid, right-aligned as numbers are.
class InternalDataGrid : public QAbstractTableModel {
public:
    // Keeps a reference, not a copy, so the grid always shows whatever the dialog's model_ holds
    // at that moment.
    InternalDataGrid(const InternalDataModel& model, QObject* parent)
        : QAbstractTableModel(parent), model_(model) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: any valid parent has no children, and the top level has one row per model
        // line.
        return parent.isValid() ? 0 : model_.lineCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kInternalDataColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return model_.column(static_cast<InternalDataColumn>(index.column())).value(index.row());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The range check keeps headings() from being indexed outside kInternalDataColumnCount;
        // other headers fall back to the base class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < kInternalDataColumnCount)
            return InternalDataModel::headings()[size_t(section)];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The model changes without sending per-row signals, so an empty begin/end reset makes
    // attached views discard what they know and ask again for row count and cells.
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    const InternalDataModel& model_;
};

TFRM_ViewInternalData::TFRM_ViewInternalData(TDM_QVNW& dm, CylinderFilter& filter, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_ViewInternalData>()), model_(dm, filter) {
    ui->setupUi(this);
    grid_ = new InternalDataGrid(model_, this);
    ui->ScrollBox1->setModel(grid_);
    ui->ScrollBox1->verticalHeader()->hide();
    connectControls();
    // Loaded before fillCylinderList because the list is filled from model_.cylinders(); a throw
    // here leaves the constructor and reaches the caller.
    model_.ShowCylinderData(true, std::nullopt);
    fillCylinderList();
    showModel();
}

TFRM_ViewInternalData::~TFRM_ViewInternalData() = default;

void TFRM_ViewInternalData::connectControls() {
    connect(ui->ListBox1, &QListWidget::currentRowChanged, this, &TFRM_ViewInternalData::ListBox1Click);
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Help, &QPushButton::clicked, this,
            [] { platform::ui::ShowMessage(InternalDataModel::helpText()); });
}

// Row -1, sent for example when the list is cleared, has no item and is ignored.
void TFRM_ViewInternalData::ListBox1Click(int row) {
    const QListWidgetItem* item = ui->ListBox1->item(row);
    if (!item)
        return;
    // The cylinder number is read from the item's text; text that is not a number gives 0.
    const int cylinderNo = item->text().toInt();
    const auto tell = [cylinderNo](const QString& reason) {
        corvel::logError(QStringLiteral("FRM_ViewInternalData"), QStringLiteral("ListBox1Click"),
                         QStringLiteral("The internal data of cylinder %1 could not be shown:\r%2\r\rCorrect "
                                        "what the message names and choose the cylinder again.")
                             .arg(cylinderNo)
                             .arg(reason),
                         corvel::errSimpleBox);
    };
    // Catching here lets showModel run anyway, so the grid shows whatever the model holds after
    // the failed call.
    try {
        model_.ShowCylinderData(false, cylinderNo);
    } catch (...) {
        tell(platform::exceptionReason(std::current_exception()));
    }
    showModel();
    platform::ui::ProcessMessages();
}

void TFRM_ViewInternalData::fillCylinderList() {
    // Blocking the list's signals stops clear and addItems from sending currentRowChanged, which
    // would call ListBox1Click while the dialog is still being built.
    const QSignalBlocker quiet(ui->ListBox1);
    ui->ListBox1->clear();
    ui->ListBox1->addItems(model_.cylinders());
}

void TFRM_ViewInternalData::showModel() {
    ui->DBText_MeasureKey->setText(model_.measureKeyText());
    ui->DBText_CylinderNo->setText(model_.cylinderNoText());
    grid_->reload();
}

void runViewInternalData(TDM_QVNW& dm, QWidget* parent, CylinderFilter& filter) {
    // An OpenMeasureKey of 0 means no data set is open, and the dialog is not built.
    if (dm.OpenMeasureKey == 0) {
        platform::ui::MessageDlg(QStringLiteral("No data set is open. Open one (File, Open) and choose "
                                                "\"View internal data\" again."),
                                 platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        return;
    }
    // The dialog lives on the stack, so it is destroyed when the modal run returns.
    TFRM_ViewInternalData view(dm, filter, parent);
    platform::ui::execModal(view);
}

} // namespace qvnw
