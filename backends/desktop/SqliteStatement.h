#pragma once

// One prepared SQLite statement for the desktop's stores: prepared when made, finalised when
// it goes, stepped row by row, its columns read.

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace desktop {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~SqliteStatement() { sqlite3_finalize(s_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool prepared() const { return rc_ == SQLITE_OK; }
    // The next row: false at the end (finished) or on an error (not finished).
    bool step() { return (rc_ = sqlite3_step(s_)) == SQLITE_ROW; }
    bool finished() const { return rc_ == SQLITE_DONE; }
    sqlite3_stmt* get() const { return s_; }
    int type(int column) const { return sqlite3_column_type(s_, column); }
    std::int64_t integer(int column) const { return sqlite3_column_int64(s_, column); }
    std::string text(int column) const {
        const unsigned char* t = sqlite3_column_text(s_, column);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(s_, column)))
                 : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_OK;
};

}  // namespace desktop
