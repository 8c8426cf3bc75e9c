#pragma once
// Small reports the report tests share: one font file for every text, so line heights do not depend on
// the fonts a machine has, and a numbered table whose page breaks can be worked out by hand.

#include "platform/report/ReportDefinition.h"
#include "tests/platform/chart/ChartTestFont.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace platform::report::test {

inline QFont reportFont(double pointSize = 10) {
    return platform::chart::test::chartFont(pointSize);
}

inline QString rowText(int row) {
    return QStringLiteral("Row %1").arg(row, 3, 10, QLatin1Char('0'));
}

// A numbered table of `rows` records, A4 portrait with 10 mm margins: page header 20 mm ("Table report"),
// title 17 mm (first page only), column header 10 mm ("Number", "Square"), detail 5 mm, summary 10 mm
// ("Total"), page footer 10 mm ("Page n"). The body between the headers and the footer is 237 mm high on
// every page, 220 mm on the first.
inline ReportDefinition numberedTable(int rows) {
    ReportDefinition r;
    r.title = QStringLiteral("Table report");
    const QFont font = reportFont();
    r.addBand(BandKind::PageHeader, 20).add(label(0, 0, 100, 8, QStringLiteral("Table report"), font));
    r.addBand(BandKind::Title, 17).add(label(0, 0, 100, 8, QStringLiteral("The title"), font));
    Band& columns = r.addBand(BandKind::ColumnHeader, 10);
    columns.add(label(0, 0, 40, 6, QStringLiteral("Number"), font));
    columns.add(label(50, 0, 40, 6, QStringLiteral("Square"), font));
    Band& detail = r.addBand(BandKind::Detail, 5);
    detail.add(dataField(0, 0, 40, 5, QStringLiteral("Name"), QString(), font));
    detail.add(dataField(50, 0, 40, 5, QStringLiteral("Square"), QStringLiteral("0.0"), font));
    r.addBand(BandKind::Summary, 10).add(label(0, 0, 40, 6, QStringLiteral("Total"), font));
    r.addBand(BandKind::PageFooter, 10).add(pageNumber(150, 2, 40, 6, QStringLiteral("Page "), font));
    r.data = std::make_shared<CallbackSource>([rows](int i) { return i < rows; },
                                              [](int i, const QString& field) -> QVariant {
                                                  if (field == QLatin1String("Name"))
                                                      return rowText(i + 1);
                                                  return double(i + 1) * double(i + 1);
                                              });
    return r;
}

// The lines of a numbered memo: "Line 001" ... .
inline QStringList numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Line %1").arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

} // namespace platform::report::test
