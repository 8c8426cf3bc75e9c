// Every hint is shown by the program's own filter, which fixes how long it stays.
#include "platform/ui/Hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Records whether the widget itself still received the hint request.
class HintTarget : public QWidget {
public:
    bool sawToolTip = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip)
            sawToolTip = true;
        return QWidget::event(e);
    }
};

bool sendHint(QWidget& w) {
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)));
    return QApplication::sendEvent(&w, &help);
}

TEST(Hints, FilterShowsEveryHintItselfOnceThePauseIsSet) {
    HintTarget plain;
    plain.setToolTip("before");
    plain.show();
    sendHint(plain);
    EXPECT_TRUE(plain.sawToolTip) << "without a pause Qt's own handling applies";

    setHintHidePause(5000);
    EXPECT_EQ(hintHidePause(), 5000);
    HintTarget target;
    target.setToolTip("Measure engine");
    target.show();
    EXPECT_TRUE(sendHint(target));
    EXPECT_FALSE(target.sawToolTip);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Measure engine");
    QToolTip::hideText();

    // A widget without a hint of its own keeps Qt's handling (its parent may have one).
    HintTarget silent;
    silent.show();
    sendHint(silent);
    EXPECT_TRUE(silent.sawToolTip);
    setHintHidePause(0);
}

} // namespace
} // namespace platform::ui
