#pragma once
// A field of a cursor: reads and writes the cursor's current record.

#include "platform/db/FieldDef.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <concepts>
#include <functional>
#include <limits>

namespace platform::db {

class Table;

class Field {
public:
    // OnGetText(field, text, displayText): set text to what the field shows; displayText is false when
    // the text is asked for editing.
    using GetTextHandler = std::function<void(Field& field, QString& text, bool displayText)>;
    // OnSetText(field, text): store entered text in the field.
    using SetTextHandler = std::function<void(Field& field, const QString& text)>;
    // OnChange(field): the field's value was set.
    using ChangeHandler = std::function<void(Field& field)>;

    Field(Table& table, FieldDef def, int column);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const QString& FieldName() const { return def_.name; }
    FieldKind kind() const { return def_.kind; }
    int Size() const { return def_.size; }
    bool Required() const { return def_.required; }
    const FieldDef& definition() const { return def_; }
    Table& DataSet() const { return table_; }
    // A lookup field: not stored, read from its lookup table.
    bool isLookup() const { return def_.lookup.has_value(); }
    // A declared stored field the table file does not have (an older layout): reads blank, cannot be set.
    bool isMissing() const { return column_ < 0 && !isLookup(); }

    // The native value (see FieldStorage.h); an invalid QVariant when blank.
    QVariant Value() const;
    void setValue(const QVariant& value);
    // Why setValue would refuse the value for this field's kind and size (a phrase such as "it is outside the
    // range of a long field (-2147483648 to 2147483647)"); empty when the field can hold it.
    QString refusal(const QVariant& value) const;
    bool IsNull() const;
    void Clear();

    // Blank reads as "", 0, 0.0, false and an invalid date-time. AsInteger of a value beyond an int (a number
    // field) raises EFieldError rather than wrap.
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    QVariant AsVariant() const { return Value(); }
    void setAsString(const QString& text);
    // Any whole number reaches the field as it is: a value beyond the field's range raises EFieldError
    // naming the field and its range, never cut to fit. A fraction goes through setAsFloat.
    template <std::integral T> void setAsInteger(T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64))
            if (value > quint64(std::numeric_limits<qint64>::max())) {
                setValue(QVariant(double(value))); // refused as beyond the range
                return;
            }
        setValue(QVariant(qlonglong(value)));
    }
    void setAsFloat(double value);
    void setAsBoolean(bool value);
    void setAsDateTime(const QDateTime& value);
    void setAsBytes(const QByteArray& value);
    void setAsVariant(const QVariant& value) { setValue(value); }

    // The text shown: OnGetText when set, else the display format, else AsString.
    QString DisplayText() const;
    // The text for editing: OnGetText (displayText false) when set, else AsString.
    QString Text() const;
    // Entered text: OnSetText when set, else AsString.
    void setText(const QString& text);

    // A FormatFloat pattern for numbers, a FormatDateTime pattern for dates, times and timestamps.
    const QString& DisplayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& pattern) { displayFormat_ = pattern; }

    const GetTextHandler& OnGetText() const { return onGetText_; }
    void setOnGetText(GetTextHandler handler) { onGetText_ = std::move(handler); }
    const SetTextHandler& OnSetText() const { return onSetText_; }
    void setOnSetText(SetTextHandler handler) { onSetText_ = std::move(handler); }
    const ChangeHandler& OnChange() const { return onChange_; }
    void setOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

    // The column of the cursor's record this field reads (-1: none).
    int column() const { return column_; }

private:
    friend class Table;
    QString plainText() const;

    Table& table_;
    FieldDef def_;
    int column_ = -1;
    QString displayFormat_;
    GetTextHandler onGetText_;
    SetTextHandler onSetText_;
    ChangeHandler onChange_;
};

} // namespace platform::db
