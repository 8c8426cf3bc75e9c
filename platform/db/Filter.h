#pragma once
// Filter texts as the system writes them ("EngineNo=3 and MeasureKey > 0", "Approved = 'True'",
// "Cylinders = 1..6") compiled to an SQL condition with bound parameters. Field names become quoted
// identifiers taken from the resolver and every value becomes a parameter, so the text of a filter can
// never change what the SQL does.

#include "platform/db/DbErrors.h"
#include "platform/db/FieldDef.h"
#include "platform/rtl/Exception.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace platform::db {

// A field the filter may name: its column in SQL (unquoted; quoting is ours) and its declared kind,
// which decides how values are converted (numbers, logicals, dates as stored text).
struct FilterColumn {
    QString sqlName;
    FieldKind kind = FieldKind::Alpha;
};

// Maps a field name as written in the filter to its column; std::nullopt for an unknown field.
// Field names are matched the way the caller likes (the table resolver ignores letter case).
using FilterColumnResolver = std::function<std::optional<FilterColumn>(const QString& fieldName)>;

// whereSql uses "?" placeholders, bound in order from params; an empty whereSql means no condition.
struct CompiledFilter {
    QString whereSql;
    QVariantList params;
};

// Compiles a filter text; empty or blank text gives an empty condition. Throws EFilterError.
CompiledFilter compileFilter(const QString& text, const FilterColumnResolver& resolver);

// The filter text in quotes as messages show it: a long text is cut, with its length given.
QString filterForMessage(const QString& text);

// A resolver over a table's declared stored fields, matched case-insensitively; the SQL column is the
// declared field name. The TableDef must outlive the resolver.
FilterColumnResolver filterResolverFor(const TableDef& table);

// Quotes an SQL identifier ("a""b"); the only way our code puts a name into SQL text.
QString quoteSqlIdentifier(const QString& name);

} // namespace platform::db
