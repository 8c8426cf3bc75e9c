// The demo vessel measured by the real QVN against the RT6000 simulator, then "&Print report", "Create
// PDF": the composite report carries the engine's template page (the template the demo vessel ships) with
// the measured set's values, each as the set stores it through the template's mask, and the units.

#include "tests/app/QVNRt6000Env.h"

#include "platform/rtl/NumberText.h"
#include "tests/support/PdfText.h"

namespace qvnw::test {
namespace {

TEST_F(QVNRt6000EndToEnd, CreatePdfPrintsTheEngineTemplateWithTheMeasuredValues) {
    writeVessel(2);
    {
        // A definition with the cylinder table and the engine's template only.
        TDM_QVNW& dm = create();
        platform::db::appendAndPost(dm.TBL_Reports, [&] {
            dm.TBL_Reports.FieldByName("Name").setAsString("Engine readings");
            for (const char* part : {"IncludeTable", "IncludeTableDynamic"})
                dm.TBL_Reports.FieldByName(part).setAsBoolean(true);
            for (const char* part : {"IncludeBalance", "IncludeAnalysis", "IncludeComments", "IncludeCurves"})
                dm.TBL_Reports.FieldByName(part).setAsBoolean(false);
        });
        dm.DM_QVNWDestroy();
        dm_.reset();
        CorvelFreeDM();
    }
    startSimulator(scenario());
    const QString pdf = root_.filePath("report.pdf");
    const QvnRun run = runQvn(QStringLiteral(R"({"actions": ["ACT_MeasureEngine", "ACT_PrintReport"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "modal", "contains": "FRM_Report", "select": "Engine readings",
                     "click": ["BTN_Export_PDF", "BTN_Done"]},
                    {"kind": "save", "contains": "Create PDF", "value": "%1"}]})")
                                  .arg(pdf)
                                  .toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();

    const QStringList pages = ventrix::test::pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 4) << "header, summary, table, the engine's template";
    const QString page = pages[3];
    EXPECT_TRUE(page.contains("Engine readings")) << page.toStdString();
    EXPECT_TRUE(page.contains(QRegularExpression(
        "Cylinder +Scav. air +Exh. gas TC +Cool. water +Lub. oil +TC speed\\s+\\(bar\\) +\\(°C\\) +\\(°C\\) "
        "+\\(bar\\) +\\(rpm\\)")))
        << page.toStdString();
    EXPECT_TRUE(page.contains("Page 4"));
    // The template's masks: "0.00", "0", "0.0", "0.00", "0".
    const QStringList columns{"ScavAirPress", "ExhGasTempTC", "CoolWaterTemp", "LubOilPress", "TCSpeed"};
    const QStringList masks{"0.00", "0", "0.0", "0.00", "0"};
    const auto cells = [&](const Row& row) {
        QStringList texts;
        for (qsizetype i = 0; i < columns.size(); ++i)
            texts << QRegularExpression::escape(
                platform::rtl::FormatFloat(masks[i], row.at(columns[i]).toDouble()));
        return texts.join(" +");
    };
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(cylinders.size(), 2u);
    for (const Row& row : cylinders) {
        // The engine box's turbocharger speed is one of the simulator's readings, as the channel gives it.
        EXPECT_TRUE(QList<double>({12480, 12510, 12495}).contains(row.at("TCSpeed").toDouble()))
            << row.at("TCSpeed").toStdString();
        const QString line = QStringLiteral("\\n *%1 +%2\\n").arg(row.at("CylinderNo"), cells(row));
        EXPECT_TRUE(page.contains(QRegularExpression(line))) << line.toStdString() << "\n"
                                                             << page.toStdString();
    }
    const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, 1);
    ASSERT_EQ(mean.size(), 1u);
    const QString means = QStringLiteral("Engine mean +%1").arg(cells(mean[0]));
    EXPECT_TRUE(page.contains(QRegularExpression(means))) << means.toStdString() << "\n"
                                                          << page.toStdString();
}

} // namespace
} // namespace qvnw::test
