#include "backends/web/WebLastingStore.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

extern "C" {
// library_storage.js
char* kmStorageRead(const char* key, int* failure);
int kmStorageWrite(const char* key, const char* value);
char* kmStorageKeys(const char* prefix);
}

namespace web {

namespace {

using Json = nlohmann::json;

bool wholeNumber(const std::string& text, platform::LastingStore::Id& out) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return out > 0;
}

}  // namespace

std::string shelfText(const platform::LastingStore::Contents& contents, const std::string& shelf) {
    Json entries = Json::object();
    for (auto it = contents.entries.lower_bound({shelf, 0});
         it != contents.entries.end() && it->first.first == shelf; ++it)
        entries[std::to_string(it->first.second)] = it->second;
    auto counter = contents.counters.find(shelf);
    Json out = {{"counter", counter == contents.counters.end() ? 0 : counter->second}, {"entries", entries}};
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

engine::Status readShelf(const std::string& shelf, const std::string& text,
                         platform::LastingStore::Contents& into) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return engine::Error{"not a JSON object"};
    auto counter = doc.find("counter");
    auto entries = doc.find("entries");
    if (counter == doc.end() || !counter->is_number_integer() || counter->get<std::int64_t>() < 0)
        return engine::Error{"no counter"};
    if (entries == doc.end() || !entries->is_object()) return engine::Error{"no entries"};
    platform::LastingStore::Contents read;
    for (auto& [key, value] : entries->items()) {
        platform::LastingStore::Id id = 0;
        if (!wholeNumber(key, id))
            return engine::Error{"an entry's id '" + key + "' is not a whole number from 1"};
        if (!value.is_string()) return engine::Error{"entry " + key + " is not a text"};
        read.entries[{shelf, id}] = value.get<std::string>();
    }
    platform::LastingStore::Id top = counter->get<std::int64_t>();
    // The counter never stands below an id the shelf holds.
    if (!read.entries.empty()) top = std::max(top, read.entries.rbegin()->first.second);
    for (auto& entry : read.entries) into.entries.insert(entry);
    into.counters[shelf] = top;
    return engine::success();
}

std::unique_ptr<WebLastingStore> WebLastingStore::open(const Logger& log) {
    std::unique_ptr<WebLastingStore> store(new WebLastingStore(log));
    Contents contents;
    char* keys = kmStorageKeys(keyPrefix);
    std::string list = keys ? keys : "";
    std::free(keys);
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string key = list.substr(start, end - start);
        start = end + 1;
        if (key.size() <= std::string(keyPrefix).size()) continue;
        std::string shelf = key.substr(std::string(keyPrefix).size());
        if (shelf.find('.') != std::string::npos) continue;  // a shelf moved aside
        int failure = 0;
        char* text = kmStorageRead(key.c_str(), &failure);
        if (!text) continue;
        std::string stored = text;
        std::free(text);
        engine::Status read = readShelf(shelf, stored, contents);
        if (!read.ok()) {
            std::string aside = key + ".damaged";
            kmStorageWrite(aside.c_str(), stored.c_str());
            if (log)
                log("the stored shelf \"" + shelf + "\" is not readable (" + read.error().message +
                    "); moved aside to " + aside + ", starting it empty");
        }
    }
    for (const std::string& line : store->preload(std::move(contents)))
        if (log) log(line);
    return store;
}

engine::Status WebLastingStore::persist(const std::vector<Write>& journal) {
    std::set<std::string> shelves;
    for (const Write& w : journal) shelves.insert(w.shelf);
    int failure = 0;
    for (const std::string& shelf : shelves) {
        std::string key = std::string(keyPrefix) + shelf;
        if (int f = kmStorageWrite(key.c_str(), shelfText(contents(), shelf).c_str())) failure = f;
    }
    if (failure != 0 && failure != failing_ && log_)
        log_(
            "the lasting store cannot be written: the browser refused it; it is kept in memory for this "
            "visit only");
    failing_ = failure;
    // As with the settings: nothing is lost by going on, and the next write carries each shelf whole.
    return engine::success();
}

}  // namespace web
