// The binders of the single widget kinds.
#include "platform/dbwidgets/DataBinder.h"

#include "platform/dbwidgets/DataBinderLink.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace platform::db {

// ---- line edit ----

LineEditBinder::LineEditBinder(Table& table, const QString& fieldName, QLineEdit* edit)
    : DataBinder(table, fieldName, edit), edit_(edit) {
    // textEdited fires only for typing, so the cursor enters Edit on the first keystroke while the
    // text itself waits for editingFinished.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (!showing())
            beginEdit();
    });
    // A text the program sets (setText leaves the edit unmodified) is written at once; what the user types
    // waits for the end of the editing.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing sets the modified flag and is skipped here; a text equal to what is shown writes
        // nothing.
        if (!showing() && !edit_->isModified() && text != shown_)
            writeText(text);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this] { commit(); });
    refresh();
}

void LineEditBinder::show(const Field* field) {
    shown_ = field ? field->DisplayText() : QString();
    edit_->setText(shown_);
}

bool LineEditBinder::commit() {
    // Nothing to write when the widget is gone or its text still equals what was shown, e.g. a
    // value typed away and back to the same text.
    return !edit_ || edit_->text() == shown_ || writeText(edit_->text());
}

void LineEditBinder::applyReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}

// ---- check box ----

CheckBoxBinder::CheckBoxBinder(Table& table, const QString& fieldName, QCheckBox* box)
    : DataBinder(table, fieldName, box), box_(box) {
    // Toggled, not clicked: a box the program checks writes as a click does.
    connect(box, &QCheckBox::toggled, this, [this](bool checked) {
        if (showing())
            return;
        // A non-logical field receives the checked_ or unchecked_ text, "True" or "False" unless
        // setValues changed them.
        write([this, checked](Field& f) {
            if (f.kind() == FieldKind::Logical)
                f.setAsBoolean(checked);
            else
                f.setText(checked ? checked_ : unchecked_);
        });
    });
    refresh();
}

void CheckBoxBinder::setValues(const QString& checked, const QString& unchecked) {
    checked_ = checked;
    unchecked_ = unchecked;
    refresh();
}

void CheckBoxBinder::show(const Field* field) {
    if (!field || field->IsNull()) {
        // A null or missing field shows a tristate box partially checked and any other box
        // unchecked.
        box_->setCheckState(box_->isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    // On a non-logical field only a text equal to checked_, ignoring case, shows the box checked;
    // any other text shows it unchecked.
    const bool on = field->kind() == FieldKind::Logical
                        ? field->AsBoolean()
                        : field->Text().compare(checked_, Qt::CaseInsensitive) == 0;
    box_->setChecked(on);
}

void CheckBoxBinder::applyReadOnly(bool readOnly) {
    box_->setEnabled(!readOnly);
}

// ---- combo box ----

ComboBoxBinder::ComboBoxBinder(Table& table, const QString& fieldName, QComboBox* combo)
    : DataBinder(table, fieldName, combo), combo_(combo) {
    // A user's choice can arrive through both signals; chosen skips the second because the field
    // then holds the value already.
    connect(combo, &QComboBox::activated, this, &ComboBoxBinder::chosen);
    // An item the program makes current is chosen as the user's would be.
    connect(combo, &QComboBox::currentIndexChanged, this, &ComboBoxBinder::chosen);
    // The text typed into an editable combo box is written when its editing finishes.
    if (QLineEdit* line = combo->lineEdit())
        connect(line, &QLineEdit::editingFinished, this, [this] { commit(); });
    refresh();
}

void ComboBoxBinder::setItems(const QStringList& items) {
    lookup_ = false;
    // Clearing and filling move the current index, which would reach chosen and be written without
    // this guard.
    withoutWriting([&] {
        combo_->clear();
        combo_->addItems(items);
    });
    refresh();
}

void ComboBoxBinder::setLookup(const Table& source, const QString& keyField, const QString& listField) {
    // A cursor of its own leaves the source's position alone; FieldByName raises before lookup_ or
    // the items change.
    std::unique_ptr<Table> rows = openCompanionCursor(source, true);
    const Field& key = rows->FieldByName(keyField);
    const Field& list = rows->FieldByName(listField);
    lookup_ = true;
    withoutWriting([&] {
        combo_->clear();
        // Each row becomes one item: the list field's display text as its text, the key field's
        // value as its data.
        for (rows->First(); !rows->Eof(); rows->Next())
            combo_->addItem(list.DisplayText(), key.Value());
    });
    refresh();
}

void ComboBoxBinder::show(const Field* field) {
    if (!field) {
        combo_->setCurrentIndex(-1);
        shown_.clear();
        return;
    }
    int index = -1;
    if (lookup_) {
        const QVariant value = field->Value();
        // Keys are compared as text, so an integer 5 matches the item data "5"; an invalid value
        // matches no item, and the first match ends the loop.
        for (int i = 0; value.isValid() && i < combo_->count() && index < 0; ++i)
            if (combo_->itemData(i).toString() == value.toString())
                index = i;
        shown_ = index < 0 ? QString() : combo_->itemText(index);
    } else {
        shown_ = field->Text();
        // MatchFixedString compares the whole text, ignoring letter case.
        index = combo_->findText(shown_, Qt::MatchFixedString);
    }
    combo_->setCurrentIndex(index);
    // An editable combo box shows a value that is none of its items as its edit text.
    if (index < 0 && combo_->isEditable())
        combo_->setEditText(shown_);
}

void ComboBoxBinder::chosen(int index) {
    // Index -1 comes from clearing or from showing a value with no item, and is never written.
    if (showing() || index < 0)
        return;
    const QVariant key = combo_->itemData(index);
    const QString text = combo_->itemText(index);
    // An item whose value the field holds already (the program chose it a moment before the user's
    // choice arrived) changes nothing.
    if (const Field* f = field(); f && !f->IsNull() && (lookup_ ? f->Value() == key : f->Text() == text))
        return;
    // On success the field is shown again so the combo box reflects what the field stored.
    if (write([&](Field& f) { lookup_ ? f.setValue(key) : f.setText(text); }))
        refresh();
}

bool ComboBoxBinder::commit() {
    // Only an editable text-list combo box has pending text; a lookup has no key for typed text,
    // so it writes nothing here.
    return !combo_ || lookup_ || !combo_->isEditable() || combo_->currentText() == shown_ ||
           writeText(combo_->currentText());
}

void ComboBoxBinder::applyReadOnly(bool readOnly) {
    combo_->setEnabled(!readOnly);
}

// ---- radio group ----

RadioGroupBinder::RadioGroupBinder(Table& table, const QString& fieldName, QButtonGroup* group,
                                   const QList<std::pair<QAbstractButton*, QString>>& values)
    : DataBinder(table, fieldName, group), group_(group) {
    // Buttons are held through QPointer, so a deleted button becomes null and is skipped by
    // show().
    for (const auto& [button, value] : values)
        values_.append({button, value});
    // Toggled, not clicked: a button the program checks writes as a click does.
    connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool checked) {
        // Switching buttons toggles two of them; only the newly checked one writes its value.
        if (showing() || !checked)
            return;
        for (const auto& [b, value] : std::as_const(values_))
            if (b == button) {
                writeText(value);
                return;
            }
        report(QStringLiteral(
                   "The button \"%1\" has no value for field \"%2\". Give every button of the group a "
                   "value.")
                   .arg(button->text(), this->fieldName()));
        // The button the user checked has no value, so the group shows the field again.
        refresh();
    });
    refresh();
}

void RadioGroupBinder::setButtonValue(QAbstractButton* button, const QString& value) {
    // A button that has a value already gets the new one; any other button is added, and the group
    // shows the field again.
    for (auto& entry : values_)
        if (entry.first == button) {
            entry.second = value;
            refresh();
            return;
        }
    values_.append({button, value});
    refresh();
}

void RadioGroupBinder::show(const Field* field) {
    if (!group_)
        return;
    const QString text = field ? field->Text() : QString();
    QAbstractButton* match = nullptr;
    // A null or missing field matches no button; when two buttons share a value, the later one is
    // checked.
    for (const auto& [button, value] : std::as_const(values_))
        if (button && field && !field->IsNull() && value.compare(text, Qt::CaseInsensitive) == 0)
            match = button;
    if (match) {
        match->setChecked(true);
        return;
    }
    // An exclusive group never lets the last checked button go: open it for a moment.
    const bool exclusive = group_->exclusive();
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(exclusive);
}

void RadioGroupBinder::applyReadOnly(bool readOnly) {
    for (QAbstractButton* b : group_->buttons())
        b->setEnabled(!readOnly);
}

// ---- memo ----

MemoBinder::MemoBinder(Table& table, const QString& fieldName, QPlainTextEdit* edit)
    : DataBinder(table, fieldName, edit), plain_(edit) {
    // Every change the edit does not get from show() is written at once, whether typed or set by
    // the program.
    connect(edit, &QPlainTextEdit::textChanged, this, &MemoBinder::changed);
    refresh();
}

MemoBinder::MemoBinder(Table& table, const QString& fieldName, QTextEdit* edit)
    : DataBinder(table, fieldName, edit), rich_(edit) {
    connect(edit, &QTextEdit::textChanged, this, &MemoBinder::changed);
    refresh();
}

void MemoBinder::show(const Field* field) {
    const QString text = field ? field->Text() : QString();
    if (plain_)
        plain_->setPlainText(text);
    else if (rich_)
        rich_->setPlainText(text);
}

void MemoBinder::changed() {
    if (showing())
        return;
    const QString text = plain_ ? plain_->toPlainText() : rich_->toPlainText();
    write([&text](Field& f) { f.setText(text); });
}

void MemoBinder::applyReadOnly(bool readOnly) {
    if (plain_)
        plain_->setReadOnly(readOnly);
    else if (rich_)
        rich_->setReadOnly(readOnly);
}

// ---- spin box ----

SpinBoxBinder::SpinBoxBinder(Table& table, const QString& fieldName, QSpinBox* spin)
    : DataBinder(table, fieldName, spin), spin_(spin) {
    // Each value change outside show() is written, so every arrow step of the user reaches the
    // field.
    connect(spin, &QSpinBox::valueChanged, this, [this](int value) {
        if (!showing())
            write([value](Field& f) { f.setAsInteger(value); });
    });
    refresh();
}

void SpinBoxBinder::show(const Field* field) {
    // A null or missing field shows 0, the same as a stored zero.
    spin_->setValue(field && !field->IsNull() ? field->AsInteger() : 0);
}

void SpinBoxBinder::applyReadOnly(bool readOnly) {
    spin_->setReadOnly(readOnly);
}

} // namespace platform::db
