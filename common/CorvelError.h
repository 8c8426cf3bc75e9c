#pragma once
// TFrm_Error, the sensor/system error box of criticality 2, from which the row's variables are set
// off-line; and the notice each criticality gives besides its error-log row.

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TFrm_Error;
}
class QLabel;
class QPushButton;

namespace platform::db {
class Table;
}

namespace corvel {

class TFrm_Error : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Error(QWidget* parent = nullptr);
    ~TFrm_Error() override;

    // The names array of the row (entries 1 to 9 at positions 0 to 8).
    void setVarNames(const QStringList& names) { varNames_ = names; }
    const QStringList& varNames() const { return varNames_; }

    QLabel* Lbl_ErrMsg() const;
    QPushButton* Cmd_OffLine() const;
    QPushButton* Cmd_Help() const;

    // Sets the named variables off-line, opens the variable-status screen and closes when it closes.
    void Cmd_OffLineClick();
    void Cmd_HelpClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFrm_Error> ui_;
    QStringList varNames_;
};

// The text of the sensor/system error box for a message.
QString sensorErrorText(const QString& message);

// Sets VarType "Off-Line" (and posts) for the names from the first up to the first empty one, nine at
// most; names that VarConfig.DB lacks are skipped. Returns the names it did not find. Raises when a post is
// refused (the edit is cancelled).
QStringList setVariablesOffLine(platform::db::Table& varConfig, const QStringList& names);

// The same on the data module's VarConfig.DB, or on the data folder's file when the module has not
// opened it. Raises when VarConfig.DB cannot be opened.
QStringList setVariablesOffLine(const QStringList& names);

// What the user gets besides the row: 0 a beep, 1 the simple error box, 2 the sensor/system error box
// (names: the row's names array), anything else nothing.
void showErrorNotice(int criticality, const QString& message, const QStringList& names);

} // namespace corvel
