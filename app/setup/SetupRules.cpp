/*
 * Holds set-up rules that need no window: the defaults written into the General table, the plug-in
 * files found in a folder, the datalogger chain names, the firing order kept as a list of crank
 * numbers and turned to and from its '-'-joined stored text, and the checks and arithmetic behind
 * cylinder counts and TDC offsets. The functions share no state; FiringList holds only its own
 * list of numbers.
 */
#include "app/setup/SetupRules.h"

#include "base/contracts/ShortString.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/os/Library.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace qvnw::setup {

using platform::db::Table;
using platform::db::row::text;

namespace {

void setInt(Table& table, const char* field, int value) {
    table.FieldByName(QLatin1String(field)).setAsInteger(value);
}

} // namespace

// Two passes. The first runs when there is no row or UnitPressure is empty: it appends a row or
// edits the first one, and writes every default. The second runs on the row that is then current
// when GeneralMaxRetries is 0. After the first pass that field is 3, so the second pass never
// follows it. Returns true if either pass posted.
bool applyGeneralDefaults(Table& general, const FirstUnits& units) {
    bool posted = false;
    if (general.RecordCount() == 0 || text(general, "UnitPressure").isEmpty()) {
        general.First();
        if (general.RecordCount() == 0)
            general.Append();
        else
            general.Edit();
        setInt(general, "AcceptConnect", 2);
        setInt(general, "StableCyl1", 5);
        setInt(general, "StableOtherCyl", 2);
        setInt(general, "NoOfDatasets", 0);
        setInt(general, "WaitTimeBetweenCyl", 10);
        setInt(general, "GeneralMaxRetries", 3);
        setInt(general, "NumRevs", 40);
        setInt(general, "MaxLogFileSize", 1000);
        general.FieldByName(QStringLiteral("UnitPressure")).setAsString(units.pressure);
        general.FieldByName(QStringLiteral("UnitAngle")).setAsString(units.angle);
        general.FieldByName(QStringLiteral("UnitPower")).setAsString(units.power);
        general.FieldByName(QStringLiteral("UnitRotSpeed")).setAsString(units.rotSpeed);
        general.FieldByName(QStringLiteral("DrawCompression")).setAsBoolean(false);
        platform::db::postOrRaise(general);
        posted = true;
    }
    // Rows of the versions before these settings existed hold 0 there.
    if (general.FieldByName(QStringLiteral("GeneralMaxRetries")).AsInteger() == 0) {
        platform::db::editAndPost(general, [&] {
            setInt(general, "GeneralMaxRetries", 3);
            setInt(general, "NumRevs", 40);
            setInt(general, "MaxLogFileSize", 1000);
            general.FieldByName(QStringLiteral("DrawCompression")).setAsBoolean(false);
        });
        posted = true;
    }
    return posted;
}

QStringList pluginNames(const QString& folder, const QString& prefix) {
    // The suffix comes from the platform's file name for "x.dll", so the filter matches whatever
    // library suffix the platform uses.
    const QString suffix =
        QFileInfo(platform::os::Library::platformFileName(QStringLiteral("x.dll"))).suffix();
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({prefix + QStringLiteral("*.") + suffix}, QDir::Files, QDir::Unsorted);
    for (const QString& file : files)
        names << QFileInfo(file).completeBaseName() + QStringLiteral(".dll");
    return names;
}

bool isBarePluginName(const QString& name) {
    return platform::os::Library::isBareFileName(name);
}

QStringList chainNames(const TDataloggerChainArray& chains) {
    QStringList names;
    for (const TDataloggerChain& chain : chains) {
        const QString name = corvel::fromShortString(chain.Name);
        // An empty or one-character name ends the list, and no chain after it is read.
        if (name.size() < 2)
            break;
        names << name;
    }
    return names;
}

FiringList FiringList::parse(const QString& stored) {
    FiringList list;
    // For example, "1-5\r\n3--2" gives the tokens 1, 5, 3 and 2; the empty pieces between
    // separators are skipped. Because "-" separates, no number is read as negative.
    static const QRegularExpression separators(QStringLiteral("[-\\r\\n]"));
    for (const QString& token : stored.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = token.trimmed().toInt(&ok);
        if (ok)
            list.cylinders_ << n;
    }
    return list;
}

QString FiringList::stored() const {
    QStringList parts;
    for (int n : cylinders_)
        parts << QString::number(n);
    return parts.join(u'-');
}

std::optional<QString> FiringList::storeError() const {
    // Worked numbers: 16 cylinders store as 9 one-digit and 7 two-digit numbers plus 15 dashes,
    // which is 38 characters and fits. 17 cylinders need 9 + 16 + 16 = 41 characters, which is
    // over 40.
    if (stored().size() <= kStoredLength)
        return std::nullopt;
    return QStringLiteral("The firing order of %1 cylinders does not fit the %2 characters it is stored in; "
                          "it was not saved. Use no more than 16 cylinders.")
        .arg(count())
        .arg(kStoredLength);
}

void FiringList::setCount(int n) {
    // The order of the numbers that remain is kept. For example, 1-3-2-4 with n = 3 becomes 1-3-2,
    // and 1-3-2 with n = 5 becomes 1-3-2-4-5.
    cylinders_.removeIf([n](int c) { return c > n; });
    for (int c = 1; c <= n; ++c)
        if (!cylinders_.contains(c))
            cylinders_ << c;
}

bool FiringList::moveEarlier(int index) {
    // Indexes 0 and 1 are refused, so nothing ever moves into the first place. Returns false when
    // nothing moved.
    if (index < 2 || index >= count())
        return false;
    cylinders_.swapItemsAt(index, index - 1);
    return true;
}

bool FiringList::moveLater(int index) {
    // The last index and any index out of range are refused. On an empty list count() - 1 is -1,
    // so every index is refused.
    if (index < 0 || index >= count() - 1)
        return false;
    cylinders_.swapItemsAt(index, index + 1);
    return true;
}

int steppedCylinderCount(int count, bool up) {
    if (up)
        return count < FiringList::kMaxCylinders ? count + 1 : count;
    return count > 1 ? count - 1 : count;
}

QString oldSystemCylinder1Offset(const QString& entry, int stroke) {
    const int u = platform::rtl::StrToInt(entry);
    // u / 2.0 keeps halves. For example, entry "20" with stroke 2 gives 180 - 10 = "170.00", and
    // entry "5" with stroke 4 gives 360 - 2.5 = "357.50".
    return platform::rtl::FormatFloat(QStringLiteral("0.00"), stroke * 90.0 - u / 2.0);
}

QStringList offsetLines(const QString& offsets) {
    return platform::rtl::lines::read(offsets);
}

std::optional<QString> offsetLinesError(const QString& offsets) {
    const QStringList lines = offsetLines(offsets);
    // Only the first bad line is reported, numbered from 1 for the user.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double value = 0;
        if (!platform::rtl::TryStrToFloat(lines[i], value))
            return QStringLiteral(
                       "Line %1 of the TDC offsets, \"%2\", is not a number. TDC offsets are degrees "
                       "written with a decimal point (not a decimal comma); correct the line.")
                .arg(i + 1)
                .arg(lines[i]);
    }
    return std::nullopt;
}

} // namespace qvnw::setup
