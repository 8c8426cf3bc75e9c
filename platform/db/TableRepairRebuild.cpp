// Rebuilding table files: every readable row into a fresh file, which then replaces the old one.
#include "platform/db/DbErrors.h"
#include "platform/db/Filter.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/TableRepair.h"
#include "platform/db/TableRepairCheck.h"
#include "platform/os/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

namespace platform::db {

namespace {

QString q(const QString& name) {
    return quoteSqlIdentifier(name);
}

[[noreturn]] void cannotRebuild(const QString& path, const QString& reason, const QString& advice,
                                int code = 0) {
    throw EDatabaseError(
        QStringLiteral("Cannot rebuild table \"%1\": %2. %3").arg(QFileInfo(path).fileName(), reason, advice),
        code);
}

class Progress {
public:
    explicit Progress(const RebuildProgress& callback) : callback_(callback) {}
    void operator()(RebuildPhase phase, int percent) {
        percent = std::clamp(percent, 0, 100);
        if (!callback_ || (phase == phase_ && percent == percent_))
            return;
        phase_ = phase;
        percent_ = percent;
        callback_(phase, percent);
    }

private:
    const RebuildProgress& callback_;
    RebuildPhase phase_ = RebuildPhase::Header;
    int percent_ = -1;
};

struct SourceStructure {
    TableDef def;
    bool dataTable = true; // false: the file has lost its data table, so there is no row to read
};

// The structure to rebuild with: the file's own when its metadata is there, else the caller's.
SourceStructure structureFor(Connection& src, const std::optional<TableDef>& given, QStringList& problems) {
    std::optional<TableDef> onFile;
    bool described = false;
    bool dataTable = true;
    try {
        dataTable = repair::hasTable(src, src.tableName());
        if (dataTable) {
            onFile = readTableDef(src);
            described = repair::hasTable(src, QString::fromLatin1(kFieldsMetaTable));
        } else {
            onFile = readDeclaredTableDef(src);
            described = onFile.has_value();
        }
    } catch (const EDatabaseError& e) {
        if (!repair::isDamage(e))
            throw;
        problems.append(QStringLiteral("The table's structure could not be read: %1").arg(e.message()));
    }
    if (!dataTable && (onFile || given))
        problems.append(QStringLiteral("The file holds no table \"%1\"; no row could be read, the table is "
                                       "made anew without rows.")
                            .arg(src.tableName()));
    if (onFile && (described || !given))
        return {*onFile, dataTable};
    if (given)
        return {*given, dataTable};
    cannotRebuild(
        src.path(), QStringLiteral("its structure cannot be read"),
        QStringLiteral("Open the table from the program that declares it, so that the declared structure "
                       "can be used, or restore the file from a backup."));
}

// Counts the rows by every way the file offers (table and indexes); the largest count that can be read.
std::optional<qint64> countRows(Connection& src) {
    QStringList ways{QStringLiteral("NOT INDEXED")};
    try {
        Statement list = src.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?)"));
        list.bind(1, src.tableName());
        while (list.next())
            ways.append(QStringLiteral("INDEXED BY ") + q(list.text(0)));
    } catch (const EDatabaseError& e) {
        if (!repair::isDamage(e))
            throw;
    }
    std::optional<qint64> best;
    for (const QString& way : ways) {
        try {
            Statement st =
                src.prepare(QStringLiteral("SELECT count(*) FROM %1 %2").arg(q(src.tableName()), way));
            if (st.next())
                best = std::max(best.value_or(0), st.int64(0));
        } catch (const EDatabaseError& e) {
            if (!repair::isDamage(e))
                throw;
        }
    }
    return best;
}

using Take = std::function<void(qint64 rowid, const QVariantList& values)>;

// Reads every row that can be read, in rowid order. Past damage it looks for the next readable row at
// growing distances and tries the rows it jumped over one by one. False when rows could not be read.
bool readRows(Connection& src, const QStringList& columns, const Take& take, QStringList& problems) {
    const QString from = QStringLiteral("FROM %1 NOT INDEXED").arg(q(src.tableName()));
    const QString scanSql =
        QStringLiteral("SELECT rowid, %1 %2 WHERE rowid > ? ORDER BY rowid").arg(columns.join(u','), from);
    const QString pointSql =
        QStringLiteral("SELECT rowid, %1 %2 WHERE rowid = ?").arg(columns.join(u','), from);
    const QString nextSql =
        QStringLiteral("SELECT rowid %1 WHERE rowid > ? ORDER BY rowid LIMIT 1").arg(from);
    bool inTake = false;
    auto deliver = [&](const Statement& st) {
        QVariantList values;
        for (int i = 1; i < st.columnCount(); ++i)
            values.append(st.value(i));
        inTake = true;
        take(st.int64(0), values);
        inTake = false;
    };
    auto damaged = [&](const EDatabaseError& e) {
        if (inTake || !repair::isDamage(e))
            throw;
    };
    qint64 after = std::numeric_limits<qint64>::min();
    bool complete = true;
    for (;;) {
        try {
            Statement st = src.prepare(scanSql);
            st.bind(1, after);
            while (st.next()) {
                const qint64 rowid = st.int64(0);
                deliver(st);
                after = rowid;
            }
            return complete;
        } catch (const EDatabaseError& e) {
            damaged(e);
            complete = false;
            problems.append(QStringLiteral("Rows after row %1 could not be read: %2")
                                .arg(after == std::numeric_limits<qint64>::min() ? 0 : after)
                                .arg(e.message()));
        }
        const qint64 origin = std::max<qint64>(after, 0);
        bool resumed = false;
        for (qint64 gap = 1; gap <= (qint64(1) << 61) && !resumed; gap *= 2) {
            const qint64 resumeAfter = origin + gap;
            bool more = false;
            try {
                Statement next = src.prepare(nextSql);
                next.bind(1, resumeAfter);
                more = next.next();
            } catch (const EDatabaseError& e) {
                damaged(e);
                continue;
            }
            for (qint64 r = origin + 1; r <= resumeAfter && r <= origin + 256; ++r) {
                try {
                    Statement point = src.prepare(pointSql);
                    point.bind(1, r);
                    if (point.next())
                        deliver(point);
                } catch (const EDatabaseError& e) {
                    damaged(e);
                }
            }
            if (!more)
                return false;
            after = resumeAfter;
            resumed = true;
        }
        if (!resumed)
            return false;
    }
}

void syncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | (directory ? O_DIRECTORY : 0));
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        cannotRebuild(path, QStringLiteral("the new file could not be written to disk"),
                      QStringLiteral("Check the disk (free space, permissions) and try again."));
    }
    ::close(fd);
}

void removeTableFile(const QString& path) {
    if (Connection::isFileOpen(path))
        cannotRebuild(path, QStringLiteral("the file is open"),
                      QStringLiteral("Close every table on it first."));
    QFile::remove(path + QStringLiteral("-journal"));
    if (QFileInfo::exists(path) && !QFile::remove(path))
        cannotRebuild(path, QStringLiteral("the file cannot be replaced"),
                      QStringLiteral("Check that you may change the folder."));
}

// A file of ours that goes when the rebuild ends, however it ends.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.isEmpty()) {
            QFile::remove(path_ + QStringLiteral("-journal"));
            QFile::remove(path_);
        }
    }
    QString make(const QString& path) {
        removeTableFile(path);
        path_ = path;
        return path;
    }

private:
    QString path_;
};

// The rows that break a unique index go into the key-violation table, created on the first one.
class KeyViolations {
public:
    KeyViolations(QString path, TableDef def) : path_(std::move(path)), def_(std::move(def)) {
        def_.primaryKey.clear();
        def_.indexes.clear();
    }
    void add(const QVariantList& values) {
        if (!connection_.isOpen()) {
            removeTableFile(path_);
            connection_ = Connection::open(path_, Connection::OpenMode::CreateIfMissing);
            transaction_.emplace(connection_);
            defineTable(connection_, def_);
            QStringList columns, marks;
            for (const FieldDef& f : def_.fields) {
                columns.append(q(f.name));
                marks.append(QStringLiteral("?"));
            }
            insertSql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(q(connection_.tableName()), columns.join(u','), marks.join(u','));
        }
        connection_.prepare(insertSql_).bindAll(values).run();
    }
    // The path when rows were moved, else empty.
    QString finish() {
        if (!connection_.isOpen())
            return {};
        transaction_->commit();
        transaction_.reset();
        connection_ = Connection();
        return path_;
    }

private:
    QString path_;
    TableDef def_;
    Connection connection_;
    std::optional<Transaction> transaction_;
    QString insertSql_;
};

} // namespace

RebuildResult rebuildTable(const QString& path, const QString& privateFolder, const RebuildProgress& progress,
                           const std::optional<TableDef>& structure, int busyWaitMs) {
    Progress report(progress);
    report(RebuildPhase::Header, 0);
    if (Connection::isFileOpen(path))
        cannotRebuild(path, QStringLiteral("it is open"),
                      QStringLiteral("Close every cursor on the table first."));
    const repair::FileLook look = repair::lookAtFile(path, busyWaitMs);
    switch (look.state) {
    case repair::FileState::Readable:
        break;
    case repair::FileState::Busy:
        cannotRebuild(path, look.detail, QStringLiteral("Try again when the other program has finished."),
                      SQLITE_BUSY);
    case repair::FileState::Damaged:
        if (structure)
            break;
        cannotRebuild(
            path, look.detail,
            QStringLiteral("Open the table from the program that declares it, or restore the file from a "
                           "backup."),
            SQLITE_CORRUPT);
    default:
        cannotRebuild(path, look.detail,
                      QStringLiteral("Restore the file from a backup, or delete it so that it is "
                                     "created anew."),
                      SQLITE_NOTADB);
    }
    const QString folder = platform::os::makePrivateFolder(privateFolder);
    RebuildResult result;
    result.backupPath = platform::os::joinPath(folder, QString::fromLatin1(kBackupTableName));

    // The old file stays locked against writers until the new one has taken its place.
    TemporaryFile shortCopy;
    std::optional<Connection> src;
    std::optional<Transaction> hold;
    TableDef def;
    bool rowsToRead = false;
    if (look.state == repair::FileState::Readable) {
        QString readPath = path;
        if (look.declaredSize > QFileInfo(path).size()) {
            // SQLite refuses a file shorter than its header says: read a copy padded to that size instead,
            // whose missing pages read as damaged ones.
            readPath = shortCopy.make(
                platform::os::joinPath(folder, tableBaseName(path) + QStringLiteral(".vxsource")));
            if (!QFile::copy(path, readPath) || !QFile::resize(readPath, look.declaredSize))
                cannotRebuild(path,
                              QStringLiteral("a working copy could not be written to \"%1\"").arg(folder),
                              QStringLiteral("Check the private folder (free space, permissions)."));
            result.problems.append(QStringLiteral("The file is cut off: %1 of %2 bytes are there.")
                                       .arg(QFileInfo(path).size())
                                       .arg(look.declaredSize));
        }
        src = Connection::open(readPath);
        // Read as much as there is, cells checked before use. The connection is ours alone (the table is
        // not open in this process) and never writes.
        src->execScript(QStringLiteral("PRAGMA writable_schema=ON; PRAGMA cell_size_check=ON"));
        hold.emplace(*src);
        const SourceStructure found = structureFor(*src, structure, result.problems);
        def = found.def;
        rowsToRead = found.dataTable;
        result.lossUnknown = !rowsToRead;
    } else {
        def = *structure;
        result.lossUnknown = true;
        result.problems.append(look.detail + QStringLiteral("; no row could be read."));
    }
    report(RebuildPhase::Header, 100);

    const QString dir = QFileInfo(path).absolutePath();
    const QString fresh = platform::os::joinPath(dir, tableBaseName(path) + QStringLiteral(".vxrebuild"));
    removeTableFile(fresh);
    try {
        KeyViolations violations(platform::os::joinPath(folder, QString::fromLatin1(kKeyViolationTableName)),
                                 def);
        {
            Connection dst = Connection::open(fresh, Connection::OpenMode::CreateIfMissing);
            Transaction tx(dst);
            report(RebuildPhase::Indexes, 0);
            defineTable(dst, def);
            report(RebuildPhase::Indexes, 100);
            report(RebuildPhase::Data, 0);
            if (rowsToRead) {
                const TableDef target = readTableDef(dst);
                const std::optional<qint64> expected = countRows(*src);
                QSet<QString> present;
                Statement info = src->prepare(QStringLiteral("SELECT lower(name) FROM pragma_table_info(?)"));
                info.bind(1, src->tableName());
                while (info.next())
                    present.insert(info.text(0));
                QStringList select, columns{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
                for (const FieldDef& f : target.fields) {
                    select.append(present.contains(f.name.toLower()) ? q(f.name) : QStringLiteral("NULL"));
                    columns.append(q(f.name));
                    marks.append(QStringLiteral("?"));
                }
                const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(q(dst.tableName()), columns.join(u','), marks.join(u','));
                const bool complete = readRows(
                    *src, select,
                    [&](qint64 rowid, const QVariantList& values) {
                        try {
                            dst.prepare(insertSql).bind(1, rowid).bindAll(values, 2).run();
                            ++result.kept;
                        } catch (const EDatabaseError& e) {
                            if ((e.sqliteCode() & 0xff) != SQLITE_CONSTRAINT)
                                throw;
                            violations.add(values);
                            ++result.moved;
                        }
                        if (expected && *expected > 0)
                            report(RebuildPhase::Data, int((result.kept + result.moved) * 99 / *expected));
                    },
                    result.problems);
                if (expected)
                    result.lost = std::max<qint64>(0, *expected - result.kept - result.moved);
                result.lossUnknown = !complete && result.lost == 0;
            }
            tx.commit();
        }
        result.keyViolationPath = violations.finish();
        report(RebuildPhase::Data, 100);
        report(RebuildPhase::Rebuild, 0);
        syncPath(fresh, false);
        removeTableFile(result.backupPath);
        if (!QFile::copy(path, result.backupPath))
            cannotRebuild(path,
                          QStringLiteral("the backup \"%1\" could not be written").arg(result.backupPath),
                          QStringLiteral("Check the private folder (free space, permissions)."));
        report(RebuildPhase::Rebuild, 50);
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
            cannotRebuild(path, QStringLiteral("the rebuilt file could not take the old one's place"),
                          QStringLiteral("Check that you may change the data folder."));
        syncPath(dir, true);
    } catch (...) {
        QFile::remove(fresh + QStringLiteral("-journal"));
        QFile::remove(fresh);
        throw;
    }
    hold.reset();
    src.reset();
    report(RebuildPhase::Rebuild, 100);
    return result;
}

} // namespace platform::db
