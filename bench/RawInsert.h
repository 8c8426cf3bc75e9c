#pragma once
// Rows written into a table file with raw SQLite before a benchmark's clock runs: one prepared insert,
// stepped once per row in one transaction, so a vessel of a hundred thousand rows is made in moments.

#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace ventrix::bench {

inline void checkSqlite(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Opens path, prepares insert and calls bind(statement, r) for r = 0 .. rows - 1, each followed by a step;
// all of it one transaction. Throws std::runtime_error with SQLite's message on any failure.
inline void insertRows(const char* path, const char* insert, int rows,
                       const std::function<void(sqlite3_stmt*, int)>& bind) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    try {
        checkSqlite(sqlite3_open(path, &db), db, "open");
        checkSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        checkSqlite(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, "prepare");
        for (int r = 0; r < rows; ++r) {
            bind(st, r);
            checkSqlite(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        st = nullptr;
        checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    } catch (...) {
        sqlite3_finalize(st);
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace ventrix::bench
