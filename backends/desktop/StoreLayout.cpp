#include "backends/desktop/StoreLayout.h"

#include <filesystem>

#include "backends/desktop/PackedText.h"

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

// The lasting store's long texts that layout 1 holds as they are, in its table of the shape
// the store makes (any other is the store's to move aside).
const char* const longTexts =
    "SELECT shelf, id, value FROM lasting WHERE (shelf, id) > (?1, ?2) AND typeof(shelf) = 'text' AND "
    "typeof(id) = 'integer' AND typeof(value) = 'text' AND length(value) >= 128 ORDER BY shelf, id LIMIT 256";

bool holdsLongTexts(SqliteConnection& db) {
    auto tables = db.integer(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'lasting' AND sql LIKE '%WITHOUT "
        "ROWID%'");
    if (!tables || tables.value() != 1) return false;
    SqliteStatement rows = db.statement(longTexts);
    if (!rows.prepared()) return false;
    rows.bind(1, std::string());
    rows.bind(2, std::int64_t{0});
    return rows.step();
}

// Packs them, a batch of rows at a time, in the order of the table's key.
engine::Status packLongTexts(SqliteConnection& db) {
    if (!holdsLongTexts(db)) return engine::success();
    SqliteStatement rows = db.statement(longTexts);
    SqliteStatement pack = db.statement("UPDATE lasting SET value = ?3 WHERE shelf = ?1 AND id = ?2");
    if (!rows.prepared() || !pack.prepared()) return engine::Error{db.message()};
    std::string shelf;
    std::int64_t id = 0;
    for (bool more = true; more;) {
        struct Row {
            std::string shelf;
            std::int64_t id;
            std::string value;
        };
        std::vector<Row> batch;
        rows.bind(1, shelf);
        rows.bind(2, id);
        while (rows.step()) batch.push_back({rows.text(0), rows.integer(1), rows.text(2)});
        if (!rows.finished()) return engine::Error{db.message()};
        rows.reset();
        more = batch.size() == 256;
        for (const Row& r : batch) {
            if (std::optional<std::string> packed = packedText(r.value)) {
                pack.bind(1, r.shelf);
                pack.bind(2, r.id);
                pack.bindBlob(3, *packed);
                if (!pack.run()) return engine::Error{db.message()};
            }
        }
        if (!batch.empty()) {
            shelf = batch.back().shelf;
            id = batch.back().id;
        }
    }
    return engine::success();
}

}  // namespace

const Layouts& storeLayouts() {
    // Layout 1: the tables as the first stores made them (a file of layout 0, which predates
    // the number, holds the same), so that only the number moves. Layout 2: the lasting
    // store's long values packed (PackedText.h), which a build of layout 1 cannot read.
    static const Layouts layouts{2, {{1, ""}, {2, "", holdsLongTexts, packLongTexts}}};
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
    std::vector<const LayoutStep*> steps;
    bool changes = !sql.empty();
    for (const LayoutStep& step : layouts.steps)
        if (step.to > from && step.to <= layouts.current) {
            steps.push_back(&step);
            if (!changes && step.finds) changes = step.finds(db);
        }
    std::string copy;
    if (changes) {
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
        engine::Status ran = engine::success();
        for (const LayoutStep* step : steps) {
            if (ran.ok() && !step->sql.empty()) ran = db.execute(step->sql);
            if (ran.ok() && step->run) ran = step->run(db);
        }
        if (ran.ok()) ran = db.execute(mark);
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
    if (changes && log)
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
