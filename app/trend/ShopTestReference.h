#pragma once
// The shop-test reference of the ISO-corrected compression and maximum pressures: what the engine gave on
// its test bed at a power, asked from an outside library for each data set of the trend.

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace qvnw {

class DLLProcedure;
class TrendGrid;

// Answers an entry point ("Ref_Pcomp_power", "Ref_Pmax_power") for a power in the display unit. The
// answer is -1.0, the preset, when the entry point gave none. Raises EDLLException when it cannot be
// reached.
class ShopTestReference {
public:
    virtual ~ShopTestReference() = default;
    virtual double ask(const QString& entryPoint, double power) = 0;
};

// The library "navbase.dll" of the program folder, loaded at the first question of an entry point and
// kept for the next ones (a trend asks once per data set); one that failed to load is tried again at the
// next question. Never one of a vessel's data folder: a data folder arrives from other ships and offices,
// and a library there would run as the program.
class NavbaseReference : public ShopTestReference {
public:
    NavbaseReference();
    ~NavbaseReference() override;
    double ask(const QString& entryPoint, double power) override;

private:
    std::map<QString, std::unique_ptr<DLLProcedure>> procedures_;
};

// The entry point of a variable that has a shop-test line: "Ref_Pcomp_power" for "PcompCorr",
// "Ref_Pmax_power" for "PCylMaxCorr"; none for the others.
std::optional<QString> shopTestEntryPoint(const QString& varName);

// The reference of each data-set column of the grid for the power it shows. A column whose power is no
// number, or whose reference gave no answer (-1.0), has none: a gap in the line, never a point. When the
// entry point cannot be reached the line has no values at all and failure says why (asked once, not per
// column).
struct ShopTestLine {
    QList<std::optional<double>> values;
    QString failure;
};
ShopTestLine askShopTest(ShopTestReference& reference, const QString& entryPoint, const TrendGrid& grid);

} // namespace qvnw
