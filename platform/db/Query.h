#pragma once
// SQL queries over the table files of one database (an alias or a folder, seen through a session).
// A table name in the SQL ("MeanData", "MeanData.DB", "measdata", quoted or not) stands for that table
// file of the database folder, attached for the query. Values go in only as parameters (":Name" or "?").
// Open reads the whole result, so no statement stays open between calls; ExecSQL runs a changing
// statement and tells how many rows it changed. A repeated column name in the result gets "_1", "_2"...

#include "platform/db/DbErrors.h"
#include "platform/db/FieldDef.h"
#include "platform/db/Session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace platform::db {

struct DateAndTime; // FieldStorage.h

// One parameter of the SQL text: named (":MeasureKey") or positional ("?", name empty).
class QueryParam {
public:
    explicit QueryParam(QString name = {}) : name_(std::move(name)) {}
    const QString& name() const { return name_; }

    // Dates, times and timestamps are bound in their stored text form, booleans as 0/1.
    void setValue(const QVariant& value);
    void setAsString(const QString& value) { setValue(value); }
    void setAsInteger(qint64 value) { setValue(qlonglong(value)); }
    void setAsFloat(double value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    void setAsDateTime(const QDateTime& value) { setValue(value); }
    void Clear(); // binds NULL (a blank)

    bool isBound() const { return bound_; }
    const QVariant& value() const { return value_; } // the form bound

private:
    QString name_;
    QVariant value_;
    bool bound_ = false;
};

class Query;

// The cells of a result's rows one after the other, in blocks of a fixed size: growing never moves a cell,
// and a block is small enough for the heap to hand it out again to the next query instead of mapping (and
// first touching) fresh pages for every result.
class QueryCells {
public:
    static constexpr std::size_t kBlock = 2048;
    void push_back(QVariant value) {
        if (size_ % kBlock == 0) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock);
        }
        blocks_.back().push_back(std::move(value));
        ++size_;
    }
    const QVariant& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::size_t size() const { return size_; }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::vector<QVariant>> blocks_;
    std::size_t size_ = 0;
};

// A column of a query's result.
struct QueryColumn {
    QString name;                      // unique in the result: a repeated name gets "_1", "_2", ...
    FieldKind kind = FieldKind::Alpha; // declared kind of the table column, else taken from the values
};

// A column of the current result row.
class QueryField {
public:
    QueryField(const Query& query, int column) : query_(&query), column_(column) {}
    QString FieldName() const;
    FieldKind kind() const; // the declared kind of the table column, else taken from the value

    bool IsNull() const;
    QVariant value() const; // as stored: qlonglong, double, QString, QByteArray; invalid for blank
    // A blank reads as "", 0, false or an invalid QDateTime. Text that is not of the type asked for
    // raises EConvertError, as the original's fields did.
    QString AsString() const; // logical "True"/"False", numbers as FloatToStr, dates as stored
    qint64 AsInteger() const; // numbers rounded
    double AsFloat() const;
    bool AsBoolean() const;       // text: "T..."/"Y..." true, "F..."/"N..." false
    QDateTime AsDateTime() const; // from the stored date, time or timestamp text
    // The date and the time of AsDateTime, read without a time-zone lookup: a blank reads as an invalid
    // date or time, a time alone lies on the zero day, a date alone at 00:00.
    QDate AsDate() const;
    QTime AsTime() const;

private:
    [[noreturn]] void badValue(const char* type) const;
    // None for a blank; text of no date or time raises, naming the type asked for.
    std::optional<DateAndTime> storedDateAndTime(const char* type) const;
    const Query* query_;
    int column_;
};

class Query : public SessionClient {
public:
    explicit Query(Session& session, QString databaseName = {});
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Session& session() const { return session_; }
    const QString& DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name); // closes the query

    // Setting the SQL closes the query and makes new parameters from the text (unbound).
    void setSQL(const QString& sql);
    void setSQL(const QStringList& lines); // joined with line breaks
    const QString& SQL() const { return sql_; }

    int ParamCount() const { return int(params_.size()); }
    QueryParam& Params(int index);                // in order of first use
    QueryParam& ParamByName(const QString& name); // letter case ignored; raises EQueryError when absent
    void setParams(const QVariantList& values);   // sets the parameters in order

    // Problems of the query itself (SQL, tables, parameters) raise EQueryError; failures of the files
    // (locked, damaged, disk) raise EDatabaseError.
    void Open();   // runs the SQL and reads its rows; a statement without result columns is refused unrun
    int ExecSQL(); // runs the SQL; returns the rows it changed
    void Close();
    bool Active() const { return active_; }
    int RowsAffected() const { return rowsAffected_; }

    // Moving as a data set does: Next on the last row sets Eof and stays there, Prior on the first sets Bof.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecordCount() const { return rowCount_; }
    int RecNo() const { return RecordCount() == 0 ? 0 : row_ + 1; }

    int FieldCount() const { return int(columns_.size()); }
    QStringList fieldNames() const;
    QueryField Fields(int index) const;
    QueryField FieldByName(const QString& name) const; // letter case ignored; raises EQueryError when absent
    std::optional<QueryField> FindField(const QString& name) const;

    void sessionClosing() override { Close(); }

    // For QueryField.
    const QueryColumn& column(int index) const { return columns_[index]; }
    const QVariant& cell(int column) const; // an invalid value past the last row

private:
    QString folder() const;
    void run(bool wantRows);
    void mustBeOpen(const char* what) const;

    Session& session_;
    QString databaseName_;
    QString sql_;
    QList<QueryParam> params_;
    bool active_ = false;
    bool registered_ = false;
    int rowsAffected_ = 0;
    QList<QueryColumn> columns_;
    QueryCells cells_; // the rows one after the other
    int rowCount_ = 0;
    int row_ = 0;
    bool eof_ = true;
    bool bof_ = true;
};

} // namespace platform::db
