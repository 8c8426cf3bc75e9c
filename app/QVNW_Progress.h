#pragma once
// The start-up progress window: the main window shows it while it loads a second-generation datalogger's
// tables and steps its bar from 0 to 5.

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TFRM_Progress;
}

namespace qvnw {

class TFRM_Progress : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 36;

    // The caption gets programFile's FileVersion appended.
    explicit TFRM_Progress(const QString& programFile, QWidget* parent = nullptr);
    ~TFRM_Progress() override;

    // Advances the bar by its step, stopping at the maximum, and paints it at once: start-up runs no event
    // loop between its steps.
    void stepIt();
    // Sets the bar, kept within its range.
    void setPosition(int position);
    int position() const;
    int minimum() const;
    int maximum() const;
    int step() const;
    QString statusText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TFRM_Progress> ui;
    int step_ = 1;
};

} // namespace qvnw
