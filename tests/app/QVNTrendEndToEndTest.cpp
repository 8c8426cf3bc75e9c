// Trend and analysis in the real QVN on the demo vessel, in the pro mode, after two measurements against
// the RT6000 simulator: "Trend and Analysis" opens the selection, the view shows both sets, and the tool
// window's "Create" writes the report as a PDF file, whose lines are the two sets' stored values.

#include "tests/app/QVNRt6000Env.h"
#include "tests/support/PdfText.h"

#include "platform/rtl/NumberText.h"

namespace qvnw::test {
namespace {

constexpr char kMeasureTwice[] =
    R"({"actions": ["ACT_MeasureEngine", "ACT_MeasureEngine"],
        "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"},
                    {"kind": "modal", "contains": "FRM_MeasureSelect", "answer": "ok"}]})";

TEST_F(QVNRt6000EndToEnd, TrendAndAnalysisOfTwoMeasurementsPrintsToPdf) {
    writeVessel();
    setProgramMode(3);
    startSimulator(scenario());
    const QvnRun measured = runQvn(kMeasureTwice);
    ASSERT_EQ(measured.exitCode, 0) << measured.err.toStdString();
    ASSERT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2}));

    // Both sets ticked "Include", as the selection's list stores a tick.
    platform::db::Connection::open(tablePath(ventrix::schema::kMeanDataTable))
        .prepare(QStringLiteral("UPDATE MeanData SET IncludeAnalyze = 1"))
        .run();
    const QString pdf = root_.filePath("trend.pdf");
    const QByteArray script = QStringLiteral(R"({"actions": ["ACT_ViewTrendandAnalyzes", "BTN_PDF"],
            "prompts": [{"kind": "modal", "contains": "FRM_ViewTrendAndAnalyzes", "select": "Main engine",
                         "click": ["RadioButton_ViewSpesific", "Btn_SelectDataset", "Cmd_OK"], "answer": "ok"},
                        {"kind": "modal", "contains": "FRM_SelectAnalyzeDataset", "answer": "ok"},
                        {"kind": "save", "contains": "Save PDF document", "value": "%1"}]})")
                                  .arg(pdf)
                                  .toUtf8();
    const QvnRun trend = runQvn(script);
    ASSERT_EQ(trend.exitCode, 0) << trend.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << trend.err.toStdString();

    const QStringList pages = ventrix::test::pdfPageTexts(pdf);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages.first().contains("Mean indicated pressure")) << pages.first().toStdString();
    EXPECT_TRUE(pages.last().contains("Pmi")) << pages.last().toStdString();
    // A line per measured set: its date, time and the stored Pmi of its cylinders, as the grid shows them.
    for (int key : {1, 2}) {
        const std::vector<Row> mean = rowsOf(ventrix::schema::kMeanDataTable, key);
        ASSERT_EQ(mean.size(), 1u);
        const QDate date = QDate::fromString(mean[0].at("MeasureDate"), Qt::ISODate);
        const QTime time = QTime::fromString(mean[0].at("MeasureTime").left(8), "HH:mm:ss");
        EXPECT_TRUE(pages.first().contains(date.toString("dd/MM/yyyy"))) << pages.first().toStdString();
        EXPECT_TRUE(pages.first().contains(time.toString("HH:mm:ss"))) << pages.first().toStdString();
        for (const Row& cylinder : rowsOf(ventrix::schema::kMeasDataTable, key)) {
            const QString pmi = platform::rtl::FormatFloat("0.0", cylinder.at("Pmi").toDouble());
            EXPECT_TRUE(pages.first().contains(pmi)) << "set " << key << " Pmi " << pmi.toStdString();
        }
    }
}

} // namespace
} // namespace qvnw::test
