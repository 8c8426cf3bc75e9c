#pragma once
// The about box: product, version and program mode, vessel, database path and datalogger.

#include "base/programmode/ProgramMode.h"
#include "platform/ui/Types.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TFRM_About;
}

namespace qvnw {

// What the about box shows, gathered by its caller (the main window reads the vessel's General.DB row and
// the database alias), so the box itself reads no table.
struct AboutInputs {
    QString programFile; // the file whose version block is shown (the running program)
    qvnw::ProgramMode programMode = qvnw::ProgramMode::Normal;
    QString shipName;       // General.DB ShipName
    QString databasePath;   // path of aboutDatabaseAlias(programMode)
    QString dataloggerType; // General.DB DataloggerType
};

// "QVNMaster" in the office modes (2 and 4), else "QVN": the alias whose path the box shows.
QString aboutDatabaseAlias(qvnw::ProgramMode programMode);
// "Version " + fileVersion + " - " + the mode's name.
QString aboutVersionText(const QString& fileVersion, qvnw::ProgramMode programMode);

class TFRM_About : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 50;

    explicit TFRM_About(const AboutInputs& inputs, QWidget* parent = nullptr);
    ~TFRM_About() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TFRM_About> ui;
};

// Creates the about box, shows it modally and frees it; returns how it was closed.
platform::ui::ModalResult showAboutBox(const AboutInputs& inputs, QWidget* parent = nullptr);

} // namespace qvnw
