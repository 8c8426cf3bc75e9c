// Test helper: holds an exclusive lock on the table file named by its argument, as another program in the
// middle of a write would, until stdin closes. Prints "locked" once it holds the lock; exit code 0, or 2
// when the lock could not be taken.

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: table_lock_holder <table file>" << std::endl;
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::cout << "error: " << sqlite3_errmsg(db) << std::endl;
        sqlite3_close(db);
        return 2;
    }
    std::cout << "locked" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
