#include "backends/web/WebStorage.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

extern "C" {
// library_storage.js
char* kmStorageRead(const char* key, int* failure);
int kmStorageWrite(const char* key, const char* value);
int kmStorageRemove(const char* key);
char* kmStorageKeys(const char* prefix);
void kmStorageSay(int failure);
}

namespace web::storage {

namespace {

using Json = nlohmann::json;

std::string dumped(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

int write(const std::string& key, const std::optional<std::string>& text) {
    return text ? kmStorageWrite(key.c_str(), text->c_str()) : kmStorageRemove(key.c_str());
}

// Whether the layout's key is in the store (set once it is read or written), and what the
// first store to open found. The page has one store: these are the page's, as localStorage is.
bool layoutStored = false;
std::optional<Layout> opened;

// Layout 1's shelves: one key each, the copies it moved aside ("SHELF.damaged") left out.
std::vector<std::string> layout1Shelves() {
    std::vector<std::string> out;
    for (const std::string& key : keysWith(layout1ShelfPrefix))
        if (key.size() > std::string(layout1ShelfPrefix).size() &&
            key.find('.', std::string(layout1ShelfPrefix).size()) == std::string::npos)
            out.push_back(key);
    return out;
}

bool anyLayout2Keys() {
    for (const char* prefix : {settingPrefix, counterPrefix, entryPrefix})
        if (!keysWith(prefix).empty()) return true;
    return false;
}

// Brings layout 1 up to layout 2: every key of layout 2 written, then the layout's key. Layout
// 1's keys stay as they were. When a write fails (storage full: the copy does not fit), what
// was written goes again and the failure is returned.
int bringUpLayout1(const Logger& log) {
    Changes changes;
    int failure = None;
    if (std::optional<std::string> text = read(layout1Settings, failure)) {
        std::string problem;
        if (auto settings = parseLayout1Settings(*text, problem)) {
            for (auto& [key, value] : *settings) changes[settingPrefix + key] = value;
        } else {
            std::optional<std::string> aside = keepAside(layout1Settings, *text, Original::Keep);
            if (log)
                log("the stored settings are not readable (" + problem + "); " +
                    (aside ? "kept aside as " + *aside : std::string("left as they are")) +
                    ", starting with none");
        }
    }
    for (const std::string& key : layout1Shelves()) {
        std::optional<std::string> text = read(key, failure);
        if (!text) continue;
        const std::string shelf = key.substr(std::string(layout1ShelfPrefix).size());
        std::string problem;
        if (auto read = parseLayout1Shelf(*text, problem)) {
            changes[counterPrefix + shelf] = std::to_string(read->counter);
            for (auto& [id, value] : read->entries) changes[entryKey(shelf, id)] = value;
        } else {
            std::optional<std::string> aside = keepAside(key, *text, Original::Keep);
            if (log)
                log("the stored shelf \"" + shelf + "\" is not readable (" + problem + "); " +
                    (aside ? "kept aside as " + *aside : std::string("left as it is")) +
                    ", starting it empty");
        }
    }
    std::vector<std::string> written;
    for (auto& [key, value] : changes) {
        failure = write(key, value);
        if (failure != None) break;
        written.push_back(key);
    }
    if (failure == None) failure = write(layoutKey, std::to_string(currentLayout));
    if (failure != None) {
        for (const std::string& key : written) kmStorageRemove(key.c_str());
        if (log)
            log("the store cannot be brought up to layout " + std::to_string(currentLayout) + ": " +
                why(failure) + "; it is read as it is and kept in memory for this visit only");
        return failure;
    }
    layoutStored = true;
    if (log)
        log("the store is brought up to layout " + std::to_string(currentLayout) +
            "; the keys of layout 1 are kept as they were");
    return None;
}

Layout findLayout(const Logger& log) {
    int failure = None;
    std::optional<std::string> version = read(layoutKey, failure);
    if (failure != None) return {Layout::State::Unreadable, failure};
    if (version) {
        std::int64_t n = 0;
        if (wholeNumber(*version, n, 1)) {
            if (n > currentLayout) {
                if (log)
                    log("the store is in layout " + *version +
                        ", which a newer version of Kestrelmark wrote; it is " +
                        "left as it is, and this visit keeps its scores in memory");
                return {Layout::State::Newer, Newer};
            }
            if (n == currentLayout) {
                layoutStored = true;
                return {};
            }
        } else {
            std::optional<std::string> aside = keepAside(layoutKey, *version, Original::Remove);
            if (log)
                log("the store's layout \"" + *version + "\" is not a layout; " +
                    (aside ? "moved aside to " + *aside : std::string("left as it is")));
        }
    }
    // No layout written (or layout 1 named): layout 2's keys say it is layout 2 whose key did
    // not land yet; layout 1's keys are brought up; none at all is a new store.
    if (anyLayout2Keys() || (!read(layout1Settings, failure) && layout1Shelves().empty())) return {};
    failure = bringUpLayout1(log);
    return failure == None ? Layout{} : Layout{Layout::State::Layout1Unmoved, failure};
}

}  // namespace

std::string why(int failure) {
    switch (failure) {
        case Refused: return "the browser does not let this page keep data";
        case Full: return "the browser's storage for this page is full";
        case Elsewhere: return "another tab of this browser keeps the score now";
        case Newer: return "the browser's store was written by a newer version of Kestrelmark";
        default: return "the browser did not store it";
    }
}

void sayOnPage(int failure) { kmStorageSay(failure); }

std::optional<std::string> read(const std::string& key, int& failure) {
    failure = None;
    char* text = kmStorageRead(key.c_str(), &failure);
    if (!text) return std::nullopt;
    std::string out = text;
    std::free(text);
    return out;
}

std::vector<std::string> keysWith(const std::string& prefix) {
    char* keys = kmStorageKeys(prefix.c_str());
    std::string list = keys ? keys : "";
    std::free(keys);
    std::vector<std::string> out;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        out.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

int commit(const std::string& journal, Changes changes) {
    if (!layoutStored) changes[layoutKey] = std::to_string(currentLayout);
    // One key alone lands or does not: it needs no journal.
    const bool journalled = changes.size() > 1;
    if (journalled) {
        Json doc = {{"set", Json::object()}, {"remove", Json::array()}};
        for (const auto& change : changes) {
            if (change.second)
                doc["set"][change.first] = *change.second;
            else
                doc["remove"].push_back(change.first);
        }
        if (int failure = kmStorageWrite(journal.c_str(), dumped(doc).c_str())) return failure;
    }
    for (const auto& change : changes)
        if (int failure = write(change.first, change.second)) return failure;
    // A journal left behind would be carried out again at the next start, over newer values:
    // a commit that cannot remove it has not landed, and the next one writes it afresh.
    if (journalled)
        if (int failure = kmStorageRemove(journal.c_str())) return failure;
    if (changes.count(layoutKey)) layoutStored = true;
    return None;
}

Changes leftOver(const std::string& journal, const Logger& log) {
    int failure = None;
    std::optional<std::string> text = read(journal, failure);
    if (!text) return {};
    Json doc = Json::parse(*text, nullptr, false);
    Changes changes;
    bool readable = doc.is_object() && doc.contains("set") && doc["set"].is_object() &&
                    doc.contains("remove") && doc["remove"].is_array();
    if (readable) {
        for (const auto& item : doc["set"].items()) {
            if (!item.value().is_string()) readable = false;
            if (readable) changes[item.key()] = item.value().get<std::string>();
        }
        for (const auto& key : doc["remove"]) {
            if (!key.is_string()) readable = false;
            if (readable) changes[key.get<std::string>()] = std::nullopt;
        }
    }
    if (!readable) {
        std::optional<std::string> aside = keepAside(journal, *text, Original::Remove);
        if (log)
            log("the journal of a cut commit is not readable; " +
                (aside ? "moved aside to " + *aside : std::string("left as it is")) +
                ", and not carried out");
        return {};
    }
    if (log) log("a commit cut short is carried out (" + journal + ")");
    // Carried out now; what does not land stays with the store until its next commit lands.
    Changes pending;
    for (const auto& change : changes)
        if (write(change.first, change.second) != None) pending.insert(change);
    if (pending.empty()) kmStorageRemove(journal.c_str());
    return pending.empty() ? Changes{} : changes;
}

std::optional<std::string> keepAside(const std::string& key, const std::string& text, Original original) {
    // kestrelmark.damaged.N.KEY, oldest first by N.
    std::vector<std::pair<std::int64_t, std::string>> copies;
    for (const std::string& copy : keysWith(damagedPrefix)) {
        const std::string rest = copy.substr(std::string(damagedPrefix).size());
        std::int64_t n = 0;
        if (wholeNumber(rest.substr(0, rest.find('.')), n, 1)) copies.emplace_back(n, copy);
    }
    std::sort(copies.begin(), copies.end());
    const std::int64_t n = copies.empty() ? 1 : copies.back().first + 1;
    std::string name = damagedPrefix + std::to_string(n) + "." + key;
    if (kmStorageWrite(name.c_str(), text.c_str()) != None) return std::nullopt;
    copies.emplace_back(n, name);
    for (std::size_t i = 0; i + keptCopies < copies.size(); ++i) kmStorageRemove(copies[i].second.c_str());
    if (original == Original::Remove) kmStorageRemove(key.c_str());
    return name;
}

Layout openLayout(const Logger& log) {
    if (!opened) opened = findLayout(log);
    return *opened;
}

std::optional<std::map<std::string, std::string>> parseLayout1Settings(const std::string& text,
                                                                       std::string& problem) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, std::string> out;
    for (const auto& item : doc.items()) {
        if (!item.value().is_number_integer() && !item.value().is_string()) {
            problem = "the value of '" + item.key() + "' is neither a whole number nor a text";
            return std::nullopt;
        }
        out[item.key()] = dumped(item.value());
    }
    return out;
}

std::optional<Layout1Shelf> parseLayout1Shelf(const std::string& text, std::string& problem) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    auto counter = doc.find("counter");
    auto entries = doc.find("entries");
    if (counter == doc.end() || !counter->is_number_integer() || counter->get<std::int64_t>() < 0) {
        problem = "no counter";
        return std::nullopt;
    }
    if (entries == doc.end() || !entries->is_object()) {
        problem = "no entries";
        return std::nullopt;
    }
    Layout1Shelf out;
    out.counter = counter->get<std::int64_t>();
    for (const auto& item : entries->items()) {
        std::int64_t id = 0;
        if (!wholeNumber(item.key(), id, 1)) {
            problem = "an entry's id '" + item.key() + "' is not a whole number from 1";
            return std::nullopt;
        }
        if (!item.value().is_string()) {
            problem = "entry " + item.key() + " is not a text";
            return std::nullopt;
        }
        out.entries[id] = item.value().get<std::string>();
    }
    return out;
}

std::string entryKey(const std::string& shelf, std::int64_t id) {
    return entryPrefix + shelf + "." + std::to_string(id);
}

bool wholeNumber(const std::string& text, std::int64_t& out, std::int64_t from) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return out >= from;
}

}  // namespace web::storage
