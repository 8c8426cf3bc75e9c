#pragma once
// Runs one golden case the way a measurement calculates its data set, on real tables in a private data
// folder, and returns the results as the expected file holds them.

#include "tools/calc_golden/GoldenCase.h"

#include <QJsonObject>
#include <memory>

namespace qvnw {
class TDM_QVNW;
}

namespace ventrix::golden {

// One case on its own tables: the constructor builds the data folder and fills it, calculate() runs the
// calculation as a measurement does (it may run again: a recalculation of the same rows), results() reads
// what it wrote. The world (environment, alias, registry) belongs to the object while it lives.
class CaseRun {
public:
    // Raises CaseError when the tables refuse a row or field of the case.
    explicit CaseRun(const GoldenCase& goldenCase);
    ~CaseRun();
    CaseRun(const CaseRun&) = delete;
    CaseRun& operator=(const CaseRun&) = delete;

    void calculate();
    QJsonObject results() const;
    qvnw::TDM_QVNW& dataModule();

private:
    struct State;
    GoldenCase case_;
    std::unique_ptr<State> state_;
};

// Builds the data folder (TEMP, XDG_CONFIG_HOME and the alias "QVN" private to the run; ProgramMode 0),
// fills the tables from the case, calculates every cylinder in case order and, when asked, the engine
// means. Raises CaseError when the tables refuse a row or field of the case; other failures raise their own
// exception. Needs a QApplication (error boxes go through the dialog seam, which the run answers with OK).
QJsonObject runCase(const GoldenCase& goldenCase);

} // namespace ventrix::golden
