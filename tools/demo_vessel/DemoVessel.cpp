/*
 * Turns a parsed demo data object into a vessel folder, and reads communication ports back from
 * one. loadData parses the file, walks the raw text to refuse a key given twice in one object, and
 * puts the contents of each "from" file into "text". writeVessel fills a hidden partial folder
 * beside the target through fillFolder (tables with their rows, then the variables' columns, then
 * the shipped files) and renames it into place. Bad data surfaces as FillError through fail,
 * naming a JSON path; other failures surface as std::runtime_error. datalogger and
 * communicationPort check A-Boxes before Transducers, so the kind one names matches the port the
 * other returns.
 */
#include "tools/demo_vessel/DemoVessel.h"

#include "base/schema/TableNames.h"
#include "base/tableactivation/TableActivation.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/report/ReportTemplateFile.h"
#include "tools/tablefill/RowWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ventrix::demo {

using ventrix::tablefill::fail;

namespace {

QString latin1(const char* text) {
    return QString::fromLatin1(text);
}

std::runtime_error error(const QString& message) {
    return std::runtime_error(message.toStdString());
}

// One JSON text (its quotes included) from its opening quote at begin: the index of its closing quote.
qsizetype closingQuote(const QByteArray& json, qsizetype begin) {
    qsizetype i = begin + 1;
    // A backslash skips itself and the character it escapes, so an escaped quote never ends the
    // text; returns json.size() when no closing quote follows.
    while (i < json.size() && json[i] != '"')
        i += json[i] == '\\' ? 2 : 1;
    return i;
}

// Qt keeps one of two equal keys of an object and drops the other without a word, so a field given twice in
// a row would lose a value unseen. The text, already parsed, is walked once for them.
void refuseRepeatedKeys(const QByteArray& json, const QString& file) {
    // One open object or array. path is its JSON path as messages show it, keys holds the keys
    // already seen in an object, key is the latest key (which names a nested value's path), and
    // index counts commas (the element number in an array).
    struct Level {
        bool object;
        QString path;
        QSet<QString> keys;
        QString key; // the key of the value being read
        int index = 0;
    };
    std::vector<Level> levels;
    // A string is a key only right after '{' or after a comma inside an object; reading a key
    // clears this, so the value string after the colon is skipped as a value.
    bool keyNext = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        // Brackets and commas inside strings never reach these branches, because each string is
        // jumped over whole in the last branch.
        if (c == '{' || c == '[') {
            QString path = QStringLiteral("$");
            // A child of an object extends the parent's path with the parent's current key, and a
            // child of an array with its element index. For example, {"tables":[{"rows":[{}]}]}
            // gives the innermost object $.tables[0].rows[0].
            if (!levels.empty())
                path = levels.back().object
                           ? levels.back().path + u'.' + levels.back().key
                           : QStringLiteral("%1[%2]").arg(levels.back().path).arg(levels.back().index);
            levels.push_back({c == '{', path, {}, {}, 0});
            keyNext = c == '{';
        } else if (c == '}' || c == ']') {
            // Only called after the text parsed without error, so brackets balance and an empty
            // stack is never popped.
            levels.pop_back();
        } else if (c == ',' && !levels.empty()) {
            keyNext = levels.back().object;
            ++levels.back().index;
        } else if (c == '"') {
            const qsizetype end = closingQuote(json, i);
            if (keyNext && !levels.empty()) {
                // Decoded as JSON does: "N\u0061me" is the key "Name".
                const QString key =
                    QJsonDocument::fromJson('[' + json.mid(i, end - i + 1) + ']').array()[0].toString();
                Level& level = levels.back();
                if (level.keys.contains(key))
                    throw ventrix::tablefill::FillError(
                        QStringLiteral("%1: %2.%3: given twice in one object; give each key once")
                            .arg(file, level.path, key));
                level.keys.insert(key);
                level.key = key;
                keyNext = false;
            }
            // Resumes the loop after the string's closing quote.
            i = end;
        }
    }
}

// Creates the empty table from its declaration; any table-engine failure becomes a FillError at
// path, which the tool reports as bad data.
void createDeclared(const QString& folder, const QString& tableName, const QString& path) {
    try {
        platform::db::createTable(folder,
                                  ventrix::tableactivation::declarationToCreate(tableName, {}, std::nullopt));
    } catch (const std::exception& e) {
        fail(path, QString::fromUtf8(e.what()));
    }
}

// Appends every row of one table entry; returns the table's file name.
QString fillTable(const QString& folder, const QJsonValue& entry, const QString& path) {
    if (!entry.isObject())
        fail(path, QStringLiteral("must be an object with \"table\" and \"rows\""));
    const QJsonObject object = entry.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() != QLatin1String("table") && it.key() != QLatin1String("rows"))
            fail(path + u'.' + it.key(), QStringLiteral("unknown key"));
    const QString name = object.value("table").toString();
    if (name.isEmpty())
        fail(path + QStringLiteral(".table"), QStringLiteral("must name a table file"));
    if (!object.value("rows").isArray())
        fail(path + QStringLiteral(".rows"), QStringLiteral("must be a list of rows"));
    // The folder starts empty, so a table that already exists was created by an earlier entry of
    // the same list.
    if (platform::db::tableExists(folder, name))
        fail(path + QStringLiteral(".table"), QStringLiteral("%1 is listed twice").arg(name));
    createDeclared(folder, name, path + QStringLiteral(".table"));

    platform::db::Table table;
    table.setDatabaseName(folder);
    table.setTableName(name);
    table.Open();
    const QJsonArray rows = object.value("rows").toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString rowPath = QStringLiteral("%1.rows[%2]").arg(path).arg(i);
        if (!rows[i].isObject())
            fail(rowPath, QStringLiteral("must be an object of field values"));
        // Rows are appended in list order with no defaults; a row that writeRow refuses is
        // cancelled, and its FillError ends the whole fill.
        ventrix::tablefill::writeRow(table, rows[i].toObject(), rowPath, true);
    }
    table.Close();
    return name;
}

// The variables' number columns in both measurement tables, created first when the data left them out.
void addVariableColumns(const QString& folder) {
    const QString varConfig = latin1(ventrix::schema::kVarConfigTable);
    // Without VarConfig there are no variables, so the measurement tables are neither created nor
    // given columns.
    if (!platform::db::tableExists(folder, varConfig))
        return;
    const QStringList measurementTables = {latin1(ventrix::schema::kMeanDataTable),
                                           latin1(ventrix::schema::kMeasDataTable)};
    // Measurement tables listed in the data keep their rows; missing ones are created empty from
    // their declarations so the columns have a table to go into.
    for (const QString& name : measurementTables)
        if (!platform::db::tableExists(folder, name))
            createDeclared(folder, name, QStringLiteral("$.tables"));

    platform::db::Table variables;
    variables.setDatabaseName(folder);
    variables.setTableName(varConfig);
    variables.Open();
    // Each VarConfig row adds one Number column, named by its VarName, to both tables; a column
    // the table engine refuses is reported as bad data naming the variable.
    for (variables.First(); !variables.Eof(); variables.Next()) {
        platform::db::FieldDef column;
        column.name = variables.FieldByName(QStringLiteral("VarName")).AsString();
        column.kind = platform::db::FieldKind::Number;
        for (const QString& name : measurementTables) {
            try {
                platform::db::addColumn(folder, name, column);
            } catch (const std::exception& e) {
                fail(QStringLiteral("%1 variable \"%2\"").arg(varConfig, column.name),
                     QStringLiteral("no column can be added to %1: %2")
                         .arg(name, QString::fromUtf8(e.what())));
            }
        }
    }
}

// The files the vessel ships beside its tables (its engine's report template): plain names in the folder.
void writeFiles(const QJsonValue& files, const QString& folder) {
    // "files" is optional; when present, each entry needs a plain name and a text, which loadData
    // supplies from "from".
    if (files.isUndefined())
        return;
    if (!files.isArray())
        fail(QStringLiteral("$.files"), QStringLiteral("must be a list of files"));
    const QJsonArray list = files.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString path = QStringLiteral("$.files[%1]").arg(i);
        const QJsonObject file = list[i].toObject();
        const QString name = file.value("name").toString();
        // Refusing a slash, a backslash and a leading dot also keeps out "." and "..", so each
        // file lands directly in the folder.
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
            fail(path + QStringLiteral(".name"), QStringLiteral("must be a file name without folders"));
        if (!file.value("text").isString())
            fail(path, QStringLiteral("holds no text: name the file it comes from with \"from\""));
        QFile out(QDir(folder).filePath(name));
        const QByteArray text = file.value("text").toString().toUtf8();
        // A short write or a failed flush also counts as a failure; these are not data errors, so
        // they raise runtime_error, which the tool exits with 1.
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.flush())
            throw error(QStringLiteral("cannot write \"%1\": %2").arg(out.fileName(), out.errorString()));
        out.close();
        QString why;
        // A report template is checked only after it is written and closed, since the check reads
        // the file by name; why carries the reader's reason into the FillError.
        if (name.endsWith(QStringLiteral(".QR2"), Qt::CaseInsensitive) &&
            !platform::report::isReportTemplateFile(out.fileName(), &why))
            fail(path, why);
    }
}

void fillFolder(const QJsonObject& data, const QString& folder) {
    // Order matters: the tables come first, then the variables' columns, which read VarConfig's
    // rows, then the files.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it.key() != QLatin1String("description") && it.key() != QLatin1String("tables") &&
            it.key() != QLatin1String("files"))
            fail(QStringLiteral("$.") + it.key(), QStringLiteral("unknown key"));
    if (!data.value("tables").isArray())
        fail(QStringLiteral("$.tables"), QStringLiteral("must be a list of tables"));
    const QJsonArray tables = data.value("tables").toArray();
    for (qsizetype i = 0; i < tables.size(); ++i)
        fillTable(folder, tables[i], QStringLiteral("$.tables[%1]").arg(i));
    addVariableColumns(folder);
    writeFiles(data.value("files"), folder);
}

} // namespace

void writeVessel(const QJsonObject& data, const QString& folder) {
    // Cleaned and made absolute, so fileName() is the folder's own name and dir() its parent even
    // for a relative folder.
    const QFileInfo target(QDir::cleanPath(QDir(folder).absolutePath()));
    const QDir parent = target.dir();
    // Hidden entries count, so a folder holding only dotfiles is refused too.
    if (target.exists() &&
        !(target.isDir() &&
          QDir(target.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)))
        throw error(QStringLiteral("\"%1\" exists and is not an empty folder; the demo vessel is only "
                                   "written into a new folder")
                        .arg(target.filePath()));
    // mkpath also succeeds when the parent already exists.
    if (!QDir().mkpath(parent.path()))
        throw error(QStringLiteral("cannot create the folder \"%1\"").arg(parent.path()));

    // Filled beside the target and renamed into place when complete; removed on any failure.
    QTemporaryDir work(parent.filePath(QStringLiteral(".%1.partial-XXXXXX").arg(target.fileName())));
    // The partial folder is created in the target's own parent, named .<target>.partial-XXXXXX, so
    // the final rename only moves it within that folder.
    if (!work.isValid())
        throw error(
            QStringLiteral("cannot create a folder in \"%1\": %2").arg(parent.path(), work.errorString()));
    // Until auto-remove is turned off below, any exception thrown from here on deletes the partial
    // folder as work goes out of scope.
    fillFolder(data, work.path() + u'/');
    // An empty target is removed so the rename can take its name; the check above has already
    // proved it empty.
    if (target.exists() && !QDir().rmdir(target.filePath()))
        throw error(QStringLiteral("cannot replace the empty folder \"%1\"").arg(target.filePath()));
    if (!QDir().rename(work.path(), target.filePath()))
        throw error(QStringLiteral("cannot move the new vessel into place as \"%1\"").arg(target.filePath()));
    // Reached only after a successful rename; every earlier throw leaves auto-remove on.
    work.setAutoRemove(false);
}

QJsonObject loadData(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ventrix::tablefill::FillError(path + QStringLiteral(": cannot be read: ") + file.errorString());
    QJsonParseError parseError;
    const QByteArray json = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ventrix::tablefill::FillError(QStringLiteral("%1: not JSON at offset %2: %3")
                                                .arg(path)
                                                .arg(parseError.offset)
                                                .arg(parseError.errorString()));
    if (!document.isObject())
        throw ventrix::tablefill::FillError(path + QStringLiteral(": must hold one JSON object"));
    // Runs only after a successful parse, so the walk always sees valid JSON.
    refuseRepeatedKeys(json, path);
    QJsonObject data = document.object();
    // A shipped file named by "from" is read from beside the data file.
    QJsonArray files = data.value("files").toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject entry = files[i].toObject();
        // take removes "from", so writeFiles sees only the name and the text; an entry without
        // "from" keeps any "text" it has.
        const QString from = entry.take("from").toString();
        if (from.isEmpty())
            continue;
        QFile source(QFileInfo(path).dir().filePath(from));
        // A source larger than the report template limit is refused before it is read.
        if (!source.open(QIODevice::ReadOnly) || source.size() > platform::report::kMaxTemplateBytes)
            throw ventrix::tablefill::FillError(
                QStringLiteral("%1: $.files[%2].from: \"%3\" cannot be read: %4")
                    .arg(path)
                    .arg(i)
                    .arg(source.fileName(), source.errorString()));
        entry.insert("text", QString::fromUtf8(source.readAll()));
        files[i] = entry;
    }
    // A "files" value that is not a list becomes an empty array here and is left as it is, so
    // writeFiles still refuses it.
    if (!files.isEmpty())
        data.insert("files", files);
    return data;
}

namespace {

// The port of the first row of a table of the folder; nothing when the folder has no such row.
std::optional<int> firstPort(const QString& folder, const char* table, const char* field) {
    // Only the first row is read: for example, A-Boxes rows with ports 3 and 5 give 3.
    const QString name = latin1(table);
    if (!platform::db::tableExists(folder, name))
        return std::nullopt;
    platform::db::Table rows;
    rows.setDatabaseName(folder);
    rows.setTableName(name);
    rows.Open();
    rows.First();
    if (rows.Eof())
        return std::nullopt;
    return rows.FieldByName(latin1(field)).AsInteger();
}

} // namespace

QString datalogger(const QString& folder) {
    // The optional is tested for a value, not for the number, so a first row with port 0 still
    // counts as a communication box.
    if (firstPort(folder, ventrix::schema::kABoxesTable, "SerialCOMPort"))
        return QStringLiteral("RT6000");
    if (firstPort(folder, ventrix::schema::kTransducersTable, "DataloggerCOMPort"))
        return QStringLiteral("RT40");
    return QString();
}

int communicationPort(const QString& folder) {
    // A second-generation installation's communication box, else a first-generation datalogger's chain.
    if (const std::optional<int> port = firstPort(folder, ventrix::schema::kABoxesTable, "SerialCOMPort"))
        return *port;
    if (const std::optional<int> port =
            firstPort(folder, ventrix::schema::kTransducersTable, "DataloggerCOMPort"))
        return *port;
    // Reached only when both tables are missing or empty, which is exactly when datalogger returns
    // an empty text.
    throw error(
        QStringLiteral("\"%1\" has no communication box (%2) and no datalogger chain (%3)")
            .arg(folder, latin1(ventrix::schema::kABoxesTable), latin1(ventrix::schema::kTransducersTable)));
}

} // namespace ventrix::demo
