// Rebuilding table files: every readable row into a fresh file, which then replaces the old one.
#include "platform/db/DbErrors.h"
#include "platform/db/Filter.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/TableRepair.h"
#include "platform/db/TableRepairCheck.h"
#include "platform/os/Folders.h"
#include "platform/os/Termination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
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

// A termination request stops the rebuild between two rows, and SQLite inside a long statement.
void stopWhenTerminating() {
    if (platform::os::terminationRequested())
        throw EDatabaseError(QStringLiteral("The rebuild was stopped: the program is ending."),
                             SQLITE_INTERRUPT);
}

// True when SQLite's quick check finds the file sound; a damaged file gets the stricter look at its rows.
bool passesQuickCheck(Connection& src) {
    try {
        Statement st = src.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        return st.next() && st.text(0) == u"ok";
    } catch (const EDatabaseError& e) {
        if (!repair::isDamage(e))
            throw;
        return false;
    }
}

// Decides whether a row read from the old file is whole. The primary index holds each row's key beside its
// rowid, written apart from the row: a row whose key disagrees with it was damaged (a key cut to 0 or
// blank). A cut-off file is read twice, its missing bytes once zeros and once ones: a row that reads
// differently depends on bytes that are gone. In a damaged file a row with no value at all, or a text holding
// NUL characters, is what a zeroed cell reads as, never a row someone wrote.
class RowCheck {
public:
    enum Verdict { Whole, NotWhole, KeyDisagrees };

    // select: the expressions that read a row's values; fieldNames: the names of those values. probe: the
    // same file with its missing bytes set to ones, when it was cut off.
    RowCheck(Connection& src, const QStringList& select, const QStringList& fieldNames, bool damagedFile,
             Connection* probe, qint64 maxRows)
        : damagedFile_(damagedFile), probe_(probe) {
        if (probe_)
            probeSql_ = QStringLiteral("SELECT %1 FROM %2 NOT INDEXED WHERE rowid = ?")
                            .arg(select.join(u','), q(probe_->tableName()));
        try {
            readPrimaryIndex(src, fieldNames, maxRows);
        } catch (const EDatabaseError& e) {
            if (!repair::isDamage(e))
                throw;
        }
    }

    Verdict check(qint64 rowid, const QVariantList& values) const {
        bool keyVerified = false;
        if (!keyColumns_.isEmpty()) {
            const auto it = keyByRowid_.constFind(rowid);
            if (it != keyByRowid_.constEnd()) {
                if (*it != keyHash(values, keyColumns_))
                    return KeyDisagrees;
                keyVerified = true;
            }
        }
        if (probe_ && !readsTheSame(rowid, values))
            return NotWhole;
        if (!damagedFile_)
            return Whole;
        bool anyValue = false;
        for (const QVariant& v : values) {
            if (v.isNull())
                continue;
            anyValue = true;
            if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
                return NotWhole;
        }
        return anyValue || keyVerified ? Whole : NotWhole;
    }

private:
    static size_t keyHash(const QVariantList& values, const QList<int>& columns) {
        QByteArray bytes;
        for (int column : columns) {
            const QVariant& v = values.at(column);
            bytes +=
                v.isNull() ? QByteArray("-") : QByteArray::number(v.typeId()) + ':' + v.toString().toUtf8();
            bytes += '\0';
        }
        return qHash(bytes, 0);
    }

    bool readsTheSame(qint64 rowid, const QVariantList& values) const {
        try {
            Statement st = probe_->prepare(probeSql_);
            st.bind(1, rowid);
            if (!st.next())
                return false;
            for (int i = 0; i < st.columnCount(); ++i) {
                if (st.value(i) != values.value(i))
                    return false;
            }
            return true;
        } catch (const EDatabaseError& e) {
            if (!repair::isDamage(e))
                throw;
            return false;
        }
    }

    // rowid -> hash of the key, from as much of the file's primary index as can be read.
    void readPrimaryIndex(Connection& src, const QStringList& fieldNames, qint64 maxRows) {
        const QString indexName = primaryIndexSqlName(src.tableName());
        Statement list = src.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE name = ? "
                                                    "COLLATE NOCASE AND \"unique\""));
        list.bind(1, src.tableName()).bind(2, indexName);
        if (!list.next())
            return;
        const QString sqlName = list.text(0);
        QStringList keys;
        Statement info = src.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
        info.bind(1, sqlName);
        while (info.next()) {
            const QString column = info.text(0);
            const auto at = std::find_if(fieldNames.begin(), fieldNames.end(), [&](const QString& name) {
                return name.compare(column, Qt::CaseInsensitive) == 0;
            });
            if (at == fieldNames.end()) {
                keyColumns_.clear();
                return; // a key column the rebuilt table does not have: nothing to compare
            }
            keys.append(q(column));
            keyColumns_.append(int(at - fieldNames.begin()));
        }
        if (keyColumns_.isEmpty())
            return;
        QList<int> positions;
        for (int i = 0; i < keyColumns_.size(); ++i)
            positions.append(i);
        Statement scan = src.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 INDEXED BY %3")
                                         .arg(keys.join(u','), q(src.tableName()), q(sqlName)));
        QVariantList key;
        while (keyByRowid_.size() < maxRows && scan.next()) {
            stopWhenTerminating();
            key.clear();
            for (int i = 1; i < scan.columnCount(); ++i)
                key.append(scan.value(i));
            keyByRowid_.insert(scan.int64(0), keyHash(key, positions));
        }
    }

    bool damagedFile_;
    Connection* probe_;
    QString probeSql_;
    QList<int> keyColumns_; // positions of the key fields in a row's values
    QHash<qint64, size_t> keyByRowid_;
};

using Take = std::function<void(qint64 rowid, const QVariantList& values)>;

// Reads every row that can be read, in rowid order, and hands the whole ones to take. Past damage it looks
// for the next readable row at growing distances and tries the rows it jumped over one by one. Every step
// moves past the rows already read (a damaged cell may carry any rowid, 0 included), and the number of steps
// is bounded by the cells the file can hold, so the scan always ends.
class RowScan {
public:
    RowScan(Connection& src, const QStringList& columns, const RowCheck& check, qint64 maxCells, Take take)
        : src_(src), check_(check), take_(std::move(take)), maxSteps_(4 * maxCells + 1024) {
        const QString from = QStringLiteral("FROM %1 NOT INDEXED").arg(q(src.tableName()));
        scanSql_ = QStringLiteral("SELECT rowid, %1 %2 WHERE rowid > ? ORDER BY rowid")
                       .arg(columns.join(u','), from);
        pointSql_ = QStringLiteral("SELECT rowid, %1 %2 WHERE rowid = ?").arg(columns.join(u','), from);
        nextSql_ = QStringLiteral("SELECT rowid %1 WHERE rowid > ? ORDER BY rowid LIMIT 1").arg(from);
    }

    // True when every row could be read.
    bool run(QStringList& problems) {
        bool complete = true;
        for (;;) {
            const bool ended = scanFrom(problems);
            if (stopped_) {
                problems.append(QStringLiteral("The scan stopped after %1 steps, more than the file's cells; "
                                               "the rows after row %2 were not read.")
                                    .arg(steps_)
                                    .arg(std::max<qint64>(after_, 0)));
                return false;
            }
            if (ended)
                return complete;
            complete = false;
            if (!resume())
                return false;
        }
    }

    qint64 outOfOrder = 0;   // cells whose rowid did not follow the row before: damaged, passed over
    qint64 notWhole = 0;     // rows read in part (no value, NUL characters where text should be)
    qint64 keyDisagrees = 0; // rows whose key disagrees with the primary index

private:
    bool step(Statement& st) { return countStep() && st.next(); }

    // Rethrows what is not damage, and whatever take raised.
    void damaged(const EDatabaseError& e) const {
        if (inTake_ || !repair::isDamage(e))
            throw; // called inside the handler: the error goes on as it was
    }

    void deliver(const Statement& st) {
        const qint64 rowid = st.int64(0);
        if (started_ && rowid <= after_) {
            ++outOfOrder;
            return;
        }
        started_ = true;
        after_ = rowid;
        QVariantList values;
        for (int i = 1; i < st.columnCount(); ++i)
            values.append(st.value(i));
        switch (check_.check(rowid, values)) {
        case RowCheck::NotWhole:
            ++notWhole;
            return;
        case RowCheck::KeyDisagrees:
            ++keyDisagrees;
            return;
        case RowCheck::Whole:
            break;
        }
        inTake_ = true;
        take_(rowid, values);
        inTake_ = false;
    }

    // Scans on from the last row read: true at the table's end, false when damage or the bound stopped it.
    bool scanFrom(QStringList& problems) {
        try {
            Statement st = src_.prepare(scanSql_);
            st.bind(1, after_);
            while (step(st))
                deliver(st);
            return !stopped_;
        } catch (const EDatabaseError& e) {
            damaged(e);
            problems.append(QStringLiteral("Rows after row %1 could not be read: %2")
                                .arg(started_ ? after_ : 0)
                                .arg(e.message()));
            return false;
        }
    }

    // One more step of the bound; false (and the scan stopped) when the bound is reached.
    bool countStep() {
        stopWhenTerminating();
        if (++steps_ > maxSteps_)
            stopped_ = true;
        return !stopped_;
    }

    // Seeks the first rowid after `from`: nullopt when the seek met damage, else the rowid found (or none).
    std::optional<std::optional<qint64>> seek(qint64 from) {
        try {
            Statement st = src_.prepare(nextSql_);
            st.bind(1, from);
            return st.next() ? std::optional<qint64>(st.int64(0)) : std::optional<qint64>();
        } catch (const EDatabaseError& e) {
            damaged(e);
            return std::nullopt;
        }
    }

    // Finds where reading can go on past damage: seeks at growing distances until one works, then narrows
    // down to the first point that works, so readable rows close behind the damage are not jumped over. The
    // rows next to the damage are tried one by one. False when no row after the damage can be reached.
    bool resume() {
        const qint64 origin = started_ ? std::max<qint64>(after_, 0) : 0;
        qint64 failed = origin; // the last seek point known to meet damage
        for (qint64 gap = 1; gap <= (qint64(1) << 61); gap *= 2) {
            if (!countStep())
                return false;
            qint64 from = origin + gap;
            std::optional<std::optional<qint64>> found = seek(from);
            if (!found) {
                failed = from;
                continue;
            }
            while (from - failed > 1) {
                if (!countStep())
                    return false;
                const qint64 middle = failed + (from - failed) / 2;
                if (auto there = seek(middle)) {
                    from = middle;
                    found = there;
                } else {
                    failed = middle;
                }
            }
            for (qint64 r = origin + 1; r <= from && r <= origin + 256; ++r)
                probe(r);
            if (from > origin + 256)
                probe(from);
            if (!*found)
                return false;
            // Nothing lies between from and the row found; a damaged seek may answer below from.
            after_ = std::max({after_, from, **found - 1});
            started_ = true;
            return true;
        }
        return false;
    }

    void probe(qint64 rowid) {
        try {
            Statement st = src_.prepare(pointSql_);
            st.bind(1, rowid);
            if (step(st))
                deliver(st);
        } catch (const EDatabaseError& e) {
            damaged(e);
        }
    }

    Connection& src_;
    const RowCheck& check_;
    Take take_;
    QString scanSql_, pointSql_, nextSql_;
    qint64 after_ = std::numeric_limits<qint64>::min();
    bool started_ = false; // after_ holds a rowid read (or passed)
    bool inTake_ = false;
    bool stopped_ = false;
    qint64 steps_ = 0;
    const qint64 maxSteps_;
};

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

// Copies a cut-off file and fills it up to size with the byte fill. Returns the copy's path.
QString paddedCopy(const QString& path, const QString& copy, qint64 size, char fill) {
    QFile out(copy);
    bool written = QFile::copy(path, copy) && out.open(QIODevice::WriteOnly | QIODevice::Append);
    const QByteArray block(64 * 1024, fill);
    for (qint64 left = size - out.size(); written && left > 0; left -= block.size())
        written = out.write(block.constData(), std::min<qint64>(left, block.size())) >= 0;
    if (!written || !out.flush())
        cannotRebuild(path, QStringLiteral("a working copy could not be written to \"%1\"").arg(copy),
                      QStringLiteral("Check the private folder (free space, permissions)."));
    return copy;
}

// Opens a file to read as much of it as there is, cells checked before use. The connection is ours alone
// (the table is not open in this process) and never writes.
Connection openForReading(const QString& path) {
    Connection c = Connection::open(path);
    c.execScript(QStringLiteral("PRAGMA writable_schema=ON; PRAGMA cell_size_check=ON"));
    return c;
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

// The old file as the rebuild reads it.
struct Source {
    Connection& rows;
    Connection* probe = nullptr; // a cut-off file with its missing bytes set to ones
    bool damaged = false;        // cut off, or SQLite's quick check failed
    qint64 maxCells = 0;         // the most rows the file can hold
};

// Copies the rows of the source into dst (inside its transaction) and counts them into result.
void copyRows(const Source& source, Connection& dst, KeyViolations& violations, Progress& report,
              RebuildResult& result) {
    Connection& src = source.rows;
    repair::InterruptOnTermination interruptSource(src.handle());
    repair::InterruptOnTermination interruptTarget(dst.handle());
    const TableDef target = readTableDef(dst);
    const std::optional<qint64> expected = countRows(src);
    QSet<QString> present;
    Statement info = src.prepare(QStringLiteral("SELECT lower(name) FROM pragma_table_info(?)"));
    info.bind(1, src.tableName());
    while (info.next())
        present.insert(info.text(0));
    QStringList select, names, columns{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
    for (const FieldDef& f : target.fields) {
        select.append(present.contains(f.name.toLower()) ? q(f.name) : QStringLiteral("NULL"));
        names.append(f.name);
        columns.append(q(f.name));
        marks.append(QStringLiteral("?"));
    }
    const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(q(dst.tableName()), columns.join(u','), marks.join(u','));
    const RowCheck check(src, select, names, source.damaged, source.probe, source.maxCells);
    RowScan scan(src, select, check, source.maxCells, [&](qint64 rowid, const QVariantList& values) {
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
    });
    const bool complete = scan.run(result.problems);
    if (scan.outOfOrder > 0 || scan.notWhole > 0)
        result.problems.append(
            QStringLiteral("%1 damaged row(s) could not be read whole (a cut-off or overwritten part of the "
                           "file); they are not kept.")
                .arg(scan.outOfOrder + scan.notWhole));
    if (scan.keyDisagrees > 0)
        result.problems.append(
            QStringLiteral("%1 row(s) have a key that disagrees with the primary index (the "
                           "row was damaged); they are not kept.")
                .arg(scan.keyDisagrees));
    const qint64 unread = scan.outOfOrder + scan.notWhole + scan.keyDisagrees;
    result.lost = std::max(expected ? *expected - result.kept - result.moved : 0, unread);
    // The count a damaged file gives may itself be short: then nobody knows how many rows are gone.
    result.lossUnknown = !complete && (!expected || result.lost == unread);
}

RebuildResult rebuild(const QString& path, const QString& privateFolder, const RebuildProgress& progress,
                      const std::optional<TableDef>& structure, int busyWaitMs, const QString& backupFolder) {
    Progress report(progress);
    report(RebuildPhase::Header, 0);
    stopWhenTerminating();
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

    // The old file stays locked against writers until the new one has taken its place.
    TemporaryFile shortCopy, probeCopy;
    std::optional<Connection> src, probe;
    std::optional<Transaction> hold;
    TableDef def;
    bool rowsToRead = false;
    bool damagedFile = false;
    qint64 maxCells = 0;
    if (look.state == repair::FileState::Readable) {
        QString readPath = path;
        if (look.declaredSize > QFileInfo(path).size()) {
            // SQLite refuses a file shorter than its header says: read a copy padded to that size instead,
            // whose missing pages read as damaged ones.
            const QString base = platform::os::joinPath(folder, tableBaseName(path));
            readPath = shortCopy.make(base + QStringLiteral(".vxsource"));
            paddedCopy(path, readPath, look.declaredSize, '\0');
            probe = openForReading(paddedCopy(path, probeCopy.make(base + QStringLiteral(".vxprobe")),
                                              look.declaredSize, '\xff'));
            result.problems.append(QStringLiteral("The file is cut off: %1 of %2 bytes are there.")
                                       .arg(QFileInfo(path).size())
                                       .arg(look.declaredSize));
            damagedFile = true;
        }
        // A row takes at least four bytes of a page (its cell and the cell's pointer).
        maxCells = QFileInfo(readPath).size() / 4 + 1;
        src = openForReading(readPath);
        hold.emplace(*src);
        const SourceStructure found = structureFor(*src, structure, result.problems);
        def = found.def;
        rowsToRead = found.dataTable;
        result.lossUnknown = !rowsToRead;
        if (rowsToRead && !damagedFile) {
            repair::InterruptOnTermination interrupt(src->handle());
            damagedFile = !passesQuickCheck(*src);
        }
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
            if (rowsToRead)
                copyRows(Source{*src, probe ? &*probe : nullptr, damagedFile, maxCells}, dst, violations,
                         report, result);
            stopWhenTerminating();
            tx.commit();
        }
        result.keyViolationPath = violations.finish();
        report(RebuildPhase::Data, 100);
        report(RebuildPhase::Rebuild, 0);
        syncPath(fresh, false);
        stopWhenTerminating();
        result.backupPath = keepTableBackup(path, backupFolder);
        report(RebuildPhase::Rebuild, 50);
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
            // The file is as it was, so its copy is no backup of anything.
            QFile::remove(result.backupPath);
            QDir().rmdir(QFileInfo(result.backupPath).absolutePath());
            cannotRebuild(path, QStringLiteral("the rebuilt file could not take the old one's place"),
                          QStringLiteral("Check that you may change the data folder."));
        }
        syncPath(dir, true);
    } catch (...) {
        QFile::remove(fresh + QStringLiteral("-journal"));
        QFile::remove(fresh);
        throw;
    }
    hold.reset();
    src.reset();
    probe.reset();
    report(RebuildPhase::Rebuild, 100);
    return result;
}

} // namespace

QString tableBackupFolder() {
    return platform::os::makePrivateFolder(
        platform::os::joinPath(platform::os::stateFolder(), QStringLiteral("backups")));
}

QString keepTableBackup(const QString& path, const QString& folder, const QDateTime& when) {
    const QString fileName = QFileInfo(path).fileName();
    const QString into = folder.isEmpty() ? tableBackupFolder() : platform::os::makePrivateFolder(folder);
    const QString stem = tableBaseName(path) + u'-' + when.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    auto fail = [&](const QString& target, const QString& reason) {
        throw EDatabaseError(
            QStringLiteral("The table %1 could not be backed up to \"%2\": %3. Check the free "
                           "space and the rights of that folder; the table was not changed.")
                .arg(fileName, target, reason));
    };
    // mkdir creates or fails atomically: a folder that exists belongs to an earlier backup.
    QString copyFolder;
    for (int n = 1; copyFolder.isEmpty(); ++n) {
        const QString candidate =
            platform::os::joinPath(into, n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n));
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0)
            copyFolder = candidate;
        else if (errno != EEXIST || n >= 1000)
            fail(candidate, QString::fromLocal8Bit(std::strerror(errno)));
    }
    const QString target = platform::os::joinPath(copyFolder, fileName);
    QFile source(path);
    if (!source.copy(target)) {
        const QString reason = source.errorString();
        QDir().rmdir(copyFolder);
        fail(target, reason);
    }
    return target;
}

RebuildResult rebuildTable(const QString& path, const QString& privateFolder, const RebuildProgress& progress,
                           const std::optional<TableDef>& structure, int busyWaitMs,
                           const QString& backupFolder) {
    try {
        return rebuild(path, privateFolder, progress, structure, busyWaitMs, backupFolder);
    } catch (const EDatabaseError& e) {
        if ((e.sqliteCode() & 0xff) != SQLITE_INTERRUPT)
            throw;
        cannotRebuild(path, QStringLiteral("it was stopped because the program is ending"),
                      QStringLiteral("The file is as it was; it is rebuilt when the program opens it next."),
                      SQLITE_INTERRUPT);
    }
}

} // namespace platform::db
