#include "backends/web/WebStore.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

extern "C" {
// library_storage.js
char* kmStorageRead(const char* key, int* failure);
int kmStorageWrite(const char* key, const char* value);
}

namespace web {

namespace {

using Json = nlohmann::json;

// What kmStorageRead and kmStorageWrite answer.
enum Failure { None = 0, Refused = 1, Full = 2, Other = 3 };

std::string why(int failure) {
    switch (failure) {
        case Refused: return "the browser does not let this page keep data";
        case Full: return "the browser's storage for this page is full";
        default: return "the browser did not store it";
    }
}

}  // namespace

std::string storeText(const std::map<std::string, engine::SettingsStore::Value>& entries) {
    return engine::entriesJson<Json>(entries).dump(-1, ' ', false, Json::error_handler_t::replace);
}

engine::Result<std::map<std::string, engine::SettingsStore::Value>> parseStoreText(const std::string& text) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return engine::Error{"not a JSON object"};
    std::string badKey;
    auto values = engine::entriesFromJson(doc, badKey);
    if (!values) return engine::Error{"the value of '" + badKey + "' is neither a whole number nor a text"};
    return std::move(*values);
}

std::unique_ptr<WebStore> WebStore::open(const Logger& log) {
    std::unique_ptr<WebStore> store(new WebStore(log));
    int failure = None;
    char* text = kmStorageRead(key, &failure);
    if (failure != None) {
        store->failing_ = failure;
        store->setMemoryOnly(why(failure));
        if (log)
            log("the settings cannot be read: " + why(failure) +
                "; they are kept in memory for this visit only");
        return store;
    }
    if (!text) return store;
    std::string stored = text;
    std::free(text);
    auto values = parseStoreText(stored);
    if (!values) {
        // Kept aside under a key of its own, so that nothing is lost, and started afresh.
        std::string aside = std::string(key) + ".damaged";
        kmStorageWrite(aside.c_str(), stored.c_str());
        if (log)
            log("the stored settings are not readable (" + values.error().message + "); moved aside to " +
                aside + ", starting with none");
        return store;
    }
    store->preload(std::move(values.value()));
    return store;
}

engine::Status WebStore::persist(const std::vector<Write>&) {
    // The whole store in one write: what this frame wrote lands with the rest or not at all.
    int failure = kmStorageWrite(key, storeText(entries()).c_str());
    if (failure != None && failure != failing_ && log_)
        log_("the settings cannot be stored: " + why(failure) +
             "; they are kept in memory for this visit only");
    failing_ = failure;
    // Nothing is lost by going on: the values stay in memory, the store says it is not saving,
    // and the next frame that writes carries them all (no retry every frame in between).
    setMemoryOnly(failure == None ? std::string() : why(failure));
    return engine::success();
}

}  // namespace web
