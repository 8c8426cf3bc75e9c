/*
 * Builds the diagnostic text for the current data set from the MeasData, MeanData and EngineTypes
 * rows. It renders that text into a QTextDocument and stores it as RTF in MeanData's Analysis
 * field. buildDiagnosticLines produces heading and plain lines: an optional whole-engine
 * load-diagram section, then one section per measured cylinder in display order. Each cylinder
 * section runs absolute-limit checks; with more than one measure row it also runs mean-deviation
 * checks and, when extended diagnostics are on, the Pmax/Pcomp rules. A section with no finding
 * gets "No comments".
 */
#include "app/views/DiagnosticText.h"

#include "app/views/ViewRules.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/richtext/RichText.h"
#include "platform/rtl/NumberText.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace qvnw {

using platform::db::row::number;

namespace {

const QString kIndent = QStringLiteral("   ");

// A finding's value and its limit as text in a number pattern. A value beyond its limit that the pattern
// writes as the limit (3.04 and 3 both "3.0") gets as many more decimals, both, as show that it is beyond
// (three more at the most).
std::pair<QString, QString> valueAndLimitText(const QString& pattern, double value, double limit) {
    const auto text = [](const QString& p, double v) { return platform::rtl::FormatFloat(p, v); };
    std::pair<QString, QString> out{text(pattern, value), text(pattern, limit)};
    // Only patterns made of 0, # and one optional decimal point are widened; any other pattern is
    // returned as first formatted.
    static const QRegularExpression plain(QStringLiteral("^[0#]+(\\.[0#]*)?$"));
    if (!plain.match(pattern).hasMatch())
        return out;
    // Worked example: with pattern "0", a value of 2.96 and a limit of 3 both give "3". "0.0"
    // gives "3.0" twice, and "0.00" gives "2.96" and "3.00", which ends the loop.
    QString finer = pattern.contains(u'.') ? pattern : pattern + u'.';
    for (int extra = 1; extra <= 3 && out.first == out.second; ++extra) {
        finer += u'0';
        out = {text(finer, value), text(finer, limit)};
    }
    return out;
}

QString percentLine(const QString& limitCaption, double value, double limit) {
    const auto [valueText, limitText] = valueAndLimitText(QStringLiteral("0.0"), value, limit);
    return QStringLiteral("Value: ") + valueText + QStringLiteral(" %MCR") + limitCaption + limitText +
           QStringLiteral(" %MCR");
}

// One finding: its lines, then an empty line.
void addFinding(DiagnosticLines& lines, const QStringList& text) {
    // Each line is indented by three spaces, and the empty line separates this finding from the
    // next.
    for (const QString& t : text)
        lines << DiagnosticLine{kIndent + t};
    lines << DiagnosticLine{};
}

enum Direction { Below = 1, Above = 2 };

struct AbsoluteCheck {
    const char* label;
    const char* valueField;
    const char* limitField;
    TUnitKind kind;
    Direction direction;
};

// Angle@Pmax is checked twice, against its minimum below and its maximum above, so early and late
// are separate findings. The value fields are read from MeasData and the limits from EngineTypes.
constexpr AbsoluteCheck kAbsolute[] = {
    {"Maximum cylinder pressure is high", "PCylMax", "PmaxAbs", ukPressure, Above},
    {"Mean indicated pressure is high", "Pmi", "PmiAbs", ukPressure, Above},
    {"Mean pressure rice from Pcomp to Pmax is high", "PmaxPcomp", "PmaxPcompMax", ukPressure, Above},
    {"Angle@Pmax is early", "PCylPos", "PCylPosMin", ukCrankAngle, Below},
    {"Angle@Pmax is late", "PCylPos", "PCylPosMax", ukCrankAngle, Above},
};

struct MeanCheck {
    const char* labelHigh;
    const char* labelLow;
    const char* valueField;
    const char* meanField;
    const char* limitField;
    TUnitKind kind;
    bool fuelOnly;
};

// Each row reports its high label when value minus mean exceeds the limit and its low label when
// mean minus value does; the fuel row runs only for sets with WithFuel.
constexpr MeanCheck kMean[] = {
    {"Maximum cylinder pressure is high", "Maximum cylinder pressure is low", "PCylMax", "MeanPCylMax",
     "PmaxRel", ukPressure, false},
    {"Mean indicated pressure is high", "Mean indicated pressure is low", "Pmi", "MeanPmi", "PmiRel",
     ukPressure, false},
    {"Ignition point is late", "Ignition point is early", "IgnPoint", "MeanIgnPoint", "AignRel", ukCrankAngle,
     false},
    {"Compression pressure is high", "Compression pressure is low", "Pcomp", "MeanPcomp", "PcompRel",
     ukPressure, false},
    {"Expansion pressure is high", "Expansion pressure is low", "Pexp", "MeanPexp", "PexpRel", ukPressure,
     false},
    {"Maximum fuel pressure is high", "Maximum fuel pressure is low", "FuelMax", "MeanFuelMax", "PinjMaxRel",
     ukPressure, true},
};

struct Rule {
    int pmax, pcomp; // -1 low, 0 normal, 1 high
    QStringList lines;
};

// Only these three Pmax/Pcomp combinations have text; every other combination adds no rule
// finding.
const Rule kRules[] = {
    {-1,
     0,
     {QStringLiteral("Pmax is low and Pcomp is normal compared to mean"),
      QStringLiteral("This can be caused by the following:"), QStringLiteral("- Fuel pressure too low"),
      QStringLiteral("- Defective fuel valve"), QStringLiteral("- Bad fuel (bad ignition properties)")}},
    {1,
     0,
     {QStringLiteral("Pmax is high and Pcomp is normal compared to mean"),
      QStringLiteral("This can be caused by the following:"), QStringLiteral("- VIT index is wrong"),
      QStringLiteral("- Fuel pump lead too large")}},
    {-1,
     -1,
     {QStringLiteral("Pmax is low and Pcomp is low compared to mean"),
      QStringLiteral("This can be caused by the following:"), QStringLiteral("- Piston ring damage"),
      QStringLiteral("- Exhaust valve seat leakage"), QStringLiteral("- Piston crown burnt"),
      QStringLiteral("- Low scav. air pressure due to fouling of exhaust or air system")}},
};

int side(double deviation, double limit) {
    // Worked example: with limit 3, deviation 5 gives 1, -5 gives -1, and exactly 3 gives 0,
    // because the comparison is strict.
    return deviation > limit ? 1 : deviation < -limit ? -1 : 0;
}

class CylinderChecks {
public:
    CylinderChecks(TDM_QVNW& dm, DiagnosticLines& lines) : dm_(dm), lines_(lines) {}

    bool absolute() {
        bool found = false;
        for (const AbsoluteCheck& c : kAbsolute) {
            const double value = number(dm_.TBL_Measure, c.valueField);
            const double limit = number(dm_.TBL_EngineTypes, c.limitField);
            // A limit of 0 switches the check off. Otherwise, for example, PmaxAbs 150 with a
            // measured 152 is reported as high.
            if (limit == 0 || !(c.direction == Above ? value > limit : value < limit))
                continue;
            addFinding(lines_, {QString::fromLatin1(c.label) + QStringLiteral(" compared to absolute limit"),
                                valueLine(c.kind, value, limit)});
            found = true;
        }
        return found;
    }

    bool mean(bool withFuel) {
        bool found = false;
        for (const MeanCheck& c : kMean) {
            if (c.fuelOnly && !withFuel)
                continue;
            const double value = number(dm_.TBL_Measure, c.valueField);
            const double mean = number(dm_.TBL_Mean, c.meanField);
            const double limit = number(dm_.TBL_EngineTypes, c.limitField);
            if (limit == 0)
                continue;
            // Worked example: value 140, mean 135 and limit 4 give high, and the line shows the
            // deviation 5 against the limit 4.
            const bool high = value - mean > limit;
            if (!high && !(mean - value > limit))
                continue;
            addFinding(lines_, {QString::fromLatin1(high ? c.labelHigh : c.labelLow) +
                                    QStringLiteral(" compared to mean"),
                                valueLine(c.kind, high ? value - mean : mean - value, limit)});
            found = true;
        }
        return found;
    }

    // The limits here have no switch-off: 0 makes every deviation count.
    bool rules() {
        platform::db::Table& measure = dm_.TBL_Measure;
        platform::db::Table& mean = dm_.TBL_Mean;
        platform::db::Table& types = dm_.TBL_EngineTypes;
        const int pmax =
            side(number(measure, "PCylMax") - number(mean, "MeanPCylMax"), number(types, "PmaxRel"));
        const int pcomp =
            side(number(measure, "Pcomp") - number(mean, "MeanPcomp"), number(types, "PcompRel"));
        bool found = false;
        for (const Rule& r : kRules) {
            if (r.pmax != pmax || r.pcomp != pcomp)
                continue;
            addFinding(lines_, r.lines);
            found = true;
        }
        return found;
    }

private:
    // Value and limit are converted with the same factor and format pattern from the unit kind, so
    // both appear in the display unit; the unit is appended only when one is defined.
    QString valueLine(TUnitKind kind, double value, double limit) {
        double factor = 1.0;
        QString format, unit;
        dm_.GetUnitConversion(kind, factor, format);
        dm_.GetUnitDisplayString(kind, unit);
        auto [valueText, limitText] = valueAndLimitText(format, value * factor, limit * factor);
        if (!unit.isEmpty()) {
            valueText += u' ' + unit;
            limitText += u' ' + unit;
        }
        return QStringLiteral("Value: ") + valueText + QStringLiteral("  Limit: ") + limitText;
    }

    TDM_QVNW& dm_;
    DiagnosticLines& lines_;
};

// The five load-diagram points are read as whole numbers; loadDiagramFindings compares them with
// percentages of MCR speed and power.
LoadDiagram readLoadDiagram(platform::db::Table& types) {
    LoadDiagram d;
    d.mcrRpm = number(types, "MCRRpm");
    d.mcrPower = number(types, "MCRPower");
    for (int k = 0; k < 5; ++k) {
        d.rpm[k] = types.FieldByName(QStringLiteral("LoadDiagRpm%1").arg(k + 1)).AsInteger();
        d.power[k] = types.FieldByName(QStringLiteral("LoadDiagPower%1").arg(k + 1)).AsInteger();
    }
    return d;
}

void closeSection(DiagnosticLines& lines, bool found) {
    if (!found)
        addFinding(lines, {QStringLiteral("No comments")});
}

} // namespace

DiagnosticLines loadDiagramFindings(const LoadDiagram& d, double meanRpm, double meanPower) {
    DiagnosticLines lines;
    // A zero, negative or NaN MCR value gives no findings, which also keeps the divisions below
    // from running on zero.
    if (!(d.mcrRpm > 0) || !(d.mcrPower > 0))
        return lines;
    const double rpm = meanRpm / d.mcrRpm * 100.0;
    const double power = meanPower / d.mcrPower * 100.0;
    const auto R = [&d](int k) { return double(d.rpm[k - 1]); };
    const auto P = [&d](int k) { return double(d.power[k - 1]); };
    // Below the first point's speed, nothing is reported.
    if (R(1) > rpm)
        return lines;
    // Trailing zero speeds are unused points. For example, speeds {60, 80, 95, 100, 0} make last
    // 4.
    int last = 5;
    while (last >= 1 && d.rpm[last - 1] == 0)
        --last;
    if (last < 1)
        return lines;
    // Above the last used point, only overspeed is reported and the overload search is skipped.
    if (R(last) < rpm) {
        addFinding(lines, {QStringLiteral("Engine overspeed"),
                           percentLine(QStringLiteral("  Limit: "), rpm, R(last))});
        return lines;
    }
    // The segment ending at the last point is not searched.
    for (int k = last - 1; k >= 2; --k) {
        if (!(R(k - 1) <= rpm && rpm < R(k)))
            continue;
        // The limit is the power law P = a·R^b through points k-1 and k. Example: points (80, 70)
        // and (95, 90) give b ≈ 1.462, so at 85 % speed the limit is 70·(85/80)^b ≈ 76.5 % power.
        const double b = (std::log(P(k)) - std::log(P(k - 1))) / (std::log(R(k)) - std::log(R(k - 1)));
        const double a = std::exp(std::log(P(k - 1)) - b * std::log(R(k - 1)));
        const double limit = std::exp(std::log(a) + b * std::log(rpm));
        if (power > limit)
            addFinding(lines, {QStringLiteral("Engine overload"),
                               percentLine(QStringLiteral("  Limit at this rpm: "), power, limit)});
        // A speed falls in at most one segment, so the search stops at the first match, whether or
        // not it found overload.
        break;
    }
    return lines;
}

DiagnosticLines buildDiagnosticLines(TDM_QVNW& dm) {
    DiagnosticLines lines;
    platform::db::Table& measure = dm.TBL_Measure;
    platform::db::Table& mean = dm.TBL_Mean;
    platform::db::Table& types = dm.TBL_EngineTypes;
    platform::db::SavedCursorState saved(measure);
    // With a single measure row, only the absolute checks run in each cylinder section, and the
    // load-diagram section is left out.
    const int rows = measure.RecordCount();

    if (rows > 1 && types.FieldByName(QStringLiteral("IncludeLoadDiagram")).AsBoolean()) {
        lines << DiagnosticLine{QStringLiteral("Complete engine"), true};
        const DiagnosticLines found =
            loadDiagramFindings(readLoadDiagram(types), number(mean, "MeanRPM"), number(mean, "MeanPindACC"));
        lines << found;
        closeSection(lines, !found.isEmpty());
    }

    const bool withFuel = mean.FieldByName(QStringLiteral("WithFuel")).AsBoolean();
    const bool extended = types.FieldByName(QStringLiteral("ExtenedDiagnostics")).AsBoolean();
    CylinderChecks checks(dm, lines);
    // A crank with no MeasData row is skipped, with no heading.
    for (int crank : measuredCranksInDisplayOrder(dm)) {
        if (!measure.Locate(QStringLiteral("CylinderNo"), crank))
            continue;
        QString id;
        dm.CylNoCrankToCylDisplayID(crank, id);
        lines << DiagnosticLine{QStringLiteral("Cylinder ") + id, true};
        bool found = checks.absolute();
        if (rows > 1) {
            // Each check is called before the || so a finding already made does not short-circuit
            // the later checks and drop their lines.
            found = checks.mean(withFuel) || found;
            if (extended)
                found = checks.rules() || found;
        }
        closeSection(lines, found);
    }
    return lines;
}

void renderDiagnosticLines(const DiagnosticLines& lines, QTextDocument& doc) {
    doc.clear();
    QTextCursor cursor(&doc);
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    plain.setFontWeight(QFont::Normal);
    plain.setFontUnderline(false);
    QTextCharFormat heading = plain;
    heading.setFontPointSize(12);
    heading.setFontWeight(QFont::Bold);
    heading.setFontUnderline(true);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QTextCharFormat& format = lines[i].heading ? heading : plain;
        // The first line goes into the document's existing block; each later line opens a new
        // block, so there is no leading empty paragraph.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), format);
        // Setting the block's char format gives empty lines, which insert no text, the same size
        // as the lines around them.
        cursor.setBlockCharFormat(format);
        cursor.insertText(lines[i].text, format);
    }
}

void GenerateAnalysis(TDM_QVNW& dm, QTextDocument& doc) {
    renderDiagnosticLines(buildDiagnosticLines(dm), doc);
    const QString stored = platform::richtext::writeRtfText(doc);
    // The generated text replaces the Analysis field of whichever MeanData row the cursor is on.
    platform::db::editAndPost(
        dm.TBL_Mean, [&] { dm.TBL_Mean.FieldByName(QStringLiteral("Analysis")).setAsString(stored); });
}

void readStoredAnalysis(const QString& stored, QTextDocument& doc) {
    // Fills doc from the RTF text stored by GenerateAnalysis.
    platform::richtext::readRtf(stored, doc);
}

} // namespace qvnw
