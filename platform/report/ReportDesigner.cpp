/*
 * Builds the designer dialog: a command bar across the top, a column picker on the left, the
 * scrolling canvas in the middle and the property panel on the right, all working on one
 * ReportDesignerModel. Buttons forward to the model or the session, and the model's changed
 * callback runs modelChanged, which refreshes title, canvas, panel and command states after each
 * edit. New elements go into the band targetBand picks, at a place the model offers, and any
 * refusal ends in a message. editReportTemplate runs the dialog modally and answers with the
 * session's saved state.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/report/ReportDesignerCanvas.h"
#include "platform/report/ReportDesignerPanel.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace platform::report {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default, a focused command button does not become the default that Enter
    // presses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

ReportDesigner::ReportDesigner(ReportDesignerContext context, QWidget* parent)
    : QDialog(parent), session_(model_, std::move(context)) {
    setObjectName(QStringLiteral("FRM_ReportDesigner"));
    // The canvas is created without a parent; setWidget below makes the scroll area its owner.
    canvas_ = new ReportDesignerCanvas(model_);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(canvas_);
    panel_ = new ReportDesignerPanel(model_, session_.context().columns, this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(buildCommands(), 0, 0, 1, 3);
    layout->addWidget(buildColumns(), 1, 0);
    layout->addWidget(scroll_, 1, 1);
    layout->addWidget(panel_, 1, 2);
    layout->setColumnStretch(1, 1);
    connectCommands();
    // The callback is set only once every widget exists, and modelChanged is called by hand once
    // to fill the title, states and band list for the starting model.
    model_.changed = [this] { modelChanged(); };
    modelChanged();
    resize(1100, 750);
}

QWidget* ReportDesigner::buildCommands() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    struct Command {
        // A reference to the member pointer, so the loop below stores each new button straight
        // into its BTN_ field.
        QPushButton*& slot;
        const char* name;
        const char* text;
    };
    const Command commands[] = {
        {BTN_Open, "BTN_Open", "Open"},
        {BTN_Save, "BTN_Save", "Save"},
        {BTN_SaveAs, "BTN_SaveAs", "Save as"},
        {BTN_Undo, "BTN_Undo", "Undo"},
        {BTN_Delete, "BTN_Delete", "Delete"},
        {BTN_Preview, "BTN_Preview", "Preview"},
        {BTN_AddLabel, "BTN_AddLabel", "Label"},
        {BTN_AddLine, "BTN_AddLine", "Line"},
        {BTN_AddVerticalLine, "BTN_AddVerticalLine", "Vertical line"},
        {BTN_AddRectangle, "BTN_AddRectangle", "Frame"},
        {BTN_AddPicture, "BTN_AddPicture", "Picture"},
        {BTN_AddPageNumber, "BTN_AddPageNumber", "Page number"},
    };
    for (const Command& c : commands) {
        c.slot = button(bar, c.name, QString::fromLatin1(c.text));
        row->addWidget(c.slot);
    }
    CB_AddBand = new QComboBox(bar);
    CB_AddBand->setObjectName(QStringLiteral("CB_AddBand"));
    row->addWidget(CB_AddBand);
    BTN_Close = button(bar, "BTN_Close", QStringLiteral("Close"));
    row->addStretch();
    row->addWidget(BTN_Close);
    return bar;
}

QWidget* ReportDesigner::buildColumns() {
    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    CB_ColumnTable = new QComboBox(side);
    CB_ColumnTable->setObjectName(QStringLiteral("CB_ColumnTable"));
    for (const char* table : {kMeasureReportDataTable, kMeanReportDataTable})
        CB_ColumnTable->addItem(QString::fromLatin1(table));
    LB_Columns = new QListWidget(side);
    LB_Columns->setObjectName(QStringLiteral("LB_Columns"));
    BTN_AddField = button(side, "BTN_AddField", QStringLiteral("Add field"));
    column->addWidget(CB_ColumnTable);
    column->addWidget(LB_Columns, 1);
    column->addWidget(BTN_AddField);
    side->setMaximumWidth(200);
    fillColumns();
    return side;
}

void ReportDesigner::connectCommands() {
    connect(BTN_Open, &QPushButton::clicked, this, [this] { session_.open(); });
    connect(BTN_Save, &QPushButton::clicked, this, [this] { session_.save(); });
    connect(BTN_SaveAs, &QPushButton::clicked, this, [this] { session_.saveAs(); });
    connect(BTN_Undo, &QPushButton::clicked, this, [this] { model_.undo(); });
    connect(BTN_Delete, &QPushButton::clicked, this, [this] { model_.deleteSelected(); });
    connect(BTN_Preview, &QPushButton::clicked, this, [this] { session_.preview(); });
    connect(BTN_Close, &QPushButton::clicked, this, [this] { reject(); });
    connect(BTN_AddLabel, &QPushButton::clicked, this, [this] { add(NewElement::Label); });
    connect(BTN_AddLine, &QPushButton::clicked, this, [this] { add(NewElement::HorizontalLine); });
    connect(BTN_AddVerticalLine, &QPushButton::clicked, this, [this] { add(NewElement::VerticalLine); });
    connect(BTN_AddRectangle, &QPushButton::clicked, this, [this] { add(NewElement::Rectangle); });
    connect(BTN_AddPageNumber, &QPushButton::clicked, this, [this] { add(NewElement::PageNumber); });
    connect(BTN_AddPicture, &QPushButton::clicked, this, [this] { addPicture(); });
    connect(BTN_AddField, &QPushButton::clicked, this, [this] { addField(); });
    connect(LB_Columns, &QListWidget::itemDoubleClicked, this, [this] { addField(); });
    connect(CB_ColumnTable, &QComboBox::activated, this, [this] { fillColumns(); });
    // Item 0 is the "Add band" prompt with data -1; only later items carry a BandKind.
    connect(CB_AddBand, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            model_.addBand(BandKind(CB_AddBand->itemData(index).toInt()));
    });
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { model_.undo(); });
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { session_.save(); });
}

void ReportDesigner::fillColumns() {
    LB_Columns->clear();
    // Clearing first keeps the list from piling up columns when the table is switched.
    if (const ReportDataTable* t = session_.context().columns.table(CB_ColumnTable->currentText()))
        LB_Columns->addItems(t->columns);
}

void ReportDesigner::modelChanged() {
    setWindowTitle(QStringLiteral("Report designer - ") + session_.name() +
                   (model_.modified() ? QStringLiteral(" *") : QString()));
    canvas_->refresh();
    panel_->refresh();
    BTN_Undo->setEnabled(model_.canUndo());
    BTN_Delete->setEnabled(model_.selectedBand() >= 0);
    // The band list is rebuilt on every change so it offers only kinds the template lacks; when
    // none remain only the prompt is left and the combo is disabled.
    CB_AddBand->clear();
    CB_AddBand->addItem(QStringLiteral("Add band"), -1);
    for (BandKind kind : kTemplateBands)
        if (model_.document().bandIndex(kind) < 0)
            CB_AddBand->addItem(bandCaption(kind), int(kind));
    CB_AddBand->setEnabled(CB_AddBand->count() > 1);
}

int ReportDesigner::targetBand() const {
    if (model_.selectedBand() >= 0)
        return model_.selectedBand();
    const int detail = model_.document().bandIndex(BandKind::Detail);
    // With no selection and no detail band the first band is used; -1 only when the template has
    // no bands, which the add methods report as no room.
    return detail >= 0 ? detail : (model_.document().bands.empty() ? -1 : 0);
}

void ReportDesigner::add(NewElement kind) {
    const int band = targetBand();
    // A band below 0 and a refusal from the model end in the same message.
    if (band < 0 || !model_.addElement(kind, band, model_.freePlace(band, 30)))
        ui::ShowMessage(
            QStringLiteral("There is no room for another element: add a band or make room first."));
}

void ReportDesigner::addField() {
    // The column is the list's current item, so the double-click and the button add the same
    // field.
    const QListWidgetItem* item = LB_Columns->currentItem();
    if (!item) {
        ui::ShowMessage(QStringLiteral("Choose the field's column in the list first."));
        return;
    }
    const int band = targetBand();
    const TemplateField field{CB_ColumnTable->currentText(), item->text(), -1};
    if (band < 0 || !model_.addField(field, band, model_.freePlace(band, 25)))
        ui::ShowMessage(
            QStringLiteral("There is no room for another element: add a band or make room first."));
}

void ReportDesigner::addPicture() {
    const QString path = ui::GetOpenFileName(QStringLiteral("Picture"), session_.context().folder,
                                             QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.bmp"));
    if (path.isEmpty())
        return;
    QString why;
    // The file is turned into PNG bytes first; an empty result means it failed and why holds the
    // reason.
    const QByteArray png = designerPictureFromFile(path, &why);
    if (png.isEmpty()) {
        ui::ShowMessage(why);
        return;
    }
    const int band = targetBand();
    // Cleared so that after addPicture an empty reason means no room rather than a leftover
    // message from the conversion.
    why.clear();
    if (band < 0 || !model_.addPicture(png, band, model_.freePlace(band, 30), &why))
        ui::ShowMessage(
            why.isEmpty()
                ? QStringLiteral("There is no room for another element: add a band or make room first.")
                : QStringLiteral("The picture \"%1\" is not added: %2.").arg(path, why));
}

void ReportDesigner::reject() {
    // Close, the close box and Esc all reach this, so closing goes ahead only when the session's
    // mayClose agrees.
    if (session_.mayClose())
        QDialog::reject();
}

bool editReportTemplate(QWidget* parent, const QString& path, ReportDesignerContext context) {
    ReportDesigner designer(std::move(context), parent);
    // A template the session cannot start counts as not saved, and the dialog never shows.
    if (!designer.session().start(path))
        return false;
    ui::execModal(designer);
    // The answer comes from the session, not from how the dialog was closed.
    return designer.session().saved();
}

} // namespace platform::report
