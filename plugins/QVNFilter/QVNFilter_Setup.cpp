/*
 * Runs the filter set-up dialog as a view over FilterSetupModel. Before each model call,
 * readEntries copies the widgets into the model's entries, and showEntries copies them back after
 * it. The charts are redrawn from the model's chart data. showing_ is set while the view writes
 * its own widgets, so the signals those writes raise do not count as user edits. A single-shot
 * timer delays reacting to typing, and DoSetup runs the dialog modally on a model built over the
 * data module.
 */
#include "plugins/QVNFilter/QVNFilter_Setup.h"

#include "base/contracts/FilterContract.h"
#include "base/versioninfo/VersionInfo.h"
#include "platform/chart/ChartWidget.h"
#include "platform/os/Folders.h"
#include "platform/os/Library.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "plugins/QVNFilter/QVNFilter_DataModule.h"
#include "ui_QVNFilter_About.h"
#include "ui_QVNFilter_Setup.h"

#include <QKeyEvent>

namespace qvnfilter {

TFRM_QVNFilterSetup::TFRM_QVNFilterSetup(FilterSetupModel& model, QWidget* parent)
    : QDialog(parent), model_(model), ui(std::make_unique<Ui::TFRM_QVNFilterSetup>()) {
    ui->setupUi(this);
    // Each chart is parented to its host, so Qt deletes it with the dialog.
    timeChart_ = new platform::chart::ChartWidget(ui->TimeChartHost);
    ui->TimeChartLayout->addWidget(timeChart_);
    freqChart_ = new platform::chart::ChartWidget(ui->FreqChartHost);
    ui->FreqChartLayout->addWidget(freqChart_);
    ui->PageControl_FilterSetup->setCurrentIndex(0);
    ui->ComboBox_FilterWindow->setCurrentIndex(2);
    ui->ComboBox_FilterType->setCurrentIndex(0);
    ui->Label_EngineName->setText(model_.engineName());

    // Single-shot and restarted by each edit, so only a pause in typing longer than the model's
    // delay fires it.
    editTimer_.setSingleShot(true);
    editTimer_.setInterval(FilterSetupModel::kEditDelayMs);
    editTimer_.setCallback([this] { editTimerFired(); });
    // textChanged also fires for showEntries' own setText; entryEdited tells those apart through
    // showing_.
    for (QLineEdit* edit :
         {ui->Edit_PassbandHigh, ui->Edit_FilterOrder, ui->Edit_FilterFromDeg, ui->Edit_FilterToDeg})
        connect(edit, &QLineEdit::textChanged, this, [this] { entryEdited(); });
    // The spinners step the number in their edit.
    auto spin = [this](QSpinBox* box, QLineEdit* edit) {
        connect(box, &QSpinBox::valueChanged, this, [this, box, edit](int value) {
            // The "last" property holds the previous spinner value, so the step is the difference:
            // going from 5 to 6 turns "300" into "301". It is updated even while showing_, so the
            // next step starts from the current value.
            const int step = value - box->property("last").toInt();
            box->setProperty("last", value);
            if (showing_)
                return;
            edit->setFocus();
            edit->setText(QString::number(edit->text().toDouble() + step));
        });
    };
    spin(ui->UpDown_PassbandHigh, ui->Edit_PassbandHigh);
    spin(ui->UpDown_FilterOrder, ui->Edit_FilterOrder);
    spin(ui->UpDown_FilterFromDeg, ui->Edit_FilterFromDeg);
    spin(ui->UpDown_FilterToDeg, ui->Edit_FilterToDeg);
    // Connected after the spin connection, so Qt runs it second and readEntries already sees the
    // stepped order text.
    connect(ui->UpDown_FilterOrder, &QSpinBox::valueChanged, this, [this] {
        if (showing_)
            return;
        readEntries();
        model_.orderSpinnerClicked();
        showEntries();
    });

    auto zoom = [this](SetupZoom mode) {
        readEntries();
        model_.zoom(mode);
        showEntries();
        showCharts();
    };
    connect(ui->Button_Ignition, &QPushButton::clicked, this, [zoom] { zoom(SetupZoom::Ignition); });
    connect(ui->Button_TDC, &QPushButton::clicked, this, [zoom] { zoom(SetupZoom::Tdc); });
    connect(ui->Button_FilterRange, &QPushButton::clicked, this, [zoom] { zoom(SetupZoom::FilterRange); });
    connect(ui->Button_All, &QPushButton::clicked, this, [zoom] { zoom(SetupZoom::All); });
    // Focus moves to the button, so a later timer firing reports SetupFocus::UseDefaults.
    connect(ui->Button_UseDefaults, &QPushButton::clicked, this, [this] {
        ui->Button_UseDefaults->setFocus();
        model_.useDefaults();
        showEntries();
        editTimer_.start();
    });
    connect(ui->Button_OK, &QPushButton::clicked, this, [this] {
        // Stopped first, so a pending edit cannot fire after the entries are accepted.
        editTimer_.stop();
        readEntries();
        // The dialog closes only when the model wrote the settings; otherwise it stays open,
        // showing the model's entries.
        const bool written = model_.accept();
        showEntries();
        if (written)
            accept();
    });
    connect(ui->Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
    connect(ui->Button_About, &QPushButton::clicked, this, [this] {
        TFRM_QVNFilterAbout about(this);
        platform::ui::execModal(about);
    });
    connect(ui->PageControl_FilterSetup, &QTabWidget::currentChanged, this,
            [this](int i) { pageChanged(i); });
    connect(ui->Grid_DataSets, &QTableWidget::cellClicked, this, [this](int row, int) {
        // Ignores clicks outside the model's rows, such as a header click.
        if (row < 0 || row >= int(model_.dataSets().size()))
            return;
        model_.selectDataSet(model_.dataSets()[row].measureKey);
        // Range and value are set under showing_, so the spinner's valueChanged does not call
        // setCylinder.
        showing_ = true;
        // The max keeps the range valid when the last cylinder is below the first.
        ui->SpinEdit_Cylinder->setRange(model_.firstCylinder(),
                                        std::max(model_.firstCylinder(), model_.lastCylinder()));
        ui->SpinEdit_Cylinder->setValue(model_.cylinder());
        showing_ = false;
    });
    connect(ui->SpinEdit_Cylinder, &QSpinBox::valueChanged, this, [this](int value) {
        if (!showing_)
            model_.setCylinder(value);
    });

    fillGrid();
    showEntries();
    showCharts();
}

TFRM_QVNFilterSetup::~TFRM_QVNFilterSetup() = default;

void TFRM_QVNFilterSetup::fillGrid() {
    const auto& rows = model_.dataSets();
    QTableWidget* grid = ui->Grid_DataSets;
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"),
                                     QStringLiteral("Mean RPM"), QStringLiteral("Cylinders")});
    grid->setRowCount(int(rows.size()));
    // The grid is read-only; a click only selects a data set.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows[r].date.toString(QStringLiteral("dd-MM-yyyy"))));
        grid->setItem(r, 1, new QTableWidgetItem(rows[r].time.toString(QStringLiteral("HH:mm:ss"))));
        grid->setItem(r, 2, new QTableWidgetItem(QString::number(rows[r].meanRpm, 'f', 1)));
        grid->setItem(r, 3, new QTableWidgetItem(rows[r].cylinders));
    }
    showing_ = true;
    ui->SpinEdit_Cylinder->setRange(model_.firstCylinder(),
                                    std::max(model_.firstCylinder(), model_.lastCylinder()));
    ui->SpinEdit_Cylinder->setValue(model_.cylinder());
    showing_ = false;
}

void TFRM_QVNFilterSetup::showEntries() {
    showing_ = true;
    ui->CheckBox_EnableFiltering->setChecked(model_.entries.enabled);
    ui->Edit_PassbandHigh->setText(model_.entries.passband);
    ui->Edit_FilterOrder->setText(model_.entries.order);
    ui->Edit_FilterFromDeg->setText(model_.entries.fromDeg);
    ui->Edit_FilterToDeg->setText(model_.entries.toDeg);
    showing_ = false;
}

void TFRM_QVNFilterSetup::readEntries() {
    model_.entries.enabled = ui->CheckBox_EnableFiltering->isChecked();
    model_.entries.passband = ui->Edit_PassbandHigh->text();
    model_.entries.order = ui->Edit_FilterOrder->text();
    model_.entries.fromDeg = ui->Edit_FilterFromDeg->text();
    model_.entries.toDeg = ui->Edit_FilterToDeg->text();
}

void TFRM_QVNFilterSetup::showCharts() {
    const bool data = model_.hasData();
    const bool shown = model_.previewShown();
    ui->TimeChartHost->setVisible(shown);
    ui->FreqChartHost->setVisible(shown);
    ui->Label_NoData->setVisible(!data);
    ui->Label_NoDataTest->setVisible(!data);
    ui->PageControl_FilterSetup->setTabVisible(1, data);
    ui->Label_UseCylinder->setVisible(data);
    ui->SpinEdit_Cylinder->setVisible(data);
    timeChart_->setChart(model_.timeChart);
    freqChart_->setChart(model_.freqChart);
}

void TFRM_QVNFilterSetup::entryEdited() {
    // The model is told whether this is a user edit (the dialog is visible and not writing
    // itself); a true answer restarts the timer.
    if (model_.entryChanged(isVisible() && !showing_))
        editTimer_.start();
}

SetupFocus TFRM_QVNFilterSetup::focus() const {
    // A spinner and its edit map to the same field, so focus on either counts as that field.
    const QWidget* f = focusWidget();
    if (f == ui->Button_UseDefaults)
        return SetupFocus::UseDefaults;
    if (f == ui->Edit_PassbandHigh || f == ui->UpDown_PassbandHigh)
        return SetupFocus::Passband;
    if (f == ui->Edit_FilterOrder || f == ui->UpDown_FilterOrder)
        return SetupFocus::Order;
    if (f == ui->Edit_FilterFromDeg || f == ui->UpDown_FilterFromDeg)
        return SetupFocus::FromDeg;
    if (f == ui->Edit_FilterToDeg || f == ui->UpDown_FilterToDeg)
        return SetupFocus::ToDeg;
    return SetupFocus::Other;
}

void TFRM_QVNFilterSetup::editTimerFired() {
    readEntries();
    model_.editTimerFired(focus());
    showEntries();
    showCharts();
}

void TFRM_QVNFilterSetup::pageChanged(int index) {
    // The model decides, per page (index 1 is the preview page), whether the buttons work; the
    // charts redraw only when they do.
    const bool enabled = model_.pageChanged(index == 1);
    ui->Button_OK->setEnabled(enabled);
    ui->Button_Cancel->setEnabled(enabled);
    ui->Button_UseDefaults->setEnabled(enabled);
    if (enabled)
        showCharts();
}

void TFRM_QVNFilterSetup::keyPressEvent(QKeyEvent* event) {
    // F1 opens the help context; every other key goes to QDialog.
    if (!platform::ui::helpOnF1(*event, HelpContext))
        QDialog::keyPressEvent(event);
}

QString filterVersionText(const QString& libraryFile) {
    qvnw::TVersionInfo version;
    qvnw::GetVersionInfo(libraryFile, version);
    // A file without version information shows "undefined".
    if (version.FileVersion.isEmpty())
        return QStringLiteral("Version: undefined");
    return QStringLiteral("Version : ") + version.FileVersion;
}

TFRM_QVNFilterAbout::TFRM_QVNFilterAbout(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_QVNFilterAbout>()) {
    ui->setupUi(this);
    // Searches the program folder for the platform's file name of the filter library without
    // regard to case.
    const QString file = platform::os::findFileCaseInsensitive(
        platform::os::ProgramFolder(),
        platform::os::Library::platformFileName(QString::fromLatin1(ventrix::kFilterLibrary)));
    ui->Version->setText(filterVersionText(file));
    // The credit stands on the last of at least three lines.
    ui->Memo_Credits->setPlainText(
        QStringLiteral("\n\nFFT routines: kissfft, Copyright (c) Mark Borgerding"));
    connect(ui->Button_OK, &QPushButton::clicked, this, &QDialog::accept);
}

TFRM_QVNFilterAbout::~TFRM_QVNFilterAbout() = default;

void DoSetup(TDM_QVNFilter& dm) {
    // The dialog holds a reference to the model; being declared after it, the dialog is destroyed
    // first.
    FilterSetupModel model(dm);
    TFRM_QVNFilterSetup dialog(model);
    platform::ui::execModal(dialog);
}

} // namespace qvnfilter
