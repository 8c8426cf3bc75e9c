#pragma once
// Binders: a widget shows a field of a cursor's current row and writes the user's changes into it, so a
// data-aware form is a few lines. Each binder shows the row again after every move and post of the
// cursor and when a new row starts, and puts the cursor into Edit (Append on an empty table) when the user
// changes the widget. A value the program sets in the widget (a checked box, a chosen item, a text) is
// written as the user's would be: what a form shows is what it stores. Failures (a text the field refuses, an
// edit that cannot start) are reported through errorOccurred and the widget shows the field again.
//
// The cursor must outlive its binders; a widget may go first (the binder then does nothing).

#include "platform/db/Table.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTextEdit;
class QWidget;

namespace platform::db {

class EventLink;

class DataBinder : public QObject {
    Q_OBJECT
public:
    ~DataBinder() override;

    Table& table() const { return table_; }
    const QString& fieldName() const { return fieldName_; }
    // The bound field; nullptr when the cursor has no such field.
    Field* field() const { return table_.FindField(fieldName_); }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // Shows the field of the cursor's current row.
    void refresh();
    // Writes what the widget holds and the field does not have yet (text still being typed); false when
    // the field refuses it.
    virtual bool commit() { return true; }

    const QString& lastError() const { return lastError_; }

signals:
    void errorOccurred(const QString& message);

protected:
    DataBinder(Table& table, QString fieldName, QObject* widget);

    // Shows a field's value; nullptr: the table is closed or has no such field.
    virtual void show(const Field* field) = 0;
    virtual void applyReadOnly(bool readOnly) = 0;
    // True while show() runs, so widget signals it causes are not taken for the user's changes.
    bool showing() const { return showing_; }
    // Runs a change of the widget that is no value of the field's (filling a list) as show() runs.
    void withoutWriting(const std::function<void()>& change);
    bool hasWidget() const { return !widget_.isNull(); }
    // Puts the cursor into Edit unless it is editing already.
    bool beginEdit();
    // beginEdit, then assign to the field. On failure: reported, the widget shows the field again.
    bool write(const std::function<void(Field&)>& assign);
    // write through the field's text setter, then show the field as it now reads.
    bool writeText(const QString& text);
    bool report(const QString& message);

private:
    Table& table_;
    QString fieldName_;
    QPointer<QObject> widget_; // the widget, or the button group
    bool readOnly_ = false;
    bool showing_ = false;
    bool startingEdit_ = false; // the widget holds the user's change that starts the edit
    std::unique_ptr<EventLink> scrollLink_;
    std::unique_ptr<EventLink> postLink_;
    std::unique_ptr<EventLink> newRecordLink_;
    QString lastError_;
};

// A line edit shows DisplayText and writes through the field's text setter when editing finishes.
class LineEditBinder : public DataBinder {
    Q_OBJECT
public:
    LineEditBinder(Table& table, const QString& fieldName, QLineEdit* edit);
    bool commit() override;

protected:
    void show(const Field* field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QPointer<QLineEdit> edit_;
    QString shown_;
};

// A check box on a logical field; on another field it writes and recognises the two texts given.
class CheckBoxBinder : public DataBinder {
    Q_OBJECT
public:
    CheckBoxBinder(Table& table, const QString& fieldName, QCheckBox* box);
    void setValues(const QString& checked, const QString& unchecked);

protected:
    void show(const Field* field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QPointer<QCheckBox> box_;
    QString checked_ = QStringLiteral("True");
    QString unchecked_ = QStringLiteral("False");
};

// A combo box whose items are either a list of texts (the field holds the chosen text) or the rows of a
// lookup table (the item shows the list field, the field takes the key field's value).
class ComboBoxBinder : public DataBinder {
    Q_OBJECT
public:
    ComboBoxBinder(Table& table, const QString& fieldName, QComboBox* combo);
    void setItems(const QStringList& items);
    // Reads the rows of source (in its order, under its filter) through a cursor of its own. Raises
    // EDatabaseError when source lacks the fields.
    void setLookup(const Table& source, const QString& keyField, const QString& listField);
    bool commit() override;

protected:
    void show(const Field* field) override;
    void applyReadOnly(bool readOnly) override;

private:
    void chosen(int index);
    QPointer<QComboBox> combo_;
    bool lookup_ = false;
    QString shown_;
};

// A group of radio buttons: each button stands for a value of the field (compared as text, letter case
// ignored). No button is checked when the field holds none of the values.
class RadioGroupBinder : public DataBinder {
    Q_OBJECT
public:
    RadioGroupBinder(Table& table, const QString& fieldName, QButtonGroup* group,
                     const QList<std::pair<QAbstractButton*, QString>>& values = {});
    void setButtonValue(QAbstractButton* button, const QString& value);

protected:
    void show(const Field* field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QPointer<QButtonGroup> group_;
    QList<std::pair<QPointer<QAbstractButton>, QString>> values_;
};

// A plain or rich text edit on a memo field; the text is written as the user types.
class MemoBinder : public DataBinder {
    Q_OBJECT
public:
    MemoBinder(Table& table, const QString& fieldName, QPlainTextEdit* edit);
    MemoBinder(Table& table, const QString& fieldName, QTextEdit* edit);

protected:
    void show(const Field* field) override;
    void applyReadOnly(bool readOnly) override;

private:
    void changed();
    QPointer<QPlainTextEdit> plain_;
    QPointer<QTextEdit> rich_;
};

// A spin box on a number field: shows the value (0 for a blank field) and writes each step of the user.
class SpinBoxBinder : public DataBinder {
    Q_OBJECT
public:
    SpinBoxBinder(Table& table, const QString& fieldName, QSpinBox* spin);

protected:
    void show(const Field* field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QPointer<QSpinBox> spin_;
};

// The binders of one form on one cursor, posted or cancelled together.
class DataBinderGroup : public QObject {
    Q_OBJECT
public:
    explicit DataBinderGroup(Table& table, QObject* parent = nullptr);
    ~DataBinderGroup() override;

    LineEditBinder& bind(QLineEdit* edit, const QString& fieldName);
    CheckBoxBinder& bind(QCheckBox* box, const QString& fieldName);
    ComboBoxBinder& bind(QComboBox* combo, const QString& fieldName);
    RadioGroupBinder& bind(QButtonGroup* group, const QString& fieldName,
                           const QList<std::pair<QAbstractButton*, QString>>& values = {});
    MemoBinder& bind(QPlainTextEdit* edit, const QString& fieldName);
    MemoBinder& bind(QTextEdit* edit, const QString& fieldName);
    SpinBoxBinder& bind(QSpinBox* spin, const QString& fieldName);

    // Writes every binder's pending text, then posts. On failure the edit stays open for correction,
    // errorOccurred tells why and false is returned.
    bool post();
    // Cancels the edit; every widget shows the row again.
    void cancel();
    void refresh();
    void setReadOnly(bool readOnly);
    bool isEditing() const;

    const QString& lastError() const { return lastError_; }

signals:
    void errorOccurred(const QString& message);

private:
    template <typename B, typename W, typename... More>
    B& add(W* widget, const QString& fieldName, More&&... more);
    bool report(const QString& message);

    Table& table_;
    std::vector<std::unique_ptr<DataBinder>> binders_;
    QString lastError_;
};

} // namespace platform::db
