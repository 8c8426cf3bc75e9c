#pragma once
// What the tool window's "Print" puts on paper for the page it shows, decided and laid out without
// widgets: the diagnostic text and the comments as rich text, the balance and pressure charts on a
// landscape page under two header lines (ship and engine, when measured). The pages go to the printer
// through the report layer.

#include "app/views/ViewRules.h"
#include "platform/report/PageModel.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace platform::chart {
struct Chart;
}

namespace qvnw {

class TDM_QVNW;

enum class PagePrintKind {
    Nothing,        // TDC adjustment, RPM angles, no page
    NumericMessage, // the numeric summary is printed through a report
    RichText,       // the diagnostic text or the comments
    Diagram,        // the balance or the pressure chart
    TrendReport,    // the trend-and-analysis report of the view shown
};

struct PagePrintPlan {
    PagePrintKind kind = PagePrintKind::Nothing;
    QString jobTitle;
    bool operator==(const PagePrintPlan&) const = default;
};

PagePrintPlan pagePrintPlan(ToolPage page);

extern const QString kNoPrintersText;
extern const QString kNumericPrintText;
extern const QString kNoTrendToPrintText;

struct DiagramHeader {
    QString shipLine;     // ship "  -  " engine
    QString measuredLine; // "Measured: " date "  " time
};

DiagramHeader diagramHeader(const QString& shipName, const QString& engineName, const QDate& measureDate,
                            const QTime& measureTime);
// The header of the open data set: General.DB's ship, the current engine, the set's date and time.
DiagramHeader diagramHeaderOf(TDM_QVNW& dm);

// One landscape page: the header lines centred in Arial 12, the first two lines below the top of the page
// and the second under it, the chart from below the second line to the bottom of the page.
platform::report::PageModel diagramPage(const QString& jobTitle, const DiagramHeader& header,
                                        const platform::chart::Chart& chart);

// The rich text (RTF or plain) on as many portrait pages as it needs.
platform::report::PageModel richTextPages(const QString& jobTitle, const QString& rtf);

} // namespace qvnw
