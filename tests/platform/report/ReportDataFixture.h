#pragma once
// Report-data tables of a small data set, written as the report fills them (every variable a text column):
// MeasureReportData.DB with the units row (CylinderNo 0) and three cylinders, MeanReportData.DB with the
// mean row. The values are texts with more decimals than the tests' masks keep, so a mask shows.

#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/report/ReportData.h"
#include "tests/platform/db/TableFixture.h"

#include <QString>
#include <QStringList>

namespace platform::report::test {

inline const QStringList& reportVariables() {
    static const QStringList names{QStringLiteral("Pmax"), QStringLiteral("Pcomp"),
                                   QStringLiteral("ExhTemp")};
    return names;
}

// Cylinder k (1..3): Pmax "14k.46" (k = 1: "141.46"), Pcomp "110.0k", ExhTemp "38k.5"; units "(bar)",
// "(bar)", "(degC)"; means: Pmax "142.46", Pcomp "110.02", ExhTemp "382.5".
inline QStringList cylinderCells(int cylinder) {
    return {QStringLiteral("14%1.46").arg(cylinder), QStringLiteral("110.0%1").arg(cylinder),
            QStringLiteral("38%1.5").arg(cylinder)};
}

inline void writeReportDataTables(const QString& folder, int cylinders = 3) {
    using namespace platform::db;
    using platform::db::test::field;
    const auto fill = [&](const char* name, bool withCylinder,
                          const QList<std::pair<int, QStringList>>& rows) {
        TableDef def;
        def.name = QString::fromLatin1(name);
        def.fields << field(QStringLiteral("MeasureKey"), FieldKind::Long);
        if (withCylinder)
            def.fields << field(QStringLiteral("CylinderNo"), FieldKind::Short);
        for (const QString& v : reportVariables())
            def.fields << field(v, FieldKind::Alpha, 30);
        createTable(folder, def);
        Table t;
        t.setDatabaseName(folder);
        t.setTableName(def.name);
        t.Open();
        for (const auto& [cylinder, cells] : rows) {
            t.Append();
            t.FieldByName(QStringLiteral("MeasureKey")).setAsInteger(7);
            if (withCylinder)
                t.FieldByName(QStringLiteral("CylinderNo")).setAsInteger(cylinder);
            for (qsizetype i = 0; i < cells.size(); ++i)
                t.FieldByName(reportVariables()[i]).setAsString(cells[i]);
            if (!t.Post())
                throw std::runtime_error("fixture row not posted");
        }
    };
    QList<std::pair<int, QStringList>> measure{{0, {"(bar)", "(bar)", "(degC)"}}};
    for (int c = 1; c <= cylinders; ++c)
        measure.append({c, cylinderCells(c)});
    fill(kMeasureReportDataTable, true, measure);
    fill(kMeanReportDataTable, false, {{-1, {"142.46", "110.02", "382.5"}}});
}

} // namespace platform::report::test

#include "platform/report/ReportTemplate.h"

namespace platform::report::test {

// A template over the tables above, A4 portrait, margins left 20 and 10 elsewhere, every text in font:
//   column header (12 mm, at 10): labels "Cyl" (0,0), "Pmax" (30,0), "Pcomp" (60,0), each 25 x 5 ("Cyl" 20);
//                                 the units of Pmax and Pcomp from the units row at (30,6) and (60,6), 25 x 5
//   detail (6 mm, the cylinders of MeasureReportData.DB without the units row): CylinderNo (0,0,20,6),
//                                 Pmax "0.0" (30,0,25,6), Pcomp "0" (60,0,25,6), ExhTemp "0" (90,0,25,6)
//                                 with a frame below
//   summary (8 mm): label "Mean" (0,1,20,6), MeanReportData.DB Pmax "0.00" (30,1,25,6), Pcomp (60,1,25,6)
//   page footer (8 mm): page number "Page " (140,1,40,6)
inline ReportTemplate cylinderTemplate(const QFont& font) {
    ReportTemplate t;
    t.title = QStringLiteral("Cylinder values");
    t.page.margins = QMarginsF(20, 10, 10, 10);
    t.detailTable = QString::fromLatin1(kMeasureReportDataTable);
    t.detailUnitsRow = false;
    const auto text = [&](Element e) {
        TemplateElement te;
        te.element = std::move(e);
        return te;
    };
    const auto field = [&](const char* table, const char* column, double x, double y, double w, double h,
                           const char* mask, int cylinder = -1) {
        TemplateElement te =
            text(dataField(x, y, w, h, QString::fromLatin1(column), QString::fromLatin1(mask), font));
        te.source = {QString::fromLatin1(table), QString::fromLatin1(column), cylinder};
        return te;
    };
    TemplateBand& header = t.ensureBand(BandKind::ColumnHeader, 12);
    header.elements = {text(label(0, 0, 20, 5, QStringLiteral("Cyl"), font)),
                       text(label(30, 0, 25, 5, QStringLiteral("Pmax"), font)),
                       text(label(60, 0, 25, 5, QStringLiteral("Pcomp"), font)),
                       field(kMeasureReportDataTable, "Pmax", 30, 6, 25, 5, "", 0),
                       field(kMeasureReportDataTable, "Pcomp", 60, 6, 25, 5, "", 0)};
    TemplateBand& detail = t.ensureBand(BandKind::Detail, 6);
    detail.elements = {field(kMeasureReportDataTable, "CylinderNo", 0, 0, 20, 6, ""),
                       field(kMeasureReportDataTable, "Pmax", 30, 0, 25, 6, "0.0"),
                       field(kMeasureReportDataTable, "Pcomp", 60, 0, 25, 6, "0"),
                       field(kMeasureReportDataTable, "ExhTemp", 90, 0, 25, 6, "0")};
    detail.elements.back().element.frame.bottom = true;
    TemplateBand& summary = t.ensureBand(BandKind::Summary, 8);
    summary.elements = {text(label(0, 1, 20, 6, QStringLiteral("Mean"), font)),
                        field(kMeanReportDataTable, "Pmax", 30, 1, 25, 6, "0.00"),
                        field(kMeanReportDataTable, "Pcomp", 60, 1, 25, 6, "")};
    t.ensureBand(BandKind::PageFooter, 8).elements = {
        text(pageNumber(140, 1, 40, 6, QStringLiteral("Page "), font))};
    return t;
}

} // namespace platform::report::test
