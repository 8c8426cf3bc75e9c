#pragma once
// The records a report's detail band prints: a table cursor, or a callback that says whether a record
// follows and gives its values (the report asks for the next record when it needs one).

#include <QString>
#include <QVariant>

#include <functional>

namespace platform::db {
class Table;
}

namespace platform::report {

class DataSource {
public:
    virtual ~DataSource() = default;
    // Moves to the first record; false when there is none.
    virtual bool first() = 0;
    // Moves to the next record; false after the last one.
    virtual bool next() = 0;
    // A field of the current record; an invalid or null value prints empty.
    virtual QVariant value(const QString& field) const = 0;
};

// The rows of a cursor, in its order, under its filter and range.
class TableSource : public DataSource {
public:
    explicit TableSource(db::Table& table) : table_(table) {}
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) const override;

private:
    db::Table& table_;
};

// Records numbered from 0: hasRecord(n) tells whether record n exists (and may position on it); value(n,
// field) gives its values.
class CallbackSource : public DataSource {
public:
    using HasRecord = std::function<bool(int index)>;
    using Value = std::function<QVariant(int index, const QString& field)>;
    CallbackSource(HasRecord hasRecord, Value value)
        : hasRecord_(std::move(hasRecord)), value_(std::move(value)) {}
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) const override;
    int index() const { return index_; }

private:
    HasRecord hasRecord_;
    Value value_;
    int index_ = -1;
};

// The text a data field prints: numbers through FormatFloat (FloatToStr without a mask), dates and times
// through FormatDateTime, anything else as text.
QString formatValue(const QVariant& value, const QString& mask);

} // namespace platform::report
