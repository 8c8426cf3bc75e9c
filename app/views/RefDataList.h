#pragma once
// The reference data of the open data set: stored sets marked Reference, of its engine or of every engine
// of its type, whose mean indicated power lies within the engine type's RefDataRange percent of the open
// set's, listed in TempRefData.DB (the private folder) by relevance. The current TempRefData.DB row is the
// selected reference, which the diagrams and the tool window read through selectedReference.

#include "app/views/ToolBoxModel.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace qvnw {

class TDM_QVNW;

inline const QString kRefThisEngine = QStringLiteral("This_Eng_Only");
inline const QString kRefAllEnginesOfType = QStringLiteral("All_Eng_Same_Type");

// RefCurvesType of General.DB is "All_Eng_Same_Type".
bool refCurvesFromAllEngines(TDM_QVNW& dm);

// Rebuilds TempRefData.DB for the open data set (the current rows of MeanData.DB and EngineTypes.DB) in
// the order "RelevanceSort", on the row selected before when it is still listed, else on the most relevant.
// An engine type's RefDataRange 0 becomes 3 and is stored. An open set whose MeanPind is not above 0 has
// no candidates (the relevance is a share of it). MeanData.DB and Engines.DB keep their rows and filters.
// A database error passes; the list may then be empty.
void BuildRefDataList(TDM_QVNW& dm, bool allEnginesOfSameType);

// The selected reference data set, or none when the list is empty.
std::optional<ReferenceRow> selectedReference(TDM_QVNW& dm);

// Makes the row of the data set key the selected reference; the most relevant when key is 0 or not listed.
void selectReference(TDM_QVNW& dm, int32_t key);

// "Select reference data" without widgets: the choice of RefCurvesType (an edit of General.DB, posted when
// the dialog closes), the list it builds, and the reference before the dialog, which every close but OK
// brings back.
class RefDataSelectionModel {
public:
    // An empty RefCurvesType becomes "This_Eng_Only" and is stored.
    explicit RefDataSelectionModel(TDM_QVNW& dm);

    QString choice() const;
    // Edits General.DB when the value differs and rebuilds the list for it; the dialog calls it for the
    // stored choice when it opens.
    void setChoice(const QString& value);

    bool hasRows() const;
    bool okEnabled() const { return hasRows(); }
    QString cancelCaption() const { return hasRows() ? QStringLiteral("Cancel") : QStringLiteral("Close"); }

    void close(bool ok);

private:
    TDM_QVNW& dm_;
    int32_t before_ = 0;
};

} // namespace qvnw
