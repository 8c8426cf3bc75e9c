// The list of the engines' report templates: which files it shows, what Edit and New hand to the designer
// and what they say without one. The name a new template is saved under is the designer's to ask
// (tests/platform/report/ReportDesignerSessionTest.cpp).

#include "app/reports/DynamicReportEditModel.h"
#include "app/reports/QVNW_DynamicReportEdit.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qvnw::apptest {
namespace {

using ventrix::test::ScriptedResponder;

class DynamicReportEditTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : {"Main engine.QR2", "aux.qr2", "Gen set.Qr2", "notes.txt", "QR2.DB",
                                 "old.QR2.bak", "Report_Table.DB"})
            write(name, "template");
        ASSERT_TRUE(QDir(folder()).mkdir("folder.QR2"));
    }
    QString folder() const { return dir_.path() + u'/'; }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(folder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The designer's calls: parent and path.
    struct Call {
        QWidget* parent;
        QString path;
    };
    TemplateDesignerOpener recorder() {
        return [this](QWidget* parent, const QString& path) {
            calls_.push_back({parent, path});
            return true;
        };
    }

    QTemporaryDir dir_;
    std::vector<Call> calls_;
};

TEST_F(DynamicReportEditTest, ListsTheTemplatesInAnyLetterCase) {
    DynamicReportEditModel model(folder());
    EXPECT_EQ(model.files(), (QStringList{"aux.qr2", "Gen set.Qr2", "Main engine.QR2"}));
    EXPECT_EQ(model.current(), -1);
    // A template made meanwhile is there after refresh; the choice stays on its file.
    model.select(2);
    write("Boiler.QR2", "template");
    model.refresh();
    EXPECT_EQ(model.files(), (QStringList{"aux.qr2", "Boiler.QR2", "Gen set.Qr2", "Main engine.QR2"}));
    EXPECT_EQ(model.current(), 3);
}

TEST_F(DynamicReportEditTest, EditOpensTheChosenTemplate) {
    DynamicReportEditModel model(folder());
    model.setDesignerOpener(recorder());
    {
        ScriptedResponder responder;
        responder.expectMessage("Choose a template in the list first");
        model.edit(nullptr);
    }
    EXPECT_TRUE(calls_.empty());
    model.select(1);
    QWidget parent;
    model.edit(&parent);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].parent, &parent);
    EXPECT_EQ(calls_[0].path, folder() + "Gen set.Qr2");

    // Gone since the list was read: said, and the list read again.
    ASSERT_TRUE(QFile::remove(folder() + "Gen set.Qr2"));
    ScriptedResponder responder;
    responder.expectMessage("The template \"Gen set.Qr2\" is no longer in the data folder");
    model.edit(nullptr);
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_EQ(model.files(), (QStringList{"aux.qr2", "Main engine.QR2"}));
    EXPECT_EQ(model.current(), -1);
}

// New reminds of the engine's link, then starts an untitled template: never under the name an Edit used
// before.
TEST_F(DynamicReportEditTest, NewStartsAnUntitledTemplate) {
    DynamicReportEditModel model(folder());
    model.setDesignerOpener(recorder());
    model.select(0);
    model.edit(nullptr);
    ScriptedResponder responder;
    responder.expectMessage("Remember that new reports must be linked to an engine\rin the Engine setup page "
                            "for the datalogger");
    model.newTemplate(nullptr);
    responder.verifyAllUsed();
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].path, QString());
}

TEST_F(DynamicReportEditTest, WithoutADesignerEditAndNewSaySoAndNothingElse) {
    DynamicReportEditModel model(folder());
    EXPECT_FALSE(model.hasDesigner());
    model.select(0);
    ScriptedResponder responder;
    responder.expectMessage("The report template designer is not available in this version");
    responder.expectMessage("Remember that new reports must be linked to an engine");
    responder.expectMessage("The report template designer is not available in this version");
    model.edit(nullptr);
    model.newTemplate(nullptr);
}

// Without a vessel's folder (an office before a ship is selected) the list is empty and New says why, and
// never lists the program's working folder instead.
TEST_F(DynamicReportEditTest, WithoutADataFolderNothingIsListedOrMade) {
    // The working folder holds templates, and is given back afterwards.
    const QString was = QDir::currentPath();
    const auto back = qScopeGuard([&was] { QDir::setCurrent(was); });
    ASSERT_TRUE(QDir::setCurrent(folder()));
    DynamicReportEditModel model{QString()};
    model.setDesignerOpener(recorder());
    EXPECT_TRUE(model.files().isEmpty());
    ScriptedResponder responder;
    responder.expectMessage("Remember that new reports must be linked to an engine");
    responder.expectMessage("No vessel's data folder is open");
    model.newTemplate(nullptr);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(DynamicReportEditTest, TheFormShowsTheListAndHandsItsChoiceOn) {
    TFRM_DynamicReportEdit form(folder());
    form.setDesignerOpener(recorder());
    EXPECT_EQ(form.windowTitle(), "Dynamic variable reports");
    EXPECT_EQ(form.findChild<QPushButton*>("BTN_Edit")->toolTip(), "Edit engine reports");
    EXPECT_EQ(form.findChild<QPushButton*>("BTN_New")->toolTip(), "Edit engine reports");
    EXPECT_EQ(form.findChild<QPushButton*>("BTN_OK")->text(), "&OK");
    QListWidget* list = form.findChild<QListWidget*>("ShellList_Reports");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "Main engine.QR2");
    list->setCurrentRow(2);
    // The designer saves a new template: the list shows it afterwards, the choice kept.
    calls_.clear();
    form.setDesignerOpener([this](QWidget* parent, const QString& path) {
        calls_.push_back({parent, path});
        write("Saved.QR2", "template");
        return true;
    });
    form.findChild<QPushButton*>("BTN_Edit")->click();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].parent, &form);
    EXPECT_EQ(calls_[0].path, folder() + "Main engine.QR2");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentItem()->text(), "Main engine.QR2");
}

} // namespace
} // namespace qvnw::apptest
