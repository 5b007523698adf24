#pragma once

// The layout of the desktop's store file, and the one way it changes.
// Implements: the layout's number in SQLite's user_version, one for the whole file (the
// settings table and the lasting store's tables); a new file marked with today's layout; an
// older layout brought up to today's in one transaction, step by step from a table of SQL,
// after a copy of the file as it was is kept beside it ("PATH.before-vN", never over another
// copy) whenever a step changes a table; a file of a newer layout found and left as it is; a
// file of an older layout read without writing it, from a copy in memory brought up to date
// there.
// Does not: check the shapes of the tables (the stores do, once the layout is today's), or
// keep another writer out (programs take the store's lock).

#include <functional>
#include <string>
#include <vector>

#include "backends/desktop/SqliteConnection.h"

namespace desktop {

// One step: the SQL that makes layout `to` of a file in layout `to - 1`. It runs in the
// move's one transaction, and holds for a file that lacks some of the store's tables (the
// lasting store makes its tables only when it first opens the file).
struct LayoutStep {
    int to;
    std::string sql;  // empty when only the layout's number moves
    // A step that depends on what the file holds, which SQL alone cannot say: whether the file
    // has anything for it to change (then a copy is kept first), and the change itself, run in
    // the move's transaction. Such a step leaves a file that reads as it read before (a reader
    // that may not write reads the file as it is).
    std::function<bool(SqliteConnection&)> finds = {};
    std::function<engine::Status(SqliteConnection&)> run = {};
};

// The index by which the lasting store counts a shelf without reading its values.
inline constexpr const char* lastingIdsIndex = "CREATE INDEX IF NOT EXISTS lasting_ids ON lasting(shelf, id)";

struct Layouts {
    int current;
    std::vector<LayoutStep> steps;  // from layout 1 up to `current`, in order
};

// The layouts this build knows (docs/stores.md tells each).
const Layouts& storeLayouts();

struct LayoutFound {
    int version = 0;     // the file's layout, once brought up to date
    bool newer = false;  // a layout this build does not know: read what fits, never write
};

// Brings the file on `db` (at `path`, opened to be written) to the current layout. A file that
// holds nothing yet is marked as today's. `log` hears of a move that changed a table, and of
// the copy it kept. A move that fails leaves the file as it was (and no copy); its error says
// why, after the connection's name.
engine::Result<LayoutFound> bringUpToDate(SqliteConnection& db, const std::string& path,
                                          const Layouts& layouts, const SqliteConnection::Logger& log);

// For a connection that may not write (a file that cannot be written, the export): a file of
// an older layout whose steps change tables is read from a copy in memory, brought up to date
// there, which then takes `db`'s place; the file is never written.
engine::Result<LayoutFound> readUpToDate(SqliteConnection& db, const Layouts& layouts);

// Why a store does not write a file of a layout it does not know, after the store's name.
std::string unknownLayout(const LayoutFound& found, const Layouts& layouts);

}  // namespace desktop
