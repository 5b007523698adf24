#pragma once

// The lasting store in the browser: each shelf as one JSON text (its entries and its counter)
// under a localStorage key of its own ("kestrelmark.lasting.SHELF"), so that a frame that moves
// the match to resume on rewrites that shelf alone, never the archive. Written once per frame
// at the commit, right after the settings; reads come from memory.
// Implements: the load of every shelf at start; a shelf's text that is not one moved aside
// under its own key, a line logged, and the shelf empty; storage refused or full: said once by
// the page, the shelves kept in memory, and each later frame's writes try again with the
// whole of every shelf they touch.
// Does not: write the shelves of one frame together (a tab killed in the middle of a frame's
// commit, which a browser all but never does, may keep one shelf's writes and not another's).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/LastingStore.h"

namespace web {

class WebLastingStore final : public platform::LastingStore {
public:
    using Logger = std::function<void(const std::string&)>;
    static constexpr const char* keyPrefix = "kestrelmark.lasting.";

    static std::unique_ptr<WebLastingStore> open(const Logger& log);

protected:
    engine::Status persist(const std::vector<Write>& journal) override;

private:
    explicit WebLastingStore(Logger log) : log_(std::move(log)) {}
    Logger log_;
    int failing_ = 0;
};

// A shelf's JSON text from the store's contents, and the shelf back into them; exposed for
// the tests. A text that is not a shelf gives an error and changes nothing.
std::string shelfText(const platform::LastingStore::Contents& contents, const std::string& shelf);
engine::Status readShelf(const std::string& shelf, const std::string& text,
                         platform::LastingStore::Contents& into);

}  // namespace web
