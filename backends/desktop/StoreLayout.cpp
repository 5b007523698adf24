#include "backends/desktop/StoreLayout.h"

#include <filesystem>

namespace desktop {

namespace {

// The SQL of the steps from `from` up to the current layout; empty when none changes a table.
std::string stepsAbove(std::int64_t from, const Layouts& layouts) {
    std::string sql;
    for (const LayoutStep& step : layouts.steps)
        if (step.to > from && step.to <= layouts.current && !step.sql.empty()) sql += step.sql + ";";
    return sql;
}

std::string layoutNamed(std::int64_t version) { return "layout " + std::to_string(version); }

}  // namespace

const Layouts& storeLayouts() {
    // Layout 1: the tables as the first stores made them (a file of layout 0, which predates
    // the number, holds the same), so that only the number moves.
    static const Layouts layouts{1, {{1, ""}}};
    return layouts;
}

std::string unknownLayout(const LayoutFound& found, const Layouts& layouts) {
    if (found.version < 0)
        return "is marked with " + layoutNamed(found.version) + ", which no version of the app writes";
    return "was written by a newer version of the app (" + layoutNamed(found.version) +
           "; this version knows layouts up to " + std::to_string(layouts.current) + ")";
}

engine::Result<LayoutFound> bringUpToDate(SqliteConnection& db, const std::string& path,
                                          const Layouts& layouts, const SqliteConnection::Logger& log) {
    auto version = db.integer("PRAGMA user_version");
    auto objects = db.integer("SELECT count(*) FROM sqlite_master");
    if (!version || !objects) return db.error();
    const std::int64_t from = version.value();
    if (from < 0 || from > layouts.current) return LayoutFound{static_cast<int>(from), true};
    if (from == layouts.current) return LayoutFound{layouts.current, false};

    const std::string mark = "PRAGMA user_version = " + std::to_string(layouts.current);
    if (objects.value() == 0) {
        // A new file: nothing in it to move.
        if (!db.execute(mark).ok()) return db.error();
        return LayoutFound{layouts.current, false};
    }
    const std::string moving =
        db.named() + " cannot be brought from " + layoutNamed(from) + " to " + layoutNamed(layouts.current);
    const std::string sql = stepsAbove(from, layouts);
    std::string copy;
    if (!sql.empty()) {
        // The copy is made before the move's transaction (VACUUM cannot run inside one), and
        // holds whatever the file's write-ahead log holds too.
        copy = freeFileName(path + ".before-v" + std::to_string(layouts.current));
        SqliteStatement vacuum = db.statement("VACUUM INTO ?1");
        vacuum.bind(1, copy);
        if (!vacuum.run())
            return engine::Error{moving + ": no copy of it could be kept (" + db.message() +
                                 "); the file is left as it was"};
    }
    bool movedMeanwhile = false;
    std::string why;
    engine::Status moved = db.transaction([&] {
        // Another copy of the app may have moved the file since its layout was read.
        auto now = db.integer("PRAGMA user_version");
        if (!now) return false;
        if (now.value() != from) {
            movedMeanwhile = true;
            return true;
        }
        engine::Status ran = db.execute(sql + mark);
        if (!ran.ok()) why = ran.error().message;
        return ran.ok();
    });
    if (!moved.ok() || movedMeanwhile) {
        std::error_code ignored;
        if (!copy.empty()) std::filesystem::remove(copy, ignored);
        if (movedMeanwhile) return bringUpToDate(db, path, layouts, log);
        if (why.empty()) why = moved.error().message;
        return engine::Error{moving + ": " + why + "; the file is left as it was"};
    }
    if (!sql.empty() && log)
        log(db.named() + ": brought from " + layoutNamed(from) + " to " + layoutNamed(layouts.current) +
            "; the file as it was is kept as " + copy);
    return LayoutFound{layouts.current, false};
}

engine::Result<LayoutFound> readUpToDate(SqliteConnection& db, const Layouts& layouts) {
    auto version = db.integer("PRAGMA user_version");
    if (!version) return db.error();
    const std::int64_t from = version.value();
    if (from < 0 || from > layouts.current) return LayoutFound{static_cast<int>(from), true};
    const std::string sql = stepsAbove(from, layouts);
    if (sql.empty()) return LayoutFound{layouts.current, false};
    auto copy = db.copyInMemory();
    if (!copy) return engine::Error{db.named() + ": " + copy.error().message};
    if (!copy.value().execute(sql).ok())
        return engine::Error{db.named() + " cannot be read in " + layoutNamed(layouts.current) + ": " +
                             copy.value().message()};
    db = std::move(copy.value());
    return LayoutFound{layouts.current, false};
}

}  // namespace desktop
