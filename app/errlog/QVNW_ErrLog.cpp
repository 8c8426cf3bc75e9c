/*
 * Shows ErrLog.DB in a modal dialog. A Qt table model reads ErrLogModel's rows cell by cell
 * through errLogCell and takes its headers from kErrLogColumns. The dialog wires Clear, Print,
 * Close and Help, and after each load or clear it resets the table and moves to the last row.
 * runErrLogViewer builds and runs the dialog on the stack and turns exceptions into messages, so a
 * failure stays inside it.
 */
#include "app/errlog/QVNW_ErrLog.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_QVNW_ErrLog.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <new>

namespace qvnw {

// Holds only a reference to the model and copies no rows, so it must not outlive the model; reset
// is the only way a changed row list reaches the view.
class ErrLogTableModel : public QAbstractTableModel {
public:
    explicit ErrLogTableModel(const ErrLogModel& model) : model_(model) {}

    // A flat table: only the invalid root parent has rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(model_.rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(std::size(kErrLogColumns));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        // The row stays in range only while rowCount matches the model's list, which is why every
        // change to the rows is followed by reset.
        return errLogCell(model_.rows()[std::size_t(index.row())], index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= int(std::size(kErrLogColumns)))
            return {};
        return QLatin1String(kErrLogColumns[section].caption);
    }
    // The begin/end pair is empty because the rows have already changed inside the model; the pair
    // makes the view read everything again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const ErrLogModel& model_;
};

// The header declares model_ before table_, so the table model gets a model that is already
// constructed.
TFRM_ErrLog::TFRM_ErrLog(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_ErrLog>()), model_(dm),
      table_(std::make_unique<ErrLogTableModel>(model_)) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ui->DBGrid_ErrLog->setModel(table_.get());
    for (int c = 0; c < int(std::size(kErrLogColumns)); ++c)
        ui->DBGrid_ErrLog->setColumnWidth(c, kErrLogColumns[c].width);
    connect(ui->Cmd_Clear, &QPushButton::clicked, this, [this] {
        // The result of clear is not used: refresh rereads the table and the count either way.
        model_.clear();
        refresh();
    });
    connect(ui->Cmd_Print, &QPushButton::clicked, this, [this] {
        // The grid stays disabled while the preview runs and is enabled again when printPreview
        // returns.
        ui->DBGrid_ErrLog->setEnabled(false);
        model_.printPreview();
        ui->DBGrid_ErrLog->setEnabled(true);
    });
    connect(ui->Cmd_Close, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpButtonContext);
    });
    refresh();
}

TFRM_ErrLog::~TFRM_ErrLog() = default;

void TFRM_ErrLog::refresh() {
    table_->reset();
    ui->LBL_Count->setText(model_.countText());
    // For example, 12 rows make 11 the last index; an empty log gives -1, and no row is made
    // current.
    const int last = table_->rowCount() - 1;
    if (last >= 0) {
        ui->DBGrid_ErrLog->setCurrentIndex(table_->index(last, 0));
        ui->DBGrid_ErrLog->scrollToBottom();
    }
}

void TFRM_ErrLog::keyPressEvent(QKeyEvent* event) {
    if (!platform::ui::helpOnF1(*event, HelpContext))
        QDialog::keyPressEvent(event);
}

void runErrLogViewer(TDM_QVNW& dm, QWidget* parent) {
    try {
        TFRM_ErrLog viewer(dm, parent);
        platform::ui::execModal(viewer);
    } catch (const std::bad_alloc& e) {
        corvel::logError(QStringLiteral("ViewMenu"), QStringLiteral("ViewErrLog"),
                         QString::fromUtf8(e.what()), corvel::errLogOnly);
        platform::ui::ShowMessage(
            QStringLiteral("The error log is too large to show with the memory free now. "
                           "Close other programs and open it again."));
    } catch (const std::exception& e) {
        platform::ui::MessageDlg(
            QStringLiteral("The error log could not be shown:\r%1\r\rVerify the vessel's "
                           "tables (Verify tables), then open the error log again.")
                .arg(QString::fromUtf8(e.what())),
            platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    }
}

} // namespace qvnw
