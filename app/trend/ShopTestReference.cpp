/*
 * Asks the shop-test reference for each data-set column of a trend grid. NavbaseReference keeps
 * one procedure per entry point in a map, made at that entry point's first question. askShopTest
 * turns each column's power text into a question and turns the preset -1.0, or an answer that is
 * not finite, into a gap. A library failure empties the line and stops asking.
 */
#include "app/trend/ShopTestReference.h"

#include "app/trend/TrendGrid.h"
#include "platform/rtl/NumberText.h"
#include "shared/general/QVNW_General.h"

#include <cmath>

namespace qvnw {

namespace {
// What the entry point's answer holds until it writes one.
constexpr double kNoAnswer = -1.0;
} // namespace

NavbaseReference::NavbaseReference() = default;
NavbaseReference::~NavbaseReference() = default;

double NavbaseReference::ask(const QString& entryPoint, double power) {
    // operator[] inserts an empty pointer at the first question, which is then filled. A later
    // question finds the procedure already made; if making it threw, the empty pointer stays and
    // the next question tries again.
    std::unique_ptr<DLLProcedure>& procedure = procedures_[entryPoint];
    if (!procedure)
        procedure = std::make_unique<DLLProcedure>(QStringLiteral("navbase.dll"), entryPoint);
    double answer = kNoAnswer;
    // The answer is preset to kNoAnswer, so a procedure that writes nothing returns -1.0.
    procedure->call(power, answer, 0);
    return answer;
}

std::optional<QString> shopTestEntryPoint(const QString& varName) {
    if (varName == QLatin1String("PcompCorr"))
        return QStringLiteral("Ref_Pcomp_power");
    if (varName == QLatin1String("PCylMaxCorr"))
        return QStringLiteral("Ref_Pmax_power");
    return std::nullopt;
}

ShopTestLine askShopTest(ShopTestReference& reference, const QString& entryPoint, const TrendGrid& grid) {
    ShopTestLine line;
    // The loop starts at 1, so column 0 is never asked.
    for (int c = 1; c < grid.columns(); ++c) {
        double power = 0.0;
        // A power that is not a number still adds a gap, so the values stay one per column.
        if (!platform::rtl::TryStrToFloat(grid.cell(c, TrendGrid::powerRow()), power)) {
            line.values << std::nullopt;
            continue;
        }
        try {
            const double answer = reference.ask(entryPoint, power);
            // No answer, or none a pressure can be.
            const bool none = answer == kNoAnswer || !std::isfinite(answer);
            line.values << (none ? std::nullopt : std::optional<double>(answer));
        } catch (const EDLLException& e) {
            // Values already gathered are dropped so that a failed line has none, and break stops
            // further questions.
            line.values.clear();
            line.failure = e.message();
            break;
        }
    }
    return line;
}

} // namespace qvnw
