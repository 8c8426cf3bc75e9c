// The tool window holds its texts whatever font the machine gives it: on every page no label, button, group
// title or list item is cut, measured with each widget's own font, under the family "Arial" resolves to,
// under the widest other family installed, and at a larger size.

#include "app/views/QVNW_ToolBox.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using qvnw::ToolPage;

struct FontCase {
    QString family;
    int points;
};

// The families that write Latin text and scale smoothly, as a machine may pick for "Arial".
QStringList latinFamilies() {
    QStringList out;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
        if (QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isPrivateFamily(family))
            out << family;
    return out;
}

// The texts of the tool window, measured to find the family that needs the most room.
int widthOf(const QString& family) {
    return QFontMetrics(QFont(family, 9))
        .horizontalAdvance(
            QStringLiteral("Engine mean Ref. data Load template Existing offset: Save offset"));
}

std::vector<FontCase> fontCases() {
    const QString arial = QFontInfo(QFont(QStringLiteral("Arial"), 9)).family();
    // Another family as well, the one that needs the most room; a machine with one family has only it.
    QString widest;
    for (const QString& family : latinFamilies())
        if (family != arial && (widest.isEmpty() || widthOf(family) > widthOf(widest)))
            widest = family;
    std::vector<FontCase> cases{{arial, 9}, {arial, 12}};
    if (!widest.isEmpty())
        cases.push_back({widest, 9});
    return cases;
}

// The room a button gives its text: the style's contents rectangle, less the icon.
int textRoom(QAbstractButton& button) {
    QStyle* style = button.style();
    QRect contents;
    if (qobject_cast<QCheckBox*>(&button) || qobject_cast<QRadioButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        contents = style->subElementRect(qobject_cast<QCheckBox*>(&button) ? QStyle::SE_CheckBoxContents
                                                                           : QStyle::SE_RadioButtonContents,
                                         &option, &button);
    } else {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    }
    int room = contents.width();
    if (!button.icon().isNull())
        room -= button.iconSize().width() + 4;
    return room;
}

// Every text of root's visible widgets that its widget cannot show whole, by the widget's own font. Qt's
// own parts of the window (title-bar buttons) are not ours.
QStringList cutTexts(QWidget& root) {
    QStringList cut;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root) || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        const QString name = w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            const int need = label->fontMetrics().horizontalAdvance(label->text());
            const int have = label->contentsRect().width() - 2 * label->margin();
            if (need > have)
                cut << QStringLiteral("label %1 \"%2\": %3 > %4")
                           .arg(name, label->text())
                           .arg(need)
                           .arg(have);
            if (label->fontMetrics().height() > label->contentsRect().height())
                cut << QStringLiteral("label %1 \"%2\": %3 high in %4")
                           .arg(name, label->text())
                           .arg(label->fontMetrics().height())
                           .arg(label->contentsRect().height());
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            // A tool button asks for no more than its text or icon and their margins.
            if (tool->sizeHint().width() > tool->width())
                cut << QStringLiteral("tool button %1 \"%2\": %3 > %4")
                           .arg(name, tool->text())
                           .arg(tool->sizeHint().width())
                           .arg(tool->width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            const int need = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
            const int have = textRoom(*button);
            if (need > have)
                cut << QStringLiteral("button %1 \"%2\": %3 > %4")
                           .arg(name, button->text())
                           .arg(need)
                           .arg(have);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->minimumSizeHint().width() > group->width() ||
                group->minimumSizeHint().height() > group->height())
                cut << QStringLiteral("group %1 \"%2\": %3 > %4")
                           .arg(name, group->title(), QDebug::toString(group->minimumSizeHint()),
                                QDebug::toString(group->size()));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            if (list->count() > 0 && list->sizeHintForColumn(0) > list->viewport()->width())
                cut << QStringLiteral("list %1: %2 > %3")
                           .arg(name)
                           .arg(list->sizeHintForColumn(0))
                           .arg(list->viewport()->width());
        }
    }
    return cut;
}

qvnw::PressureSeriesLists veeLists() {
    qvnw::PressureSeriesLists lists;
    for (const char* bank : {"A", "B"})
        for (int n = 1; n <= 6; ++n) {
            lists.cylinders.append({QStringLiteral("C%1%2").arg(QLatin1String(bank)).arg(n), {}});
            lists.fuel.append({QStringLiteral("F%1%2").arg(QLatin1String(bank)).arg(n), {}});
        }
    return lists;
}

class ToolBoxFit : public qvnw::apptest::ViewsEnv {
protected:
    void TearDown() override {
        QApplication::setFont(saved_);
        ViewsEnv::TearDown();
    }
    QFont saved_ = QApplication::font();
};

TEST_F(ToolBoxFit, EveryPageHoldsItsTextsWithTheFontTheMachineGives) {
    const std::vector<FontCase> cases = fontCases();
    for (const FontCase& font : cases) {
        SCOPED_TRACE(font.family.toStdString() + " " + std::to_string(font.points) + " pt");
        QApplication::setFont(QFont(font.family, font.points));
        QMainWindow main;
        main.resize(1024, 720);
        qvnw::TFRM_ToolBox toolBox(&main);
        toolBox.showApproval(true, false);
        toolBox.fillChartLists(veeLists(), true, false);
        toolBox.showTDCOffsets(QStringLiteral("359.95"), QStringLiteral("359.95"));
        toolBox.showRpmPulses(60, 59, QStringLiteral("105.3"));
        toolBox.ShowToolBox(main);
        main.show();
        for (ToolPage page :
             {ToolPage::Numeric, ToolPage::Balance, ToolPage::Analysis, ToolPage::Chart, ToolPage::Comments,
              ToolPage::TDCAdjust, ToolPage::TrendAndAnalysis, ToolPage::RPMAngles}) {
            SCOPED_TRACE(static_cast<int>(page));
            toolBox.showPage(page);
            QApplication::processEvents();
            const QStringList cut = cutTexts(toolBox);
            EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        }
    }
    RecordProperty("families", static_cast<int>(cases.size()));
}

} // namespace
