/*
 * Binds one cursor field to one widget and groups a form's binders on one cursor. Each binder
 * hooks the cursor's after-scroll, after-post and new-record events through EventLink and answers
 * them with refresh, which calls the subclass's show() with showing_ set so that widget signals
 * raised by the display are not written back. Changes from the widget go through write: read-only
 * and missing-field checks, then beginEdit, then the assignment; a failure is reported through
 * errorOccurred and the widget shows the stored value again. The group creates the binders,
 * forwards their errors to its own signal, and posts by committing every binder before the cursor.
 */
#include "platform/dbwidgets/DataBinder.h"

#include "platform/dbwidgets/DataBinderLink.h"

namespace platform::db {

DataBinder::DataBinder(Table& table, QString fieldName, QObject* widget)
    : table_(table), fieldName_(std::move(fieldName)), widget_(widget) {
    scrollLink_ = EventLink::afterScroll(table_, [this](Table&) { refresh(); });
    // Posting may change what a field shows (text cut to size, a handler's normalising).
    postLink_ = EventLink::afterPost(table_, [this](Table&) { refresh(); });
    // A new row shows its defaults and what OnNewRecord set.
    newRecordLink_ = EventLink::onNewRecord(table_, [this](Table&) { refresh(); });
}

DataBinder::~DataBinder() = default;

void DataBinder::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (hasWidget())
        applyReadOnly(readOnly);
}

void DataBinder::refresh() {
    // While Edit is appending on an empty table, the new-record event would show the blank row in
    // this widget and wipe the change the user just made, so this binder alone skips that refresh.
    if (!hasWidget() || startingEdit_)
        return;
    showing_ = true;
    try {
        // A closed table is shown like a missing field, as nullptr, so show() never reads a field
        // of an inactive cursor.
        show(table_.Active() ? field() : nullptr);
    } catch (const std::exception& e) {
        // The flag is cleared before reporting, so a handler of errorOccurred that changes the
        // widget is taken as a user change again.
        showing_ = false;
        report(QStringLiteral("Field \"%1\" of table \"%2\" cannot be shown: %3")
                   .arg(fieldName_, table_.TableName(), failureText(e)));
        return;
    }
    showing_ = false;
}

void DataBinder::withoutWriting(const std::function<void()>& change) {
    // The earlier value is restored rather than cleared, so a call made while show() runs leaves
    // showing_ set; an exception restores it too and is passed on.
    const bool was = showing_;
    showing_ = true;
    try {
        change();
    } catch (...) {
        showing_ = was;
        throw;
    }
    showing_ = was;
}

bool DataBinder::report(const QString& message) {
    lastError_ = message;
    emit errorOccurred(message);
    // Always false, so a failing path can end with return report(...).
    return false;
}

bool DataBinder::beginEdit() {
    // Already in Edit or Insert: nothing to start, and the widget is not refreshed.
    if (table_.State() == DataSetState::Edit || table_.State() == DataSetState::Insert)
        return true;
    try {
        // On an empty table Edit appends, and the new row is shown by every binder but this one.
        startingEdit_ = true;
        table_.Edit();
        startingEdit_ = false;
        return true;
    } catch (const std::exception& e) {
        startingEdit_ = false;
        report(QStringLiteral("Field \"%1\" cannot be changed: table \"%2\" could not start editing: %3")
                   .arg(fieldName_, table_.TableName(), failureText(e)));
    }
    // After a failed Edit the widget still holds the user's change; showing the field again puts
    // the stored value back.
    refresh();
    return false;
}

bool DataBinder::write(const std::function<void(Field&)>& assign) {
    // A read-only binder drops the change silently: the field is shown again and no error is
    // reported.
    if (readOnly_) {
        refresh();
        return false;
    }
    Field* f = field();
    if (!f) {
        refresh();
        return report(
            QStringLiteral("Table \"%1\" has no field \"%2\" to write to. Check the form's field name.")
                .arg(table_.TableName(), fieldName_));
    }
    // beginEdit has already reported the failure and refreshed the widget.
    if (!beginEdit())
        return false;
    try {
        assign(*f);
        return true;
    } catch (const std::exception& e) {
        report(QStringLiteral("Field \"%1\" of table \"%2\" was not changed: %3")
                   .arg(fieldName_, table_.TableName(), failureText(e)));
    }
    refresh();
    return false;
}

bool DataBinder::writeText(const QString& text) {
    const bool ok = write([&text](Field& f) { f.setText(text); });
    // Refreshed only on success, because write refreshes on failure itself; the widget then shows
    // what the field kept, such as a text cut to the field's size.
    if (ok)
        refresh();
    return ok;
}

// ---- the group ----

DataBinderGroup::DataBinderGroup(Table& table, QObject* parent) : QObject(parent), table_(table) {}

DataBinderGroup::~DataBinderGroup() = default;

template <typename B, typename W, typename... More>
B& DataBinderGroup::add(W* widget, const QString& fieldName, More&&... more) {
    // The vector owns each binder; the returned reference stays valid while the group lives, since
    // reallocating the vector moves only the unique_ptrs.
    auto binder = std::make_unique<B>(table_, fieldName, widget, std::forward<More>(more)...);
    B& ref = *binder;
    connect(&ref, &DataBinder::errorOccurred, this, &DataBinderGroup::report);
    binders_.push_back(std::move(binder));
    return ref;
}

LineEditBinder& DataBinderGroup::bind(QLineEdit* edit, const QString& fieldName) {
    return add<LineEditBinder>(edit, fieldName);
}

CheckBoxBinder& DataBinderGroup::bind(QCheckBox* box, const QString& fieldName) {
    return add<CheckBoxBinder>(box, fieldName);
}

ComboBoxBinder& DataBinderGroup::bind(QComboBox* combo, const QString& fieldName) {
    return add<ComboBoxBinder>(combo, fieldName);
}

RadioGroupBinder& DataBinderGroup::bind(QButtonGroup* group, const QString& fieldName,
                                        const QList<std::pair<QAbstractButton*, QString>>& values) {
    return add<RadioGroupBinder>(group, fieldName, values);
}

MemoBinder& DataBinderGroup::bind(QPlainTextEdit* edit, const QString& fieldName) {
    return add<MemoBinder>(edit, fieldName);
}

MemoBinder& DataBinderGroup::bind(QTextEdit* edit, const QString& fieldName) {
    return add<MemoBinder>(edit, fieldName);
}

SpinBoxBinder& DataBinderGroup::bind(QSpinBox* spin, const QString& fieldName) {
    return add<SpinBoxBinder>(spin, fieldName);
}

bool DataBinderGroup::isEditing() const {
    return table_.State() == DataSetState::Edit || table_.State() == DataSetState::Insert;
}

bool DataBinderGroup::post() {
    // The first binder that refuses its pending text stops the post; later binders are not
    // committed and the edit stays open.
    for (const auto& b : binders_)
        if (!b->commit())
            return false; // the binder has said why
    // When no commit started an edit, there is nothing to post and the post counts as a success.
    if (!isEditing())
        return true;
    try {
        // A false result without an exception means the row was refused, which is reported as
        // such.
        if (table_.Post())
            return true;
        return report(QStringLiteral("The row of table \"%1\" was not saved: it was refused before posting.")
                          .arg(table_.TableName()));
    } catch (const std::exception& e) {
        return report(QStringLiteral("The row of table \"%1\" was not saved: %2")
                          .arg(table_.TableName(), failureText(e)));
    }
}

void DataBinderGroup::cancel() {
    try {
        table_.Cancel();
    } catch (const std::exception& e) {
        report(QStringLiteral("Cancelling the edit of table \"%1\" failed: %2")
                   .arg(table_.TableName(), failureText(e)));
    }
    // Runs even when Cancel threw, so every widget shows whatever the cursor holds now.
    refresh();
}

void DataBinderGroup::refresh() {
    for (const auto& b : binders_)
        b->refresh();
}

void DataBinderGroup::setReadOnly(bool readOnly) {
    for (const auto& b : binders_)
        b->setReadOnly(readOnly);
}

bool DataBinderGroup::report(const QString& message) {
    lastError_ = message;
    emit errorOccurred(message);
    return false;
}

} // namespace platform::db
