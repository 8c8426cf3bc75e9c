// The help never calls an item unavailable that the program has: every menu item the shipped help pages
// say is not there (yet) is chosen in the real QVN, in Pro mode with a measured data set open so that every
// item can be chosen, and each must answer that it is not available in this version.

#include "app/main/QVNW_Main.h"
#include "tests/app/HelpClaims.h"
#include "tests/app/QVNFakeEndToEndEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qvnw::test {
namespace {

class QVNHelpEndToEnd : public FakeEndToEndEnv {
protected:
    void SetUp() override {
        FakeEndToEndEnv::SetUp();
        // Pro mode has every item a ship's PC has.
        setProgramMode(3);
        writeScript("");
    }
    static QString helpFolder() { return QCoreApplication::applicationDirPath() + "/help/"; }
};

TEST_F(QVNHelpEndToEnd, EveryItemTheHelpCallsUnavailableIsUnavailable) {
    const QStringList pages = QDir(helpFolder()).entryList({"*.html"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(pages.isEmpty()) << helpFolder().toStdString();
    QMap<MainAction, QString> claimed;
    for (const QString& page : pages) {
        const QMap<MainAction, QString> claims = itemsCalledUnavailable(readPage(helpFolder() + page));
        for (auto it = claims.begin(); it != claims.end(); ++it)
            claimed.insert(it.key(), page + ": " + it.value());
    }
    if (claimed.isEmpty())
        return; // nothing is called unavailable, so nothing can be called so wrongly

    // A measurement first, so that a data set is open; then every claimed item, each of which must say
    // that it is not available, and nothing else.
    QJsonArray actions{QStringLiteral("ACT_MeasureEngine")};
    QJsonArray prompts{QJsonObject{{"kind", "modal"}, {"contains", "FRM_MeasureSelect"}, {"answer", "ok"}}};
    QStringList why;
    for (auto it = claimed.begin(); it != claimed.end(); ++it) {
        actions.append(QString::fromLatin1(mainActionText(it.key()).objectName));
        prompts.append(QJsonObject{{"kind", "message"}, {"contains", notAvailableText(it.key())}});
        why << QStringLiteral("\"%1\" in %2").arg(itemCaption(it.key()), it.value());
    }
    writeQvnScript(QJsonDocument(QJsonObject{{"actions", actions}, {"prompts", prompts}}).toJson());
    QString err;
    EXPECT_EQ(runQvn(err), 0) << "the help calls these unavailable:\n"
                              << why.join('\n').toStdString() << "\n\nQVN said:\n"
                              << err.toStdString();
}

} // namespace
} // namespace qvnw::test
