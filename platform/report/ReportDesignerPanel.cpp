/*
 * The property panel beside the designer canvas shows the template's title and detail table and
 * the selected band's and element's place, text, field, font, alignment and frame. The constructor
 * builds the form rows, then connects each edit to one model command, then fills the widgets.
 * Edits reach the model only through its commands, which refuse unchanged or invalid values.
 * refresh() writes the model back into every widget with their signals blocked, so showing a value
 * never triggers a command. enableFor() enables only the rows the selected element's kind can use.
 */
#include "platform/report/ReportDesignerPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace platform::report {

namespace {

// The box takes values from 0 to max with one decimal, and the arrows step by the model's grid of
// 0.5 mm.
QDoubleSpinBox* millimetres(QWidget* parent, const char* name, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSingleStep(ReportDesignerModel::kStep);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false); // one step to undo per value entered, not per key
    return box;
}

// Sets the object name so widgets can be found by that name.
template <typename W> W* named(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

constexpr int kRowsOffered = 24; // "Cylinder 1" ... in the row list

} // namespace

// The rows are built before they are connected, and refresh runs last. refresh blocks signals, so
// filling the widgets triggers no command.
ReportDesignerPanel::ReportDesignerPanel(ReportDesignerModel& model, const ReportData& columns,
                                         QWidget* parent)
    : QWidget(parent), model_(model), columns_(columns) {
    setObjectName(QStringLiteral("Panel"));
    auto* form = new QFormLayout(this);
    buildTemplateRows(*form);
    buildPlaceRows(*form);
    buildTextRows(*form);
    buildFontRows(*form);
    connectEdits();
    refresh();
}

void ReportDesignerPanel::buildTemplateRows(QFormLayout& form) {
    ED_Title = named<QLineEdit>(this, "ED_Title");
    // 100 characters matches setTitle's bound.
    ED_Title->setMaxLength(100);
    form.addRow(QStringLiteral("Title:"), ED_Title);
    CB_DetailTable = named<QComboBox>(this, "CB_DetailTable");
    // This entry carries an empty string as data, which setDetail takes as no detail table.
    CB_DetailTable->addItem(QStringLiteral("(printed once)"), QString());
    for (const char* table : {kMeasureReportDataTable, kMeanReportDataTable})
        CB_DetailTable->addItem(QString::fromLatin1(table), QString::fromLatin1(table));
    form.addRow(QStringLiteral("Detail rows:"), CB_DetailTable);
    CHK_UnitsRow = named<QCheckBox>(this, "CHK_UnitsRow");
    CHK_UnitsRow->setText(QStringLiteral("Units row in the detail"));
    form.addRow(QString(), CHK_UnitsRow);
    LBL_Selection = named<QLabel>(this, "LBL_Selection");
    form.addRow(LBL_Selection);
    // The spin box allows up to 300 mm; setBandHeight clamps further to the band's elements and
    // room.
    SB_BandHeight = millimetres(this, "SB_BandHeight", 300);
    form.addRow(QStringLiteral("Band height:"), SB_BandHeight);
}

void ReportDesignerPanel::buildPlaceRows(QFormLayout& form) {
    // These bounds only limit typing; setSelectedRect keeps the rect inside the band.
    SB_X = millimetres(this, "SB_X", 400);
    SB_Y = millimetres(this, "SB_Y", 400);
    SB_Width = millimetres(this, "SB_Width", 400);
    SB_Height = millimetres(this, "SB_Height", 400);
    form.addRow(QStringLiteral("Left:"), SB_X);
    form.addRow(QStringLiteral("Top:"), SB_Y);
    form.addRow(QStringLiteral("Width:"), SB_Width);
    form.addRow(QStringLiteral("Height:"), SB_Height);
}

void ReportDesignerPanel::buildTextRows(QFormLayout& form) {
    ED_Text = named<QLineEdit>(this, "ED_Text");
    ED_Text->setMaxLength(1000);
    form.addRow(QStringLiteral("Text:"), ED_Text);
    CB_Table = named<QComboBox>(this, "CB_Table");
    // These items carry no data; fieldChosen and fillFields use the visible text.
    for (const char* table : {kMeasureReportDataTable, kMeanReportDataTable})
        CB_Table->addItem(QString::fromLatin1(table));
    form.addRow(QStringLiteral("Table:"), CB_Table);
    CB_Field = named<QComboBox>(this, "CB_Field");
    form.addRow(QStringLiteral("Field:"), CB_Field);
    CB_Row = named<QComboBox>(this, "CB_Row");
    // The item data is the cylinder setField receives: −1 as the band reads, 0 the units row, 1 to
    // 24 the cylinders.
    CB_Row->addItem(QStringLiteral("As the band reads"), -1);
    CB_Row->addItem(QStringLiteral("Units row"), 0);
    for (int c = 1; c <= kRowsOffered; ++c)
        CB_Row->addItem(QStringLiteral("Cylinder %1").arg(c), c);
    form.addRow(QStringLiteral("Row:"), CB_Row);
    ED_Mask = named<QLineEdit>(this, "ED_Mask");
    ED_Mask->setMaxLength(40);
    ED_Mask->setPlaceholderText(QStringLiteral("0.00"));
    form.addRow(QStringLiteral("Mask:"), ED_Mask);
}

void ReportDesignerPanel::buildFontRows(QFormLayout& form) {
    CB_FontFamily = named<QComboBox>(this, "CB_FontFamily");
    // Editable, so any family can be typed; fontChosen reads the text.
    CB_FontFamily->setEditable(true);
    CB_FontFamily->addItems(
        {QStringLiteral("Arial"), QStringLiteral("Courier New"), QStringLiteral("Times New Roman")});
    form.addRow(QStringLiteral("Font:"), CB_FontFamily);
    SB_FontSize = named<QDoubleSpinBox>(this, "SB_FontSize");
    // The spin box range; setFont refuses sizes outside the template's own bounds.
    SB_FontSize->setRange(4, 72);
    SB_FontSize->setDecimals(1);
    SB_FontSize->setKeyboardTracking(false);
    form.addRow(QStringLiteral("Size:"), SB_FontSize);
    auto* style = new QHBoxLayout;
    CHK_Bold = named<QCheckBox>(this, "CHK_Bold");
    CHK_Bold->setText(QStringLiteral("Bold"));
    CHK_Italic = named<QCheckBox>(this, "CHK_Italic");
    CHK_Italic->setText(QStringLiteral("Italic"));
    CHK_Underline = named<QCheckBox>(this, "CHK_Underline");
    CHK_Underline->setText(QStringLiteral("Underline"));
    for (QCheckBox* box : {CHK_Bold, CHK_Italic, CHK_Underline})
        style->addWidget(box);
    form.addRow(QString(), style);
    CB_Align = named<QComboBox>(this, "CB_Align");
    // The data holds horizontal flags only; the Alignment handler adds the element's vertical
    // flags.
    CB_Align->addItem(QStringLiteral("Left"), int(Qt::AlignLeft));
    CB_Align->addItem(QStringLiteral("Centre"), int(Qt::AlignHCenter));
    CB_Align->addItem(QStringLiteral("Right"), int(Qt::AlignRight));
    form.addRow(QStringLiteral("Alignment:"), CB_Align);
    auto* frame = new QHBoxLayout;
    CHK_FrameLeft = named<QCheckBox>(this, "CHK_FrameLeft");
    CHK_FrameTop = named<QCheckBox>(this, "CHK_FrameTop");
    CHK_FrameRight = named<QCheckBox>(this, "CHK_FrameRight");
    CHK_FrameBottom = named<QCheckBox>(this, "CHK_FrameBottom");
    // The names are in the same order as the boxes in the loop below.
    const char* sides[] = {"Left", "Top", "Right", "Bottom"};
    int i = 0;
    for (QCheckBox* box : {CHK_FrameLeft, CHK_FrameTop, CHK_FrameRight, CHK_FrameBottom}) {
        box->setText(QString::fromLatin1(sides[i++]));
        frame->addWidget(box);
    }
    form.addRow(QStringLiteral("Frame:"), frame);
}

void ReportDesignerPanel::connectEdits() {
    connect(ED_Title, &QLineEdit::editingFinished, this, [this] { model_.setTitle(ED_Title->text()); });
    // Sends both widgets' current values each time, so changing either one sends the pair.
    const auto detailChosen = [this] {
        model_.setDetail(CB_DetailTable->currentData().toString(), CHK_UnitsRow->isChecked());
    };
    connect(CB_DetailTable, &QComboBox::activated, this, detailChosen);
    connect(CHK_UnitsRow, &QCheckBox::clicked, this, detailChosen);
    connect(SB_BandHeight, &QDoubleSpinBox::valueChanged, this,
            [this](double h) { model_.setBandHeight(model_.selectedBand(), h); });
    for (QDoubleSpinBox* box : {SB_X, SB_Y, SB_Width, SB_Height})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { placeChosen(); });
    connect(ED_Text, &QLineEdit::editingFinished, this, [this] { model_.setText(ED_Text->text()); });
    // The field list is refilled first, so fieldChosen sends the new table with whichever column
    // the refilled list shows.
    connect(CB_Table, &QComboBox::activated, this, [this] {
        fillFields(CB_Table->currentText());
        fieldChosen();
    });
    connect(CB_Field, &QComboBox::activated, this, [this] { fieldChosen(); });
    connect(CB_Row, &QComboBox::activated, this, [this] { fieldChosen(); });
    connect(ED_Mask, &QLineEdit::editingFinished, this, [this] { model_.setMask(ED_Mask->text()); });
    connect(CB_FontFamily, &QComboBox::activated, this, [this] { fontChosen(); });
    connect(CB_FontFamily->lineEdit(), &QLineEdit::editingFinished, this, [this] { fontChosen(); });
    connect(SB_FontSize, &QDoubleSpinBox::valueChanged, this, [this] { fontChosen(); });
    for (QCheckBox* box : {CHK_Bold, CHK_Italic, CHK_Underline})
        connect(box, &QCheckBox::clicked, this, [this] { fontChosen(); });
    // Replaces only the horizontal part. For example, an element with AlignLeft | AlignVCenter and
    // Right chosen becomes AlignRight | AlignVCenter.
    connect(CB_Align, &QComboBox::activated, this, [this] {
        const TemplateElement* e = model_.selectedElement();
        if (e)
            model_.setAlignment(Qt::Alignment(CB_Align->currentData().toInt()) |
                                (e->element.alignment & Qt::AlignVertical_Mask));
    });
    for (QCheckBox* box : {CHK_FrameLeft, CHK_FrameTop, CHK_FrameRight, CHK_FrameBottom})
        connect(box, &QCheckBox::clicked, this, [this] { frameChosen(); });
}

void ReportDesignerPanel::fillFields(const QString& table) {
    // Blocked so that clearing and refilling the list fires no field change. An unknown table
    // leaves the list empty.
    const QSignalBlocker block(CB_Field);
    CB_Field->clear();
    if (const ReportDataTable* t = columns_.table(table))
        CB_Field->addItems(t->columns);
}

// With no element selected or no column chosen, nothing is sent.
void ReportDesignerPanel::fieldChosen() {
    const TemplateElement* e = model_.selectedElement();
    if (!e || CB_Field->currentText().isEmpty())
        return;
    const bool measure = CB_Table->currentText() == QLatin1String(kMeasureReportDataTable);
    // The row is sent only for the measure table; other tables send −1, because setField refuses
    // cylinders for them.
    model_.setField(
        {CB_Table->currentText(), CB_Field->currentText(), measure ? CB_Row->currentData().toInt() : -1});
}

void ReportDesignerPanel::fontChosen() {
    const TemplateElement* e = model_.selectedElement();
    if (!e)
        return;
    // Starts from the element's own font, so attributes the panel does not show stay as they are.
    // A blank family keeps the existing one.
    QFont font = e->element.font;
    if (!CB_FontFamily->currentText().trimmed().isEmpty())
        font.setFamily(CB_FontFamily->currentText().trimmed());
    font.setPointSizeF(SB_FontSize->value());
    font.setBold(CHK_Bold->isChecked());
    font.setItalic(CHK_Italic->isChecked());
    font.setUnderline(CHK_Underline->isChecked());
    model_.setFont(font);
}

void ReportDesignerPanel::frameChosen() {
    const TemplateElement* e = model_.selectedElement();
    if (!e)
        return;
    // Starts from the element's frame, so its width and other settings stay; only the four sides
    // come from the boxes.
    Frame frame = e->element.frame;
    frame.left = CHK_FrameLeft->isChecked();
    frame.top = CHK_FrameTop->isChecked();
    frame.right = CHK_FrameRight->isChecked();
    frame.bottom = CHK_FrameBottom->isChecked();
    model_.setFrame(frame);
}

void ReportDesignerPanel::placeChosen() {
    model_.setSelectedRect(QRectF(SB_X->value(), SB_Y->value(), SB_Width->value(), SB_Height->value()));
}

void ReportDesignerPanel::enableFor(const TemplateElement* e) {
    // Memo stands for "no element" here, so none of the text, field or lettered flags are set.
    const ElementKind kind = e ? e->element.kind : ElementKind::Memo;
    const bool text = kind == ElementKind::Label || kind == ElementKind::PageNumber;
    const bool field = kind == ElementKind::DataField;
    const bool lettered = text || field;
    for (QWidget* w : std::initializer_list<QWidget*>{SB_X, SB_Y, SB_Width, SB_Height})
        w->setEnabled(e != nullptr);
    ED_Text->setEnabled(text);
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Table, CB_Field, ED_Mask})
        w->setEnabled(field);
    // Row makes sense only for the measure table, the one setField accepts cylinders for.
    CB_Row->setEnabled(field && CB_Table->currentText() == QLatin1String(kMeasureReportDataTable));
    for (QWidget* w : std::initializer_list<QWidget*>{CB_FontFamily, SB_FontSize, CHK_Bold, CHK_Italic,
                                                      CHK_Underline, CB_Align})
        w->setEnabled(lettered);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CHK_FrameLeft, CHK_FrameTop, CHK_FrameRight, CHK_FrameBottom})
        w->setEnabled(e != nullptr && kind != ElementKind::Shape);
    // Also enabled with an element selected, because selectedBand then is the element's band.
    SB_BandHeight->setEnabled(model_.selectedBand() >= 0);
}

void ReportDesignerPanel::showElement(const TemplateElement& te) {
    const Element& e = te.element;
    SB_X->setValue(e.rect.x());
    SB_Y->setValue(e.rect.y());
    SB_Width->setValue(e.rect.width());
    SB_Height->setValue(e.rect.height());
    // A data field's text is not editable here, so the box is cleared.
    ED_Text->setText(e.kind == ElementKind::DataField ? QString() : e.text);
    if (e.kind == ElementKind::DataField) {
        CB_Table->setCurrentText(te.source.table);
        fillFields(te.source.table);
        // MatchFixedString compares without case.
        CB_Field->setCurrentIndex(CB_Field->findText(te.source.column, Qt::MatchFixedString));
        if (CB_Field->currentIndex() < 0)
            CB_Field->setEditText(te.source.column);
        // A cylinder not offered (over 24) is not found and falls back to index 0, "As the band
        // reads".
        CB_Row->setCurrentIndex(std::max(0, CB_Row->findData(te.source.cylinder)));
    }
    ED_Mask->setText(e.mask);
    CB_FontFamily->setCurrentText(e.font.family());
    SB_FontSize->setValue(e.font.pointSizeF());
    CHK_Bold->setChecked(e.font.bold());
    CHK_Italic->setChecked(e.font.italic());
    CHK_Underline->setChecked(e.font.underline());
    // Only the horizontal flags are looked up. An alignment with none of them shows Left.
    CB_Align->setCurrentIndex(std::max(0, CB_Align->findData(int(e.alignment & Qt::AlignHorizontal_Mask))));
    CHK_FrameLeft->setChecked(e.frame.left);
    CHK_FrameTop->setChecked(e.frame.top);
    CHK_FrameRight->setChecked(e.frame.right);
    CHK_FrameBottom->setChecked(e.frame.bottom);
}

void ReportDesignerPanel::refresh() {
    // Every child's signals stay blocked until the vector goes out of scope at the end. Without
    // this, setValue and setChecked would fire the edit handlers and push model commands.
    std::vector<std::unique_ptr<QSignalBlocker>> blocked;
    for (QWidget* w : findChildren<QWidget*>())
        blocked.push_back(std::make_unique<QSignalBlocker>(w));
    const ReportTemplate& t = model_.document();
    ED_Title->setText(t.title);
    // An empty detail table finds the "(printed once)" entry. A value not in the list falls back
    // to index 0 as well.
    CB_DetailTable->setCurrentIndex(std::max(0, CB_DetailTable->findData(t.detailTable)));
    CHK_UnitsRow->setChecked(t.detailUnitsRow);
    const int band = model_.selectedBand();
    const TemplateElement* e = model_.selectedElement();
    QString what =
        band < 0 ? QStringLiteral("Nothing selected") : bandCaption(t.bands[std::size_t(band)].kind);
    if (e)
        what += e->element.kind == ElementKind::DataField ? QStringLiteral(": field")
                                                          : QStringLiteral(": element");
    LBL_Selection->setText(what);
    // The band height is written only when a band is selected. With nothing selected the element
    // rows keep their old values, and enableFor disables them.
    if (band >= 0)
        SB_BandHeight->setValue(t.bands[std::size_t(band)].height);
    if (e)
        showElement(*e);
    enableFor(e);
}

} // namespace platform::report
