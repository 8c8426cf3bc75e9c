// The name a template is saved under, asked when it has none: always a file of the templates' folder with
// the templates' ending, a name that could not travel with the vessel's data refused, and an existing
// template replaced only after a Yes, under its own spelling.

#include "platform/report/ReportDesignerSession.h"
#include "platform/report/ReportDesignerModel.h"
#include "platform/report/ReportTemplateFile.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace platform::report::test {
namespace {

using ventrix::test::ScriptedResponder;

// A fresh designer template whose title marks which file's contents a later read returns.
ReportTemplate titled(const QString& title) {
    ReportTemplate tmpl = newDesignerTemplate();
    tmpl.title = title;
    return tmpl;
}

TEST(ReportDesignerSaveAs, AsksForANameAndBeforeReplacing) {
    // One scripted dialogue: its description, the prompts and answers expected in order, and the
    // file name it should end with.
    struct Case {
        const char* what;
        std::function<void(ScriptedResponder&)> script;
        std::optional<QString> file; // the file saved, none when nothing is
    };
    const Case cases[] = {
        {"a new name", [](ScriptedResponder& r) { r.expectInput("Name of the template", "Boiler"); },
         "Boiler.QR2"},
        {"its ending in any case",
         [](ScriptedResponder& r) { r.expectInput("Name of the template", " boiler.qr2 "); }, "boiler.qr2"},
        {"the longest name",
         [](ScriptedResponder& r) { r.expectInput("Name of the template", QString(60, u'x')); },
         QString(60, u'x') + ".QR2"},
        {"cancelled", [](ScriptedResponder& r) { r.expectInput("Name of the template", std::nullopt); },
         std::nullopt},
        {"empty, then cancelled",
         [](ScriptedResponder& r) {
             // A name of only spaces counts as empty and brings a message, not a refusal as a bad
             // name.
             r.expectInput("Name of the template", "   ");
             r.expectMessage("Give the template a name");
             r.expectInput("Name of the template", std::nullopt);
         },
         std::nullopt},
        {"a folder, a drive, a hidden name, a control character, too long, then a good one",
         [](ScriptedResponder& r) {
             // Parent paths, both separators, a drive prefix, a stream suffix, a leading dot, a
             // control character and 61 characters (one more than the longest accepted) are each
             // refused, and the user is asked again.
             for (const QString& bad :
                  {QStringLiteral("../Boiler"), QStringLiteral("sub/Boiler"), QStringLiteral("sub\\Boiler"),
                   QStringLiteral("C:Boiler"), QStringLiteral("Boiler:stream"), QStringLiteral(".hidden"),
                   QStringLiteral("Boi\x01ler"), QString(61, u'x')}) {
                 r.expectInput("Name of the template", bad);
                 r.expectMessage("cannot be a template's name");
             }
             r.expectInput("Name of the template", "Boiler");
         },
         "Boiler.QR2"},
        {"an existing one replaced under its own spelling",
         [](ScriptedResponder& r) {
             r.expectInput("Name of the template", "MAIN ENGINE");
             // The lookup ignores case: "MAIN ENGINE" finds "Main engine.QR2", and after Yes it is
             // saved under the existing file's spelling.
             r.expectMessage("The template \"Main engine.QR2\" exists already", ui::mrYes);
         },
         "Main engine.QR2"},
        {"an existing one kept, another name taken",
         [](ScriptedResponder& r) {
             r.expectInput("Name of the template", "aux");
             r.expectMessage("The template \"aux.qr2\" exists already", ui::mrNo);
             // expect with a callback also checks that the repeated prompt is prefilled with the
             // rejected name.
             r.expect(ui::PromptKind::Input, "Name of the template", [](const ui::Prompt& p) {
                 EXPECT_EQ(p.value, "aux") << "asked again with the name given";
                 return ui::Answer{ui::mrOk, "aux 2"};
             });
         },
         "aux 2.QR2"},
    };
    // The folder's templates and their titles.
    const std::pair<QString, QString> existing[] = {{"Main engine.QR2", "main"}, {"aux.qr2", "aux"}};
    // Each case gets its own folder, newly filled with the two existing templates, so no case sees
    // another's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const auto& [name, title] : existing)
            writeReportTemplate(titled(title), dir.filePath(name));
        // The title "new" tells the saved file apart from the existing ones, which are titled
        // "main" and "aux".
        ReportDesignerModel model(titled("new"));
        ReportDesignerContext context;
        context.folder = dir.path();
        ReportDesignerSession session(model, context);
        // Started without a file, the session is named "Untitled" until it is saved.
        ASSERT_TRUE(session.start(QString()));
        EXPECT_EQ(session.name(), "Untitled");

        ScriptedResponder responder;
        c.script(responder);
        const bool saved = session.saveAs();
        // Fails the case if any scripted prompt was never asked.
        responder.verifyAllUsed();
        EXPECT_EQ(saved, c.file.has_value());
        EXPECT_EQ(session.saved(), c.file.has_value());
        QStringList files{"Main engine.QR2", "aux.qr2"};
        if (c.file) {
            EXPECT_EQ(session.name(), *c.file);
            EXPECT_EQ(readReportTemplate(dir.filePath(*c.file)).title, "new");
            if (!files.contains(*c.file))
                files << *c.file;
        }
        // Nothing else is written, and a template not chosen keeps what it held.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), files.size());
        // When nothing was saved, the empty optional differs from every name, so both existing
        // templates are checked.
        for (const auto& [name, title] : existing)
            if (c.file != name) {
                EXPECT_EQ(readReportTemplate(dir.filePath(name)).title, title) << qPrintable(name);
            }
    }
}

} // namespace
} // namespace platform::report::test
