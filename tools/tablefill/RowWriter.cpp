/*
 * Writes one JSON object as a table row, checking each value against its field's kind and raising
 * FillError with the value's JSON path. writeRow puts the table into append or edit state, sets
 * defaults for the keys the row leaves out, then sets the row's own fields, and posts. On any
 * failure it cancels the row and raises a FillError.
 */
#include "tools/tablefill/RowWriter.h"

#include "platform/db/Table.h"
#include "platform/rtl/LineText.h"

#include <cmath>

namespace ventrix::tablefill {

using platform::db::DataSetState;
using platform::db::Field;
using platform::db::FieldKind;
using platform::db::Table;

// True for 3.0; false for 3.5 and for any non-finite value.
bool isWhole(double v) {
    return std::isfinite(v) && v == std::trunc(v);
}

void fail(const QString& path, const QString& problem) {
    throw FillError(path + QStringLiteral(": ") + problem);
}

QStringList lineTexts(const QJsonArray& array, const QString& path) {
    QStringList lines;
    // Each line must be a text: for example, ["a",1] at $.x fails at $.x[1].
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array[i].isString())
            fail(QStringLiteral("%1[%2]").arg(path).arg(i), QStringLiteral("must be a text"));
        lines << array[i].toString();
    }
    return lines;
}

void setField(Table& table, const QString& name, const QJsonValue& value, const QString& path) {
    Field* field = table.FindField(name);
    // Lookup fields count as unknown, so data can only set the table's own fields.
    if (!field || field->isLookup())
        fail(path, QStringLiteral("unknown field of %1").arg(table.TableName()));
    // null clears the field whatever its kind.
    if (value.isNull()) {
        field->Clear();
        return;
    }
    switch (field->kind()) {
    case FieldKind::Short:
    case FieldKind::Long:
        // The whole-number check comes before the cast, so 2.5 fails instead of being truncated to
        // 2.
        if (!value.isDouble() || !isWhole(value.toDouble()))
            fail(path, QStringLiteral("must be a whole number"));
        field->setAsInteger(static_cast<int>(value.toDouble()));
        return;
    case FieldKind::Number:
    case FieldKind::Money:
        if (!value.isDouble())
            fail(path, QStringLiteral("must be a number"));
        field->setAsFloat(value.toDouble());
        return;
    case FieldKind::Logical:
        if (!value.isBool())
            fail(path, QStringLiteral("must be true or false"));
        field->setAsBoolean(value.toBool());
        return;
    case FieldKind::Memo:
    case FieldKind::FmtMemo:
        // A memo takes either a list of lines or a single text; a single text falls through to the
        // text case.
        if (value.isArray()) {
            // Memos hold their lines as the program writes them.
            field->setAsString(platform::rtl::lines::write(lineTexts(value.toArray(), path)));
            return;
        }
        [[fallthrough]];
    default:
        if (!value.isString())
            fail(path, QStringLiteral("must be a text"));
        field->setAsString(value.toString());
        return;
    }
}

void writeRow(Table& table, const QJsonObject& fields, const QString& path, bool append,
              const QJsonObject& defaults) {
    if (append)
        table.Append();
    else
        table.Edit();
    try {
        // Defaults only fill keys the row leaves out, so the row's own value wins, even when it is
        // null.
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (!fields.contains(it.key()))
                setField(table, it.key(), it.value(), path + u'.' + it.key());
        for (auto it = fields.begin(); it != fields.end(); ++it)
            setField(table, it.key(), it.value(), path + u'.' + it.key());
        if (!table.Post())
            fail(path, QStringLiteral("the row was not posted to %1").arg(table.TableName()));
    } catch (const FillError&) {
        table.Cancel();
        throw;
    } catch (const std::exception& e) {
        // Cancels only while the row is still being edited or appended.
        if (table.State() != DataSetState::Browse)
            table.Cancel();
        fail(path, QString::fromUtf8(e.what()));
    }
}

} // namespace ventrix::tablefill
