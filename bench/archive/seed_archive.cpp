// Seeds store files with an archive of N matches, as the app writes them: each match an
// ArchivedMatch of the app's own making (three, five or seven sets, deuces among them, point
// histories as the board writes them), its text from app::toJson, added to the lasting store
// and committed a thousand at a time. Two files for each N: the layout of this build
// (desktop::SqliteLastingStore), and layout 1 (the same texts in the lasting table as they are,
// as the builds before layout 2 wrote them), for a build of the layout before to read.
// Usage: kestrelmark_seed_archive FOLDER N...   (writes FOLDER/archive-N.db, FOLDER/archive-N-v1.db)

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/MatchArchive.h"
#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/SqliteStore.h"

namespace {

// The board's history rows of a set won `a` to `b`: every point, in an order the seed gives.
std::array<std::string, 2> histories(std::int64_t a, std::int64_t b, std::mt19937& random) {
    std::array<std::string, 2> rows;
    std::int64_t x = 0, y = 0;
    while (x < a || y < b) {
        bool first = y >= b || (x < a && random() % 2 == 0);
        // The winner's last point comes last.
        if ((first && x == a - 1 && y < b) || (!first && y == b - 1 && x < a)) first = !first;
        if (first)
            ++x;
        else
            ++y;
        rows[0] += first ? " " + std::to_string(x) : " -";
        rows[1] += first ? " -" : " " + std::to_string(y);
    }
    return rows;
}

std::string twoDigits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

app::ArchivedMatch match(int n, std::mt19937& random) {
    static const char* const names[] = {"ANN O'NEIL", "BOB",      "CATHERINE ZETA", "DAN",
                                        "EVE",        "FRANÇOIS", "GUO LI",         "HANNA"};
    app::ArchivedMatch m;
    m.date = twoDigits(1 + n % 28) + "-" + twoDigits(1 + n % 12) + "-2026";
    m.time = twoDigits(n % 24) + ":" + twoDigits(n % 60) + ":" + twoDigits((n * 7) % 60);
    const bool doubles = n % 3 == 0;
    m.type = doubles ? "doubles" : "singles";
    m.setCount = 3 + 2 * (n % 3);
    m.points = 11;
    m.sides[0] = {names[n % 8], doubles ? std::optional<std::string>(names[(n + 3) % 8]) : std::nullopt, 0};
    m.sides[1] = {names[(n + 1) % 8], doubles ? std::optional<std::string>(names[(n + 5) % 8]) : std::nullopt,
                  0};
    const std::int64_t toWin = (m.setCount + 1) / 2;
    for (int set = 1; m.sides[0].sets < toWin && m.sides[1].sets < toWin; ++set) {
        const bool firstWins = random() % 2 == 0;
        std::int64_t loser = random() % 10;
        std::int64_t winner = 11;
        if (random() % 4 == 0) {  // a deuce
            loser = 10 + static_cast<std::int64_t>(random() % 8);
            winner = loser + 2;
        }
        const std::int64_t a = firstWins ? winner : loser, b = firstWins ? loser : winner;
        const std::int64_t seconds = 300 + static_cast<std::int64_t>(random() % 600);
        m.sets.push_back({set,
                          {a, b},
                          seconds,
                          "00 : " + twoDigits(seconds / 60) + " : " + twoDigits(seconds % 60),
                          histories(a, b, random)});
        ++m.sides[firstWins ? 0 : 1].sets;
    }
    m.winner = m.sides[0].sets > m.sides[1].sets ? app::Side::One : app::Side::Two;
    m.toss = app::MatchSnapshot::Toss{n % 2 ? app::Side::One : app::Side::Two, "serve"};
    m.result = m.sides[app::rules::index(m.winner)].name + " has own the match.";
    return m;
}

bool run(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s\n", error);
    sqlite3_free(error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER N...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (int a = 2; a < argc; ++a) {
        const int count = std::atoi(argv[a]);
        const std::string path = folder + "/archive-" + std::to_string(count) + ".db";
        const std::string old = folder + "/archive-" + std::to_string(count) + "-v1.db";
        for (const std::string& p : {path, old})
            for (const char* end : {"", "-wal", "-shm"}) std::remove((p + end).c_str());
        auto settings = desktop::SqliteStore::open(path, nullptr);
        auto lasting = desktop::SqliteLastingStore::open(path, nullptr);
        if (!settings || !lasting) return 1;
        sqlite3* v1 = nullptr;
        if (sqlite3_open(old.c_str(), &v1) != SQLITE_OK ||
            !run(v1,
                 "PRAGMA journal_mode=WAL; CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) "
                 "WITHOUT ROWID;"
                 "CREATE TABLE lasting (shelf TEXT NOT NULL, id INTEGER NOT NULL, value TEXT NOT NULL, "
                 "PRIMARY KEY "
                 "(shelf, id)) WITHOUT ROWID; CREATE TABLE lasting_counters (shelf TEXT PRIMARY KEY NOT "
                 "NULL, last "
                 "INTEGER NOT NULL) WITHOUT ROWID; PRAGMA user_version = 1; BEGIN"))
            return 1;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(v1, "INSERT INTO lasting VALUES ('archive', ?1, ?2)", -1, &insert, nullptr);
        std::mt19937 random(20);
        std::int64_t jsonBytes = 0;
        for (int n = 1; n <= count; ++n) {
            const std::string text = app::toJson(match(n, random));
            jsonBytes += static_cast<std::int64_t>(text.size());
            lasting.value()->add(app::archiveShelf, text);
            sqlite3_bind_int64(insert, 1, n);
            sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (n % 1000 == 0 && !lasting.value()->commit(n).ok()) return 1;
        }
        if (!lasting.value()->commit().ok()) return 1;
        sqlite3_finalize(insert);
        run(v1, "INSERT INTO lasting_counters VALUES ('archive', " + std::to_string(count) +
                    "); COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(v1);
        lasting.value().reset();
        settings.value().reset();
        std::printf("%d matches: %lld bytes of JSON (%.0f a match)\n", count,
                    static_cast<long long>(jsonBytes), count ? static_cast<double>(jsonBytes) / count : 0.0);
    }
    return 0;
}
