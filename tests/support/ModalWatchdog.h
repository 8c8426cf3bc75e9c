#pragma once
// Closes any real modal window (or popup menu) that stays open longer than the grace time and fails the
// running test, so a dialog shown past the dialog seam cannot hang a test run.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ventrix::test {

class ModalWatchdog : public QObject {
public:
    explicit ModalWatchdog(int graceMs = 3000, int checkMs = 50);
    int closedCount() const { return closed_; }

private:
    void check();

    QTimer timer_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
    int graceMs_;
    int closed_ = 0;
};

} // namespace ventrix::test
