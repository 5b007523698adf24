#pragma once

// The settings store in the browser: one localStorage key per setting
// ("kestrelmark.setting.KEY", the value as JSON: a number or a string), in the store's layout
// (backends/web/WebStorage.h). A frame's commit writes the keys it changed, together through
// the settings' journal; reads come from memory.
// Implements: the load at start (a journal of a commit cut short laid over it; layout 1 brought
// up to layout 2 first); a value that is not a setting kept aside under a name of its own, a
// line logged, and the key gone; storage that is refused (the browser's settings, a private
// window) or full: the page says so, the app goes on with the store in memory, the frame's
// writes are kept and tried again each frame until they land (then the notice goes); a store
// of a newer layout read not at all and never written; another tab keeping the score: every
// write refused, the writes kept in memory.
// Does not: decide which tab keeps the score (the page's loader does).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backends/web/WebStorage.h"
#include "engine/SettingsStore.h"

namespace web {

class WebStore final : public engine::SettingsStore {
public:
    using Logger = std::function<void(const std::string&)>;
    static constexpr const char* journalKey = "kestrelmark.journal.settings";

    static std::unique_ptr<WebStore> open(const Logger& log);

protected:
    engine::Status persist(const std::vector<Write>& journal) override;

private:
    explicit WebStore(Logger log) : log_(std::move(log)) {}
    Logger log_;
    int failing_ = 0;           // the page's code of the last failure, 0 while writes succeed
    bool writes_ = true;        // false: a store this build does not write in this visit
    storage::Changes carried_;  // a commit cut short whose writes have not landed yet
};

// A setting's value as its key holds it, and back; nothing for a text that is not a value.
std::string settingText(const engine::SettingsStore::Value& value);
std::optional<engine::SettingsStore::Value> settingValue(const std::string& text);

}  // namespace web
