#pragma once
// The sensor test's run against the simulated boxes on a pseudo-terminal (RunFixture), with waits on the
// scaled time line for its loggings, and its reports printed to a PDF file instead of a printer.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTest.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"

#include "platform/desktop/Printers.h"
#include "platform/time/Wait.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "tests/support/PdfText.h"

#include <QFile>
#include <QPrinter>
#include <gtest/gtest.h>

#include <memory>

namespace rt6000::test {

using ST = TRt6000SensorTest;

inline constexpr qint64 kWaitMs = 600000; // scaled: 12 s of real time

class SensorTestRun : public RunFixture {
protected:
    static bool waitFor(const std::function<bool()>& condition) {
        return platform::time::waitUntil(condition, kWaitMs);
    }
    static bool waitForLoggings(const ST& t, int n) {
        return waitFor([&] { return t.logCount() >= n && t.state() == ST::Running; });
    }
    // Stops the run and waits until the start delay has passed.
    static void stopAndSettle(ST& t) {
        t.Stop();
        ASSERT_TRUE(waitFor([&] { return t.startEnabled(); }));
    }
    // One "ANA" reading of the portable datalogger: C0 and C1 as given, C2 0.4 V, the supplies at 24 V, 5 V
    // and -5 V after scaling.
    static std::array<double, 8> portableRead(double c0, double c1) {
        return {c0, c1, 0.4, 2.1818, 0, 2.2727, 0.4545, 0};
    }
    // Starts the run on the page and waits for n loggings.
    static bool runOn(ST& t, ST::Page page, int n) {
        t.showPage(page);
        t.Start();
        return waitForLoggings(t, n);
    }
    int countOf(const QString& body) const { return int(sentBodies().filter(body).size()); }
    // The box set up and answering, except that it measures no speed ("RPM" answers an error).
    void startWithoutSpeed() {
        configure();
        ventrix::sim::Scenario s = scenario();
        s.faults.push_back({"RPM", 0, ventrix::sim::FaultKind::Err, 0, {}});
        start(s);
    }
    QString commLog() const {
        QFile f(root_.filePath("program") + "/RT6000CommLog.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

class SensorTestReports : public SensorTestRun {
protected:
    // Reports go to this PDF file instead of a printer.
    void printTo(const QString& pdf) {
        printers = std::make_unique<platform::os::Printers::Override>(QStringList{"Office"});
        ventrix::dataloggerkit::setReportPrinterSetup([pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        });
    }
    std::unique_ptr<platform::os::Printers::Override> printers;
    void TearDown() override {
        ventrix::dataloggerkit::setReportPrinterSetup({});
        printers.reset();
        SensorTestRun::TearDown();
    }
    // The printed lines of a PDF, each as its words, so the columns' spacing does not matter.
    static QList<QStringList> words(const QString& pdf, int* pageCount = nullptr) {
        const QStringList pages = ventrix::test::pdfPageTexts(pdf);
        if (pageCount)
            *pageCount = int(pages.size());
        QList<QStringList> lines;
        for (const QString& page : pages)
            for (const QString& line : page.split(u'\n'))
                lines << line.split(u' ', Qt::SkipEmptyParts);
        return lines;
    }
};

} // namespace rt6000::test
