#pragma once

// The settings store in the browser: the whole store as one JSON text under one key of the
// page's localStorage, written once per frame at the commit (one setItem: a frame's writes
// land together or not at all). Reads come from memory.
// Implements: the load at start; a stored text that is not the store's (damaged, or written by
// something else) moved aside under its own key, a line logged, and an empty store; storage
// that is refused (the browser's settings, a private window) or full: the page says so once,
// the app goes on with the store in memory, and each later frame's writes try again with
// everything.
// Does not: share the store between tabs while both run (the last to write wins).

#include <functional>
#include <memory>
#include <string>

#include "engine/SettingsStore.h"

namespace web {

class WebStore final : public engine::SettingsStore {
public:
    using Logger = std::function<void(const std::string&)>;
    static constexpr const char* key = "kestrelmark.settings";

    static std::unique_ptr<WebStore> open(const Logger& log);

protected:
    engine::Status persist(const std::vector<Write>& journal) override;

private:
    explicit WebStore(Logger log) : log_(std::move(log)) {}
    Logger log_;
    int failing_ = 0;  // the page's code of the last failure, 0 while writes succeed
};

// The store's JSON text and back; exposed for the tests. A text that is not a store gives an error.
std::string storeText(const std::map<std::string, engine::SettingsStore::Value>& entries);
engine::Result<std::map<std::string, engine::SettingsStore::Value>> parseStoreText(const std::string& text);

}  // namespace web
