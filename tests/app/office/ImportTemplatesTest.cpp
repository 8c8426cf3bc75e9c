// Report templates ("*.QR2") and comment templates ("QVNCommentsfile*.rtf") travel with a vessel's data: the
// export packs them in any letter case, and the import takes them as it takes tables (what the vessel lacks;
// everything after "replace all"), once each is read as a template of this version. What is not one stays
// out, named in the error log with its reason.

#include "app/office/OfficeFiles.h"
#include "common/CorvelErrorFallback.h"
#include "platform/report/ReportDesignerModel.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/zip/Zip.h"
#include "tests/app/office/ImportTestEnv.h"
#include "tests/platform/report/PictureTemplate.h"
#include "tests/platform/zip/ZipCraft.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using platform::zip::test::CraftEntry;
using platform::zip::test::storedEntry;
using test::readAll;
using test::writeAll;
using ventrix::test::ScriptedResponder;

// A report template as the designer writes it, told apart from the others by its title.
QByteArray templateText(const QString& title) {
    platform::report::ReportTemplate tmpl = platform::report::newDesignerTemplate();
    tmpl.title = title;
    return platform::report::reportTemplateText(tmpl);
}

// The same padded with blanks after its description to exactly size bytes.
QByteArray templateOfSize(qint64 size) {
    QByteArray text = templateText("the largest");
    text.append(QByteArray(int(size - text.size()), ' '));
    return text;
}

const QByteArray kTemplate = templateText("Main engine");
const QByteArray kComments = "{\\rtf1\\ansi Comments of the ship\\par}";

class ImportTemplatesTest : public test::ImportEnv {
protected:
    QString writeArchive(const QList<CraftEntry>& entries) {
        const QString path = exportDir() + "QVN_Data.zip";
        writeAll(path, platform::zip::test::craftZip(entries));
        return path;
    }
    // The ship's templates, spelled as an older installation may have them.
    void shipTemplates() {
        writeAll(shipDataDir() + "Main engine.QR2", kTemplate);
        writeAll(shipDataDir() + "aux.qr2", templateText("aux"));
        writeAll(shipDataDir() + "qvncommentsfile.RTF", kComments);
        writeAll(shipDataDir() + "QVNCommentsfile4.rtf", kComments + "4");
        writeAll(shipDataDir() + "notes.txt", "not sent");
    }
};

// A backup and a transfer made by the ship's export bring its templates into an office vessel that lacks
// them, byte for byte.
TEST_F(ImportTemplatesTest, TheShipsTemplatesArriveWithItsData) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 2);
    shipTemplates();
    const QString transferred = transfer(QDateTime(QDate(2024, 1, 12), QTime(8, 0)));
    switchToOffice();
    {
        ScriptedResponder script;
        script.expectMessage("have been imported");
        ASSERT_TRUE(import(transferred, script).imported);
    }
    EXPECT_EQ(readAll(vesselDir() + "Main engine.QR2"), kTemplate);
    EXPECT_EQ(readAll(vesselDir() + "aux.qr2"), templateText("aux"));
    EXPECT_FALSE(QFile::exists(vesselDir() + "qvncommentsfile.RTF")) << "a transfer has none";
}

TEST_F(ImportTemplatesTest, TemplatesFollowTheRulesOfTheOtherFiles) {
    officeWithTheShipsTables();
    const QByteArray officesOwn = templateText("the office's own");
    writeAll(vesselDir() + "QVNCOMMENTSFILE.rtf", "{\\rtf1 the office's own}");
    const QList<CraftEntry> templates = {
        storedEntry("Engine.QR2", kTemplate),
        storedEntry("New.QR2", templateText("new")),
        storedEntry("QVNCommentsfile.rtf", kComments),
        storedEntry("QVNCommentsfile4.RTF", kComments + "4"),
    };
    struct Case {
        const char* what;
        bool fullBackup;
        platform::ui::ModalResult replaceAll;
        bool replaced;
    };
    const Case cases[] = {
        {"a transfer adds what is missing", false, platform::ui::mrNone, false},
        {"a full backup, existing files kept", true, platform::ui::mrNo, false},
        {"a full backup that replaces all", true, platform::ui::mrYes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"New.QR2", "QVNCommentsfile4.RTF"})
            QFile::remove(vesselDir() + name);
        writeAll(vesselDir() + "ENGINE.qr2", officesOwn);
        QList<CraftEntry> entries = templates;
        if (c.fullBackup)
            entries.append(storedEntry("MeanData.DB", readAll(vesselDir() + "MeanData.DB")));
        const QString archive = writeArchive(entries);
        ScriptedResponder script;
        if (c.fullBackup)
            script.expectMessage("Do you want to replace all existing data?", c.replaceAll);
        script.expectMessage("have been imported");
        const ImportOutcome out = import(archive, script);
        ASSERT_TRUE(out.imported) << qPrintable(out.failure);
        EXPECT_EQ(out.rejectedEntries, 0);
        EXPECT_EQ(readAll(vesselDir() + "New.QR2"), templateText("new"));
        EXPECT_EQ(readAll(vesselDir() + "QVNCommentsfile4.RTF"), kComments + "4");
        // An existing template keeps its own spelling, replaced or not.
        EXPECT_FALSE(QFile::exists(vesselDir() + "Engine.QR2"));
        EXPECT_EQ(readAll(vesselDir() + "ENGINE.qr2"), c.replaced ? kTemplate : officesOwn);
        EXPECT_EQ(readAll(vesselDir() + "QVNCOMMENTSFILE.rtf"),
                  c.replaced ? kComments : "{\\rtf1 the office's own}");
    }
}

// A file under a template's name that is no template of this version stays out, each named in the error
// log with its reason; the largest templates that are taken and the rest of the archive come in.
TEST_F(ImportTemplatesTest, WhatIsNoTemplateStaysOut) {
    officeWithTheShipsTables();
    const QByteArray largest = templateOfSize(platform::report::kMaxTemplateBytes);
    const QByteArray largestComments = "{\\rtf1 " + QByteArray(int(kMaxCommentTemplateBytes) - 8, 'x') + "}";
    ASSERT_EQ(largestComments.size(), kMaxCommentTemplateBytes);
    QByteArray otherTable = templateText("reads elsewhere");
    otherTable.replace("MeasureReportData.DB", "General.DB");
    struct Refused {
        CraftEntry entry;
        const char* reason;
    };
    const Refused refused[] = {
        {storedEntry("Binary.QR2", QByteArray("QR2\0\x01\x02", 6)), "holds no text"},
        {storedEntry("Huge.QR2", largest + " "), "larger than 2048 KiB"},
        {storedEntry("Empty.QR2", ""), "it is empty"},
        {storedEntry("Plain.QR2", "report template of the ship\n"), "is not a Ventrix report template"},
        {storedEntry("Cut.QR2", kTemplate.left(kTemplate.size() / 2)), "damaged or cut short"},
        {storedEntry("Elsewhere.QR2", otherTable), "it names the table \"General.DB\""},
        {storedEntry("QVNCommentsfile.rtf", "plain text, no rich text"), "no rich text"},
        {storedEntry("QVNCommentsfile4.rtf", QByteArray("{\\rtf1 \0", 8)), "holds no text"},
        {storedEntry("QVNCommentsfile5.rtf", largestComments + " "), "larger than 1024 KiB"},
    };
    QList<CraftEntry> entries;
    for (const Refused& r : refused)
        entries << r.entry;
    entries << storedEntry("Largest.QR2", largest) << storedEntry("QVNCommentsfile3.rtf", largestComments)
            << storedEntry("QVNCommentsfile2.rtf", "\xEF\xBB\xBF  {\\rtf1 with a byte order mark}");
    const QString archive = writeArchive(entries);
    const int count = int(std::size(refused));
    ScriptedResponder script;
    script.expectMessage(QStringLiteral("%1 file(s) of \"%2\" were not taken").arg(count).arg(archive));
    const ImportOutcome out = import(archive, script);
    ASSERT_TRUE(out.imported) << qPrintable(out.failure);
    EXPECT_EQ(out.rejectedEntries, count);
    for (const Refused& r : refused)
        EXPECT_FALSE(QFile::exists(vesselDir() + QString::fromLatin1(r.entry.name)))
            << r.entry.name.constData();
    EXPECT_EQ(readAll(vesselDir() + "Largest.QR2"), largest);
    EXPECT_EQ(readAll(vesselDir() + "QVNCommentsfile3.rtf"), largestComments);
    EXPECT_TRUE(QFile::exists(vesselDir() + "QVNCommentsfile2.rtf"));
    QStringList rows;
    for (const corvel::ErrLogRow& row : corvel::readFallbackRows())
        if (row.message.contains("refused as a template"))
            rows << row.message;
    ASSERT_EQ(rows.size(), count) << qPrintable(rows.join('\n'));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(rows[i].contains(QString::fromLatin1(refused[i].entry.name)) &&
                    rows[i].contains(QLatin1String(refused[i].reason)))
            << refused[i].reason << ": " << qPrintable(rows[i]);
}

TEST(TemplateFiles, TheChecksOfATemplateFile) {
    QTemporaryDir dir;
    const auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        writeAll(path, bytes);
        return path;
    };
    QString why;
    EXPECT_TRUE(isAcceptableTemplateFile(file("a.QR2", templateText("a")), &why)) << qPrintable(why);
    // Text, but no template: what an older installation or another program left.
    EXPECT_FALSE(isAcceptableTemplateFile(file("b.QR2", "bands\n"), &why));
    EXPECT_TRUE(why.contains("is not a Ventrix report template")) << qPrintable(why);
    EXPECT_FALSE(isAcceptableTemplateFile(dir.filePath("missing.QR2"), &why));
    EXPECT_TRUE(why.contains("cannot be read"));
    EXPECT_FALSE(isAcceptableTemplateFile(dir.path(), &why)) << "a folder";
    EXPECT_FALSE(isAcceptableTemplateFile(file("z.QR2", QByteArray(10, '\0')), nullptr));
    EXPECT_TRUE(isAcceptableCommentTemplateFile(file("c.rtf", "\n {\\rtf1 x}"), &why)) << qPrintable(why);
    EXPECT_FALSE(isAcceptableCommentTemplateFile(file("d.rtf", "{\\rt"), &why));
    EXPECT_TRUE(isReportTemplateName("x.qr2"));
    EXPECT_FALSE(isReportTemplateName("QVNCommentsfile.rtf"));
    EXPECT_TRUE(isTemplateName("QVNCommentsfile.rtf"));
}

// A template whose pictures together would decode to more than a template may (24 of 4096 x 4096 in 1.6 MB:
// 1.6 GB) stays out, refused on the pictures' headers, named in the error log with why; four such pictures,
// the most a template may hold, come in, and nothing of them is decoded to check them.
TEST_F(ImportTemplatesTest, ATemplateOfTooManyPixelsStaysOut) {
    officeWithTheShipsTables();
    const QByteArray pictures = platform::report::test::fullSizePicturesTemplateText(24);
    const QByteArray four = platform::report::test::fullSizePicturesTemplateText(4);
    const QString archive =
        writeArchive({storedEntry("Pictures.QR2", pictures), storedEntry("Four.QR2", four)});
    ScriptedResponder script;
    script.expectMessage(QStringLiteral("1 file(s) of \"%1\" were not taken").arg(archive));
    const ImportOutcome out = import(archive, script);
    ASSERT_TRUE(out.imported) << qPrintable(out.failure);
    EXPECT_EQ(out.rejectedEntries, 1);
    EXPECT_FALSE(QFile::exists(vesselDir() + "Pictures.QR2"));
    EXPECT_EQ(readAll(vesselDir() + "Four.QR2"), four);
    QStringList rows;
    for (const corvel::ErrLogRow& row : corvel::readFallbackRows())
        if (row.message.contains("refused as a template"))
            rows << row.message;
    ASSERT_EQ(rows.size(), 1) << qPrintable(rows.join('\n'));
    EXPECT_TRUE(rows[0].contains("Pictures.QR2") && rows[0].contains("larger than 64 megapixels"))
        << qPrintable(rows[0]);
}

} // namespace
} // namespace qvnw::office
