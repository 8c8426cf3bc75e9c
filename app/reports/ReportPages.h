#pragma once
// The pages of the composite report, built headless from what they print: the report head, "Condition
// Report", the cylinder table, the user comments, the balance and pressure-curve diagrams and the data
// analysis. Each page is a report of its own on A4 portrait (margins top, bottom and right 10 mm, left
// 20 mm); the composite strings them together with the engine's template (ReportTemplate.h).

#include "platform/chart/ChartModel.h"
#include "platform/report/ReportDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace qvnw {

// One Reports.DB definition as the composite report reads it.
struct ReportOptions {
    QString name;
    bool systemReport = false;
    bool includeTable = false;
    bool includeTableDynamic = false;
    bool includeComments = false;
    bool includeBalance = false;
    bool includeAnalysis = false;
    bool includeCurves = false;
    std::array<bool, 9> balanceKinds{}; // balance kinds 1 to 9
    int balanceColumns = 1;             // clamped to 1..3
    bool curvesPA = false, curvesPV = false, curvesLS = false;
    int curvesDiagramStyle = 0; // 0 all cylinders in one diagram, 1 one per cylinder
    int curvesPAStyle = 0;      // 0 cylinder, 1 fuel, 2 both apart, 3 both in one
    int curvesColumns = 1;      // clamped to 1..3
};

// The report head: every page from the comments on repeats it.
struct ReportHead {
    QString reportName;
    QString measuredDate, measuredTime;
    QString version; // FileVersion of the program
    QString shipName, engineName, engineType;
};

// "Condition Report": each text empty when it does not print.
struct ReportSummary {
    QString indicatedPower, engineSpeed, scavAirPressure, shaftPower, shaftSpeed, mechEff;
};

// The cylinder table as the numeric summary shows it: headings, units, one row per cylinder in display
// order and the mean row, each with a text per column.
struct ReportTable {
    QStringList headings, units;
    QList<QStringList> rows;
    QStringList mean;
    bool withFuel = false; // without fuel the last two columns are left out
};

// One pressure diagram of the curves page: kinds 1 cylinder pressure, 2 fuel pressure, 3 both, 4 p-V,
// 5 light spring, over the crank numbers firstCylinder to lastCylinder.
struct CurveDiagram {
    int kind = 1;
    int firstCylinder = 1;
    int lastCylinder = 1;
    QStringList title;
};

// Builds the chart model of a diagram (the pressure-diagram builder); the page sets the series'
// visibility afterwards.
using CurveChartBuilder = std::function<platform::chart::Chart(const CurveDiagram&)>;
// Builds the balance chart of kind 1..9 from the open data set.
using BalanceChartBuilder = std::function<platform::chart::Chart(int kind)>;

// The diagrams of the curves page in order: per pass (all cylinders, or one per cylinder in display order)
// the pressure against crank angle by its style, then p-V, then light spring when p-V is there too.
// cylinders: crank numbers in display order; displayIds: their identifiers; withFuel: the set has fuel
// curves.
std::vector<CurveDiagram> curveDiagrams(const ReportOptions& options, const QList<int>& cylinders,
                                        const QStringList& displayIds, bool withFuel);

// The positions of a page of charts in n columns, in the page's screen units (681 across the band).
struct ChartCell {
    double x = 0, y = 0, width = 0, height = 0;
    int row = 0;
    bool legend = false;
};
std::vector<ChartCell> balanceCells(int count, int columns);
std::vector<ChartCell> curveCells(int count, int columns);

platform::report::ReportDefinition headerPage(const ReportHead& head);
platform::report::ReportDefinition summaryPage(const ReportHead& head, const ReportSummary& summary);
platform::report::ReportDefinition tablePage(const ReportHead& head, const ReportTable& table);
platform::report::ReportDefinition commentsPage(const ReportHead& head, const QString& comments);
platform::report::ReportDefinition analysisPage(const ReportHead& head, const QString& analysis);
platform::report::ReportDefinition balancePage(const ReportHead& head, const ReportOptions& options,
                                               const BalanceChartBuilder& build);
// showMean and showReference follow the tool window's "Engine mean" and "Ref. data".
platform::report::ReportDefinition curvesPage(const ReportHead& head, const ReportOptions& options,
                                              const std::vector<CurveDiagram>& diagrams,
                                              const CurveChartBuilder& build, bool showMean,
                                              bool showReference);

} // namespace qvnw
