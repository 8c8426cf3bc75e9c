// calc_golden <case.json>: runs one golden calculation case and prints its results as one JSON object.
// Exit 0 with the results, 2 for bad input (unreadable file, bad JSON, unknown field, a row the tables
// refuse), 1 when the run itself failed.

#include "tools/calc_golden/GoldenCase.h"
#include "tools/calc_golden/GoldenRun.h"

#include <QApplication>
#include <QJsonDocument>
#include <cstdio>

int main(int argc, char** argv) {
    // Nothing is ever shown: error boxes are answered through the dialog seam.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: calc_golden <case.json>\n");
        return 2;
    }
    const QString path = args[1];
    ventrix::golden::GoldenCase goldenCase;
    try {
        goldenCase = ventrix::golden::loadCase(path); // its messages name the file
    } catch (const ventrix::golden::CaseError& e) {
        std::fprintf(stderr, "calc_golden: bad case: %s\n", e.what());
        return 2;
    }
    try {
        const QJsonObject results = ventrix::golden::runCase(goldenCase);
        const QByteArray text = QJsonDocument(results).toJson(QJsonDocument::Indented);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        return 0;
    } catch (const ventrix::golden::CaseError& e) {
        std::fprintf(stderr, "calc_golden: bad case: %s: %s\n", qPrintable(path), e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calc_golden: %s: the run failed: %s\n", qPrintable(path), e.what());
        return 1;
    }
}
