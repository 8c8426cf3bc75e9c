/*
 * Shows the Report Wizard over a ReportWizardModel that the caller owns and that outlives the
 * dialog. Controls are found by object name through the kChecks and kChoices tables. Every user
 * change goes to the model first, and then refresh rewrites every control, tab and button from the
 * model. Finish closes the dialog only when the model's finish accepts it; Cancel rejects without
 * calling the model.
 */
#include "app/reports/QVNW_ReportWizard.h"

#include "platform/ui/Dialogs.h"
#include "ui_QVNW_ReportWizard.h"

#include <QCheckBox>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTabBar>

namespace qvnw {

namespace {

// Links a check box's object name to the model flag it shows.
struct CheckControl {
    const char* name;
    WizardCheck check;
};

// Both connectChecks and refresh walk this table, so a box added here is both wired up and
// redrawn; each name has to match an object in the form.
constexpr CheckControl kChecks[] = {
    {"DBCB_SystemReport", WizardCheck::SystemReport},
    {"DBCB_IncludeTable", WizardCheck::IncludeTable},
    {"DBCB_IncludeBalance", WizardCheck::IncludeBalance},
    {"DBCB_IncludeAnalysis", WizardCheck::IncludeAnalysis},
    {"DBCB_IncludeComments", WizardCheck::IncludeComments},
    {"DBCB_IncludeCurves", WizardCheck::IncludeCurves},
    {"DBCB_IncludeTableDynamic", WizardCheck::IncludeTableDynamic},
    {"DBCB_BalancePmiRel", WizardCheck::BalancePmiRel},
    {"DBCB_BalancePmaxRel", WizardCheck::BalancePmaxRel},
    {"DBCB_BalancePcompRel", WizardCheck::BalancePcompRel},
    {"DBCB_BalancePexpRel", WizardCheck::BalancePexpRel},
    {"DBCB_BalanceIgnRel", WizardCheck::BalanceIgnRel},
    {"DBCB_BalancePmiAbs", WizardCheck::BalancePmiAbs},
    {"DBCB_BalancePmaxAbs", WizardCheck::BalancePmaxAbs},
    {"DBCB_BalancePrise", WizardCheck::BalancePrise},
    {"DBCB_BalancePmaxAngle", WizardCheck::BalancePmaxAngle},
    {"DBCB_CurvesPV", WizardCheck::CurvesPV},
    {"DBCB_CurvesPA", WizardCheck::CurvesPA},
    {"DBCB_CurvesLS", WizardCheck::CurvesLS},
};

// Links a radio button's object name to its group and the value it stands for.
struct ChoiceControl {
    const char* name;
    WizardChoice group;
    int value;
};

// For example, clicking RB_CurvesPAStyle2 calls choose(CurvesPAStyle, 2), and refresh checks that
// button again while the choice stays 2.
constexpr ChoiceControl kChoices[] = {
    {"RB_BalanceColumns1", WizardChoice::BalanceColumns, 1},
    {"RB_BalanceColumns2", WizardChoice::BalanceColumns, 2},
    {"RB_BalanceColumns3", WizardChoice::BalanceColumns, 3},
    {"RB_CurvesColumns1", WizardChoice::CurvesColumns, 1},
    {"RB_CurvesColumns2", WizardChoice::CurvesColumns, 2},
    {"RB_CurvesColumns3", WizardChoice::CurvesColumns, 3},
    {"RB_CurvesDiagramStyle0", WizardChoice::CurvesDiagramStyle, 0},
    {"RB_CurvesDiagramStyle1", WizardChoice::CurvesDiagramStyle, 1},
    {"RB_CurvesPAStyle0", WizardChoice::CurvesPAStyle, 0},
    {"RB_CurvesPAStyle1", WizardChoice::CurvesPAStyle, 1},
    {"RB_CurvesPAStyle2", WizardChoice::CurvesPAStyle, 2},
    {"RB_CurvesPAStyle3", WizardChoice::CurvesPAStyle, 3},
};

// A page with two rows of diagrams in the chosen number of columns.
QPixmap layoutPicture(int columns) {
    constexpr int kWidth = 90;
    constexpr int kHeight = 120;
    constexpr int kMargin = 8;
    QPixmap picture(kWidth, kHeight);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, kWidth - 1, kHeight - 1);
    // Callers pass only 1 to 3. With 2 columns, cell = (90 - 16) / 2 = 37, so each box is 33 wide
    // and 44.1 high, at x 10 and 47 and y 10 and 58.1.
    const double cell = double(kWidth - 2 * kMargin) / columns;
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < columns; ++c)
            painter.drawRect(
                QRectF(kMargin + c * cell + 2, kMargin + row * cell * 1.3 + 2, cell - 4, cell * 1.3 - 4));
    return picture;
}

} // namespace

TFRM_ReportWizard::TFRM_ReportWizard(ReportWizardModel& model, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_ReportWizard>()), model_(model) {
    ui->setupUi(this);
    // A wizard moves only through its buttons, so no tab can be passed by a click on its title.
    ui->PageControl->tabBar()->hide();
    // The edit cannot hold more characters than the model's name limit.
    ui->DBEdit_Name->setMaxLength(ReportWizardModel::kNameMax);
    connectButtons();
    connectChecks();
    connectChoices();
    connectTexts();
    // The connections are made before this first refresh, so the signals it fires reach the model.
    refresh();
}

TFRM_ReportWizard::~TFRM_ReportWizard() = default;

void TFRM_ReportWizard::connectButtons() {
    // Builds a slot from a model member pointer, so Next and Back share the same move-then-refresh
    // path.
    const auto step = [this](void (ReportWizardModel::*move)()) {
        return [this, move] {
            (model_.*move)();
            refresh();
        };
    };
    connect(ui->BTN_Next, &QPushButton::clicked, this, step(&ReportWizardModel::next));
    connect(ui->BTN_Back, &QPushButton::clicked, this, step(&ReportWizardModel::back));
    // When finish returns false the dialog stays open on the current tab.
    connect(ui->BTN_Finish, &QPushButton::clicked, this, [this] {
        if (model_.finish())
            accept();
    });
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] { ReportWizardModel::help(); });
}

void TFRM_ReportWizard::connectChecks() {
    for (const CheckControl& c : kChecks) {
        auto* box = findChild<QCheckBox*>(QLatin1String(c.name));
        // clicked fires only on user action, not on refresh's setChecked, so redrawing never
        // writes back to the model.
        connect(box, &QCheckBox::clicked, this, [this, check = c.check](bool on) {
            model_.setChecked(check, on);
            refresh();
        });
    }
}

void TFRM_ReportWizard::connectChoices() {
    for (const ChoiceControl& c : kChoices) {
        auto* button = findChild<QRadioButton*>(QLatin1String(c.name));
        connect(button, &QRadioButton::clicked, this, [this, group = c.group, value = c.value] {
            model_.choose(group, value);
            refresh();
        });
    }
}

void TFRM_ReportWizard::connectTexts() {
    connect(ui->DBEdit_Name, &QLineEdit::textChanged, this, [this](const QString& name) {
        model_.setName(name);
        refresh();
    });
    // This slot only stores the text. Unlike the name, a description change triggers no refresh.
    connect(ui->DBMemo_Description, &QPlainTextEdit::textChanged, this,
            [this] { model_.setDescription(ui->DBMemo_Description->toPlainText()); });
}

void TFRM_ReportWizard::refresh() {
    const int index = static_cast<int>(model_.currentTab());
    for (int i = 0; i < kWizardTabCount; ++i)
        ui->PageControl->setTabEnabled(i, model_.tabEnabled(static_cast<WizardTab>(i)));
    ui->PageControl->setCurrentIndex(index);
    // Because the tab bar is hidden, this label carries the page title.
    ui->LBL_TabTitle->setText(ui->PageControl->tabText(index));
    ui->BTN_Back->setEnabled(model_.backEnabled());
    ui->BTN_Next->setVisible(model_.nextVisible());
    ui->BTN_Next->setEnabled(model_.nextEnabled());
    ui->BTN_Finish->setVisible(model_.finishVisible());
    // The default button follows visibility, so Enter presses whichever of Finish or Next is
    // shown.
    ui->BTN_Finish->setDefault(model_.finishVisible());
    ui->BTN_Next->setDefault(model_.nextVisible());

    // setText emits textChanged, which calls setName and refresh again. Setting the text only when
    // it differs stops that loop after one round.
    if (ui->DBEdit_Name->text() != model_.name())
        ui->DBEdit_Name->setText(model_.name());
    ui->DBEdit_Name->setReadOnly(!model_.textEditable());
    if (ui->DBMemo_Description->toPlainText() != model_.description()) {
        // Blocked so that setPlainText is not sent back to the model as a new description.
        const QSignalBlocker block(ui->DBMemo_Description);
        ui->DBMemo_Description->setPlainText(model_.description());
    }
    ui->DBMemo_Description->setReadOnly(!model_.textEditable());
    for (const CheckControl& c : kChecks) {
        auto* box = findChild<QCheckBox*>(QLatin1String(c.name));
        box->setChecked(model_.checked(c.check));
        box->setEnabled(model_.checkEnabled(c.check));
    }
    refreshChoices();
    ui->LBL_Estimate->setText(model_.estimateText());
    // The model decides when the name edit should take focus; refresh asks it on every pass.
    if (model_.nameWantsFocus())
        ui->DBEdit_Name->setFocus();
}

void TFRM_ReportWizard::refreshChoices() {
    for (const ChoiceControl& c : kChoices) {
        auto* button = findChild<QRadioButton*>(QLatin1String(c.name));
        // A stored value that no button has shows none chosen.
        button->setAutoExclusive(false);
        button->setChecked(model_.choice(c.group) == c.value);
        button->setAutoExclusive(true);
        button->setEnabled(model_.choiceEnabled(c.group));
    }
    // Only the chosen layout's picture and line.
    const auto showLayout = [](QLabel* picture, QLabel* line, int columns) {
        // The range check keeps a 0 (no choice yet) or any other value out of layoutPicture's
        // division; those values clear the picture.
        if (columns >= 1 && columns <= 3)
            picture->setPixmap(layoutPicture(columns));
        else
            picture->clear();
        line->setText(columnsExplanation(columns));
    };
    showLayout(ui->IMG_BalanceLayout, ui->LBL_BalanceExplanation,
               model_.choice(WizardChoice::BalanceColumns));
    showLayout(ui->IMG_CurvesLayout, ui->LBL_CurvesExplanation, model_.choice(WizardChoice::CurvesColumns));
}

void runReportWizard(ReportWizardModel& model, QWidget* parent) {
    // The model is held by reference, so its results remain after the dialog is destroyed here.
    TFRM_ReportWizard wizard(model, parent);
    platform::ui::execModal(wizard);
}

} // namespace qvnw
