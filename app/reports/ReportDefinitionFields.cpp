/*
 * Reads and writes a report definition's Reports.DB fields by walking tables of field names and
 * ReportOptions member pointers. readDefinition and setDefinitionFields walk the same tables, so a
 * field added to one table is both read and written. Fields missing from an older table are left
 * out of writing.
 */
#include "app/reports/ReportDefinitionFields.h"

#include "platform/db/RowReader.h"

namespace qvnw {

using platform::db::Field;
using platform::db::Table;

namespace {

// Links a boolean field to its ReportOptions member.
struct FlagField {
    const char* name;
    bool ReportOptions::*member;
};

constexpr FlagField kFlags[] = {
    {"SystemReport", &ReportOptions::systemReport},
    {"IncludeTable", &ReportOptions::includeTable},
    {"IncludeTableDynamic", &ReportOptions::includeTableDynamic},
    {"IncludeComments", &ReportOptions::includeComments},
    {"IncludeBalance", &ReportOptions::includeBalance},
    {"IncludeAnalysis", &ReportOptions::includeAnalysis},
    {"IncludeCurves", &ReportOptions::includeCurves},
    {"CurvesIncludePA", &ReportOptions::curvesPA},
    {"CurvesIncludePV", &ReportOptions::curvesPV},
    {"CurvesIncludeLS", &ReportOptions::curvesLS},
};

// The balance kinds 1 to 9.
constexpr const char* kBalanceKinds[] = {
    "BalanceIncludePmiRel",  "BalanceIncludePmaxRel", "BalanceIncludePcompRel",
    "BalanceIncludePexpRel", "BalanceIncludeIgnRel",  "BalanceIncludePmiAbs",
    "BalanceIncludePmaxAbs", "BalanceIncludePrise",   "BalanceIncludePmaxAngle"};
// Keeps the field names and the balanceKinds array the same length, so the index loops stay in
// range.
static_assert(std::size(kBalanceKinds) == std::tuple_size_v<decltype(ReportOptions::balanceKinds)>);

// Links an integer field to its ReportOptions member.
struct NumberField {
    const char* name;
    int ReportOptions::*member;
};

constexpr NumberField kNumbers[] = {
    {"BalanceNumColumns", &ReportOptions::balanceColumns},
    {"CurvesDiagramStyle", &ReportOptions::curvesDiagramStyle},
    {"CurvesPAStyle", &ReportOptions::curvesPAStyle},
    {"CurvesNumColumns", &ReportOptions::curvesColumns},
};

// A table of an older layout may lack a field: it reads blank and is not written.
Field* find(Table& t, const char* name) {
    // Returns null both when the field is not found and when it is marked missing, so the writers
    // simply skip it.
    Field* f = t.FindField(QString::fromLatin1(name));
    return f && !f->isMissing() ? f : nullptr;
}

} // namespace

ReportDefinitionValues readDefinition(const Table& reports) {
    ReportDefinitionValues v;
    ReportOptions& o = v.parts;
    namespace row = platform::db::row::blankIfAbsent;
    o.name = row::text(reports, "Name");
    v.description = row::text(reports, "Description");
    for (const FlagField& flag : kFlags)
        o.*flag.member = row::flag(reports, flag.name);
    for (std::size_t i = 0; i < std::size(kBalanceKinds); ++i)
        o.balanceKinds[i] = row::flag(reports, kBalanceKinds[i]);
    for (const NumberField& number : kNumbers)
        o.*number.member = row::integer(reports, number.name);
    return v;
}

void setDefinitionFields(Table& reports, const ReportDefinitionValues& v) {
    const ReportOptions& o = v.parts;
    // Each write below checks for the field on its own, so one missing field does not stop the
    // rest from being written.
    if (Field* f = find(reports, "Name"))
        f->setAsString(o.name);
    if (Field* f = find(reports, "Description"))
        f->setAsString(v.description);
    for (const FlagField& flag : kFlags)
        if (Field* f = find(reports, flag.name))
            f->setAsBoolean(o.*flag.member);
    for (std::size_t i = 0; i < std::size(kBalanceKinds); ++i)
        if (Field* f = find(reports, kBalanceKinds[i]))
            f->setAsBoolean(o.balanceKinds[i]);
    for (const NumberField& number : kNumbers)
        if (Field* f = find(reports, number.name))
            f->setAsInteger(o.*number.member);
}

} // namespace qvnw
