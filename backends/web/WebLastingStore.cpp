#include "backends/web/WebLastingStore.h"

#include <algorithm>

namespace web {

namespace {

using Contents = platform::LastingStore::Contents;

// A counter's or an entry's key, with its text (none: removed), laid into `contents`; a key or
// a text that is not one is kept aside.
void layIn(const std::string& key, const std::optional<std::string>& text, Contents& contents,
           const WebLastingStore::Logger& log) {
    const std::string counter = storage::counterPrefix, entry = storage::entryPrefix;
    std::string problem;
    if (key.rfind(counter, 0) == 0) {
        const std::string shelf = key.substr(counter.size());
        std::int64_t value = 0;
        if (!text) {
            contents.counters.erase(shelf);
            return;
        }
        if (storage::wholeNumber(*text, value, 0)) {
            contents.counters[shelf] = value;
            return;
        }
        problem = "the counter of shelf \"" + shelf + "\" is not a whole number";
    } else if (key.rfind(entry, 0) == 0) {
        const std::string rest = key.substr(entry.size());
        const std::size_t dot = rest.rfind('.');
        std::int64_t id = 0;
        if (dot != std::string::npos && storage::wholeNumber(rest.substr(dot + 1), id, 1)) {
            const std::string shelf = rest.substr(0, dot);
            if (text)
                contents.entries[{shelf, id}] = *text;
            else
                contents.entries.erase({shelf, id});
            return;
        }
        if (!text) return;
        problem = "the key of an entry names no shelf and id from 1";
    } else {
        return;
    }
    std::optional<std::string> aside = storage::keepAside(key, *text, storage::Original::Remove);
    if (log)
        log("the stored " + key + " is not readable (" + problem + "); " +
            (aside ? "moved aside to " + *aside : std::string("left as it is")) + ", starting without it");
}

// A shelf's counter never stands below an id the shelf holds.
void raiseCounters(Contents& contents) {
    for (const auto& [at, text] : contents.entries)
        contents.counters[at.first] = std::max(contents.counters[at.first], at.second);
}

}  // namespace

std::unique_ptr<WebLastingStore> WebLastingStore::open(const Logger& log) {
    std::unique_ptr<WebLastingStore> store(new WebLastingStore(log));
    const storage::Layout layout = storage::openLayout(log);
    using State = storage::Layout::State;
    Contents contents;
    switch (layout.state) {
        case State::Newer: store->writes_ = false; return store;
        case State::Unreadable: store->failing_ = layout.failure; return store;
        case State::Layout1Unmoved:
            // Read as it is, written not at all this visit.
            store->writes_ = false;
            for (const std::string& key : storage::keysWith(storage::layout1ShelfPrefix)) {
                const std::string shelf = key.substr(std::string(storage::layout1ShelfPrefix).size());
                int failure = 0;
                std::string problem;
                auto text = shelf.find('.') == std::string::npos ? storage::read(key, failure) : std::nullopt;
                if (auto read = text ? storage::parseLayout1Shelf(*text, problem) : std::nullopt) {
                    contents.counters[shelf] = read->counter;
                    for (auto& [id, value] : read->entries) contents.entries[{shelf, id}] = value;
                }
            }
            break;
        case State::Ready:
            store->carried_ = storage::leftOver(journalKey, log);
            for (const char* prefix : {storage::counterPrefix, storage::entryPrefix})
                for (const std::string& key : storage::keysWith(prefix)) {
                    int failure = 0;
                    layIn(key, storage::read(key, failure), contents, log);
                }
            for (const auto& [key, text] : store->carried_) layIn(key, text, contents, log);
            break;
    }
    raiseCounters(contents);
    for (const std::string& line : store->preload(std::move(contents)))
        if (log) log(line);
    return store;
}

engine::Status WebLastingStore::persist(const std::vector<Write>& journal) {
    if (!writes_) return engine::success();
    storage::Changes changes = carried_;
    for (const Write& w : journal) {
        switch (w.op) {
            case Write::Op::Put: changes[storage::entryKey(w.shelf, w.id)] = w.value; break;
            case Write::Op::Erase: changes[storage::entryKey(w.shelf, w.id)] = std::nullopt; break;
            case Write::Op::Count: changes[storage::counterPrefix + w.shelf] = std::to_string(w.id); break;
        }
    }
    int failure = storage::commit(journalKey, std::move(changes));
    if (failure != storage::None && failure != failing_ && log_)
        log_("the lasting store cannot be written: " + storage::why(failure) +
             "; it is kept in memory until the browser stores it");
    failing_ = failure;
    // As with the settings: the journal stays with the store and is tried again each frame.
    if (failure != storage::None) return engine::Error{storage::why(failure)};
    carried_.clear();
    return engine::success();
}

}  // namespace web
