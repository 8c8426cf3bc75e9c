/*
 * Builds and keeps TempRefData.DB, the list of candidate reference data sets for the open data
 * set. BuildRefDataList empties the table and opens private cursors beside MeanData and Engines.
 * It filters the stored rows to the wanted engines and to Reference=True, and compares each row's
 * mean indicated power with the open set's to decide whether to append it. It then switches to the
 * RelevanceSort index and goes back to the row that was selected before. RefDataSelectionModel
 * leaves a General.DB edit open through setChoice and only settles it in close, which also puts
 * back the earlier selection on any close other than OK.
 */
#include "app/views/RefDataList.h"

#include "platform/rtl/NumberText.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <cmath>

namespace qvnw {

using platform::db::Table;

namespace {

// The percentage written into an engine type whose RefDataRange is 0.
constexpr int kDefaultRange = 3;

// A cursor of its own on a table of the main data module, so the module's cursors keep filter and row.
void openBeside(Table& own, const Table& of) {
    // The private cursor shares session, database and table with the module's table, so the filter
    // and Locate calls below do not move the module's cursor.
    own.setSession(of.session());
    own.setDatabaseName(of.DatabaseName());
    own.setTableName(of.TableName());
    own.Open();
}

int32_t currentKey(Table& refs) {
    // Returns 0 for an inactive or empty list, and selectReference treats 0 as "no reference".
    return refs.Active() && !refs.IsEmpty() ? refs.FieldByName(QStringLiteral("MeasureKey")).AsInteger() : 0;
}

// "EngineNo=a OR EngineNo=b ..." over the engines of the open set's type; its own engine alone when it is
// not found. The type's name goes into the filter as a quoted value, which the filter binds.
QString engineCondition(Table& engines, int32_t engineNo, bool allOfType) {
    const QString own = QStringLiteral("EngineNo=") + QString::number(engineNo);
    // Without the all-engines choice, or when the open engine's row is not found, only the open
    // engine itself is matched.
    if (!allOfType || !engines.Locate(QStringLiteral("IDNumber"), engineNo))
        return own;
    engines.setFilter(QStringLiteral("EngineType=") +
                      platform::rtl::QuotedStr(engines.FieldByName(QStringLiteral("EngineType")).AsString()));
    engines.setFiltered(true);
    QStringList terms;
    // Each engine of the type adds one term, the open engine included; engines 4 and 7 give
    // "EngineNo=4 OR EngineNo=7".
    for (engines.First(); !engines.Eof(); engines.Next())
        terms << QStringLiteral("EngineNo=") +
                     QString::number(engines.FieldByName(QStringLiteral("IDNumber")).AsInteger());
    // The filter is removed again so that the later Lookup of candidate engine names can reach
    // every engine.
    engines.setFiltered(false);
    return terms.isEmpty() ? own : terms.join(QStringLiteral(" OR "));
}

} // namespace

bool refCurvesFromAllEngines(TDM_QVNW& dm) {
    Table& general = dm.TBL_General;
    return general.Active() && !general.IsEmpty() &&
           general.FieldByName(QStringLiteral("RefCurvesType")).AsString() == kRefAllEnginesOfType;
}

void BuildRefDataList(TDM_QVNW& dm, bool allEnginesOfSameType) {
    Table& refs = dm.TBL_TempRefData;
    // Read before EmptyTable so the same reference can be selected again after the rebuild.
    const int32_t remembered = currentKey(refs);
    if (!refs.Active())
        dm.activateDeclared(refs, true);
    refs.setIndexName(QString());
    refs.EmptyTable();

    Table& open = dm.TBL_Mean;
    Table& types = dm.TBL_EngineTypes;
    // Without a current mean row or engine type the list stays empty, but the index and the
    // selection are still set below.
    if (open.Active() && !open.IsEmpty() && types.Active() && !types.IsEmpty()) {
        Table mean, engines;
        openBeside(mean, open);
        openBeside(engines, dm.TBL_Engines);

        if (types.FieldByName(QStringLiteral("RefDataRange")).AsInteger() == 0)
            platform::db::editAndPost(types, [&] {
                types.FieldByName(QStringLiteral("RefDataRange")).setAsInteger(kDefaultRange);
            });
        // The percentage becomes a fraction: 3 gives 0.03.
        const double range = types.FieldByName(QStringLiteral("RefDataRange")).AsInteger() / 100.0;

        const int32_t engineNo = open.FieldByName(QStringLiteral("EngineNo")).AsInteger();
        // The condition is bracketed before AND, so a list of OR terms is joined correctly:
        // "(EngineNo=4 OR EngineNo=7) AND Reference=True".
        mean.setFilter(QLatin1Char('(') + engineCondition(engines, engineNo, allEnginesOfSameType) +
                       QStringLiteral(") AND Reference=True"));
        mean.setFiltered(true);

        const double cur = open.FieldByName(QStringLiteral("MeanPind")).AsFloat();
        const int32_t key = open.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
        // Relevance is a share of cur: without power there is nothing to compare with.
        for (mean.First(); cur > 0 && !mean.Eof(); mean.Next()) {
            const double p = mean.FieldByName(QStringLiteral("MeanPInd")).AsFloat();
            const int32_t candidate = mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
            // Example: cur 1000 and p 1020 give share 0.02, so with range 0.03 the row is kept
            // with relevance 98.
            const double share = std::abs(p - cur) / cur;
            // Shares equal to or above the range are skipped, and so is the open data set's own
            // row.
            if (!(range > share) || candidate == key)
                continue;
            const int32_t candidateEngine = mean.FieldByName(QStringLiteral("EngineNo")).AsInteger();
            // An engine missing from Engines gives an invalid variant and an empty engine name.
            const QVariant name =
                engines.Lookup(QStringLiteral("IDNumber"), {candidateEngine}, QStringLiteral("Name"));
            platform::db::appendAndPost(refs, [&] {
                refs.FieldByName(QStringLiteral("MeasureKey")).setAsInteger(candidate);
                refs.FieldByName(QStringLiteral("EngineNo")).setAsInteger(candidateEngine);
                refs.FieldByName(QStringLiteral("EngineName"))
                    .setAsString(name.isValid() ? name.toString() : QString());
                refs.FieldByName(QStringLiteral("MeasureDate"))
                    .setAsDateTime(mean.FieldByName(QStringLiteral("MeasureDate")).AsDateTime());
                refs.FieldByName(QStringLiteral("MeasureTime"))
                    .setAsDateTime(mean.FieldByName(QStringLiteral("MeasureTime")).AsDateTime());
                refs.FieldByName(QStringLiteral("MeanPInd")).setAsFloat(p);
                refs.FieldByName(QStringLiteral("Relevance")).setAsFloat(100.0 - share * 100.0);
            });
        }
    }
    refs.setIndexName(QStringLiteral("RelevanceSort"));
    // Goes back to the remembered row, or to the first row in relevance order.
    selectReference(dm, remembered);
}

void selectReference(TDM_QVNW& dm, int32_t key) {
    Table& refs = dm.TBL_TempRefData;
    if (!refs.Active())
        return;
    // A failed Locate leaves the cursor where it was, so the first row is chosen explicitly.
    if (key == 0 || !refs.Locate(QStringLiteral("MeasureKey"), key))
        refs.First();
}

std::optional<ReferenceRow> selectedReference(TDM_QVNW& dm) {
    Table& refs = dm.TBL_TempRefData;
    if (!refs.Active() || refs.IsEmpty())
        return std::nullopt;
    return ReferenceRow{refs.FieldByName(QStringLiteral("EngineName")).AsString(),
                        refs.FieldByName(QStringLiteral("MeasureDate")).AsDateTime().date(),
                        refs.FieldByName(QStringLiteral("MeasureTime")).AsDateTime().time(),
                        refs.FieldByName(QStringLiteral("MeasureKey")).AsInteger()};
}

RefDataSelectionModel::RefDataSelectionModel(TDM_QVNW& dm) : dm_(dm) {
    Table& general = dm.TBL_General;
    // The default is posted right away, so choice() never returns an empty value afterwards.
    if (general.FieldByName(QStringLiteral("RefCurvesType")).AsString().isEmpty())
        platform::db::editAndPost(general, [&] {
            general.FieldByName(QStringLiteral("RefCurvesType")).setAsString(kRefThisEngine);
        });
    // Saved at construction so close(false) can put back the reference that was selected before
    // the dialog opened.
    before_ = currentKey(dm.TBL_TempRefData);
}

QString RefDataSelectionModel::choice() const {
    return dm_.TBL_General.FieldByName(QStringLiteral("RefCurvesType")).AsString();
}

void RefDataSelectionModel::setChoice(const QString& value) {
    Table& general = dm_.TBL_General;
    // The edit is opened only once and left open; close posts or cancels it.
    if (choice() != value) {
        if (general.State() != platform::db::DataSetState::Edit)
            general.Edit();
        general.FieldByName(QStringLiteral("RefCurvesType")).setAsString(value);
    }
    // Rebuilds even when the value is unchanged, so every call refreshes the list.
    BuildRefDataList(dm_, value == kRefAllEnginesOfType);
}

bool RefDataSelectionModel::hasRows() const {
    return dm_.TBL_TempRefData.Active() && !dm_.TBL_TempRefData.IsEmpty();
}

void RefDataSelectionModel::close(bool ok) {
    Table& general = dm_.TBL_General;
    // Only an edit that actually changed something is posted; an untouched open edit is cancelled.
    if (general.State() == platform::db::DataSetState::Edit && general.Modified())
        platform::db::postOrRaise(general);
    else if (general.State() == platform::db::DataSetState::Edit)
        general.Cancel();
    if (!ok)
        selectReference(dm_, before_);
}

} // namespace qvnw
