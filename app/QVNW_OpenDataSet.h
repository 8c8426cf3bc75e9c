#pragma once
// "Open data set": pick an engine and one of its data sets, mark sets as reference sets or delete them.
// Works on the main data module's Engines.DB and MeanData.DB cursors; on closing it leaves MeanData.DB and
// MeasData.DB filtered on the chosen set, Engines.DB and EngineTypes.DB on its engine and type, and sets
// OpenMeasureKey.

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TFRM_OpenDataSet;
}
namespace platform::db {
class EventLink;
class TableModel;
} // namespace platform::db
namespace qvnw {

class TDM_QVNW;

// The "Show:" choices.
enum class DataSetShow { DataAndReference = 0, DataOnly = 1, ReferenceOnly = 2 };

// "EngineNo=3 and MeasureKey > 0" and the choice's extra condition.
QString dataSetListFilter(int engineNo, DataSetShow show);
// "2 data and reference sets found for \"ME Port\"", and "No data or reference sets found for ..." for an
// empty list.
QString dataSetListCaption(int count, DataSetShow show, const QString& engineName);
QString dataSetListEmptyText(DataSetShow show, const QString& engineName);

class TFRM_OpenDataSet : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 22;

    explicit TFRM_OpenDataSet(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_OpenDataSet() override;

    // Closing with OK opens the highlighted set; any other way reopens the set that was open before.
    void done(int result) override;

    void setShow(DataSetShow show);
    void BTN_DeleteClick();
    void BTN_ReferenceClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TBL_EnginesAfterScroll();
    void TBL_MeanAfterScroll();
    void RefreshDataSetList();
    void locateDataSet(int32_t key);
    // The list as wide as its visible columns, so that none lies past its edge.
    void fitGridToColumns();
    void finishClose(bool ok);

    std::unique_ptr<Ui::TFRM_OpenDataSet> ui;
    qvnw::TDM_QVNW& dm_;
    int32_t startKey_;
    bool closed_ = false;
    platform::db::TableModel* engines_ = nullptr;
    platform::db::TableModel* sets_ = nullptr;
    std::unique_ptr<platform::db::EventLink> enginesScrolled_;
    std::unique_ptr<platform::db::EventLink> meanScrolled_;
};

// Creates the dialog, shows it modally and frees it; true when it was closed with OK.
bool runOpenDataSet(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr);

} // namespace qvnw
