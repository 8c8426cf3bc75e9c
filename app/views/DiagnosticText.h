#pragma once
// The diagnostic text of the open data set: an engine section that checks the operating point against the
// load diagram, and a section per cylinder that compares its results with the engine type's absolute
// limits, with the engine mean and, when the type asks for it, with rules that name likely causes. Built
// as styled lines without widgets; rendered into a text document and stored as rich text in MeanData.DB
// Analysis, which the diagnostics view and the report show.

#include <QList>
#include <QString>

class QTextDocument;

namespace qvnw {

class TDM_QVNW;

struct DiagnosticLine {
    QString text;
    bool heading = false; // 12 pt bold underlined; other lines 10 pt regular
    bool operator==(const DiagnosticLine&) const = default;
};
using DiagnosticLines = QList<DiagnosticLine>;

// The load diagram of an engine type: MCR speed and power, and up to five corner points in percent of them
// (rpm 0 ends the list).
struct LoadDiagram {
    double mcrRpm = 0.0;
    double mcrPower = 0.0;
    int rpm[5] = {};
    int power[5] = {};
};

// The finding of the operating point (engine speed, indicated power) against the diagram: overspeed above
// the last point, overload above the line between two points in logarithmic axes; none otherwise, and
// none when MCR speed or power is not above 0 (nothing to compare with).
DiagnosticLines loadDiagramFindings(const LoadDiagram& diagram, double meanRpm, double meanPower);

// The lines of the open data set (MeanData.DB and MeasData.DB filtered on it, EngineTypes.DB on its type).
// MeasData.DB comes back on the row it was on. A cylinder without a row is left out.
DiagnosticLines buildDiagnosticLines(TDM_QVNW& dm);

// Replaces the document's content by the lines in their styles.
void renderDiagnosticLines(const DiagnosticLines& lines, QTextDocument& doc);

// Builds the lines, renders them into doc and stores doc as rich text in Analysis of the MeanData.DB row.
// A table error passes to the caller; the text is then not stored.
void GenerateAnalysis(TDM_QVNW& dm, QTextDocument& doc);

// A stored Analysis, rich or plain text, into doc.
void readStoredAnalysis(const QString& stored, QTextDocument& doc);

} // namespace qvnw
