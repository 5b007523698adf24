#pragma once

// The lasting store in the browser: one localStorage key per shelf's counter
// ("kestrelmark.counter.SHELF") and per entry ("kestrelmark.entry.SHELF.ID"), in the store's
// layout (backends/web/WebStorage.h). A frame's commit, right after the settings', writes the
// keys it changed, together through the lasting store's journal, so that archiving a match
// writes that match and the counter alone, never a shelf from memory; reads come from memory.
// Implements: the load of every shelf at start (a journal of a commit cut short laid over
// it); a counter or an entry's key that is not one kept aside under a name of its own, a line
// logged, and the key gone; storage refused or full: said by the page, the shelves kept in
// memory, the frame's writes kept and tried again each frame until they land; a store of a
// newer layout read not at all and never written; another tab keeping the score: every write
// refused.
// Does not: decide which tab keeps the score (the page's loader does).

#include <functional>
#include <memory>
#include <string>

#include "backends/web/WebStorage.h"
#include "platform/LastingStore.h"

namespace web {

class WebLastingStore final : public platform::LastingStore {
public:
    using Logger = std::function<void(const std::string&)>;
    static constexpr const char* journalKey = "kestrelmark.journal.lasting";

    static std::unique_ptr<WebLastingStore> open(const Logger& log);

protected:
    engine::Status persist(const std::vector<Write>& journal) override;

private:
    explicit WebLastingStore(Logger log) : log_(std::move(log)) {}
    Logger log_;
    int failing_ = 0;
    bool writes_ = true;  // false: a store this build does not write in this visit
    storage::Changes carried_;
};

}  // namespace web
