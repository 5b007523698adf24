#include "backends/web/WebStore.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace web {

namespace {

using Json = nlohmann::json;
using Values = std::map<std::string, engine::SettingsStore::Value>;

// A setting's key, or its value, laid into `values`; a text that is no value is kept aside.
void layIn(const std::string& key, const std::optional<std::string>& text, Values& values,
           const WebStore::Logger& log) {
    const std::string name = key.substr(std::string(storage::settingPrefix).size());
    if (!text) {
        values.erase(name);
        return;
    }
    if (auto value = settingValue(*text)) {
        values[name] = std::move(*value);
        return;
    }
    std::optional<std::string> aside = storage::keepAside(key, *text, storage::Original::Remove);
    if (log)
        log("the stored setting \"" + name + "\" is not readable (neither a whole number nor a text); " +
            (aside ? "moved aside to " + *aside : std::string("left as it is")) + ", starting without it");
}

bool isSetting(const std::string& key) { return key.rfind(storage::settingPrefix, 0) == 0; }

}  // namespace

std::string settingText(const engine::SettingsStore::Value& value) {
    Json json;
    std::visit([&](const auto& v) { json = v; }, value);
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<engine::SettingsStore::Value> settingValue(const std::string& text) {
    Json json = Json::parse(text, nullptr, false);
    if (json.is_string()) return json.get<std::string>();
    if (json.is_number_unsigned() && json.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    if (json.is_number_integer()) return json.get<std::int64_t>();
    return std::nullopt;
}

std::unique_ptr<WebStore> WebStore::open(const Logger& log) {
    std::unique_ptr<WebStore> store(new WebStore(log));
    const storage::Layout layout = storage::openLayout(log);
    using State = storage::Layout::State;
    if (layout.state == State::Newer || layout.state == State::Layout1Unmoved) {
        // Written not at all this visit: a newer version's store is left as it is, and layout 1
        // that could not be brought up is read as it is.
        store->writes_ = false;
        store->setMemoryOnly(storage::why(layout.failure));
        storage::sayOnPage(layout.failure);
    }
    if (layout.state == State::Newer) return store;
    if (layout.state == State::Unreadable) {
        store->failing_ = layout.failure;
        store->setMemoryOnly(storage::why(layout.failure));
        if (log)
            log("the settings cannot be read: " + storage::why(layout.failure) +
                "; they are kept in memory until the browser stores them");
        return store;
    }
    Values values;
    if (layout.state == State::Layout1Unmoved) {
        int failure = 0;
        std::string problem;
        if (auto text = storage::read(storage::layout1Settings, failure))
            if (auto settings = storage::parseLayout1Settings(*text, problem))
                for (auto& [key, value] : *settings) layIn(storage::settingPrefix + key, value, values, log);
        store->preload(std::move(values));
        return store;
    }
    store->carried_ = storage::leftOver(journalKey, log);
    for (const std::string& key : storage::keysWith(storage::settingPrefix)) {
        int failure = 0;
        layIn(key, storage::read(key, failure), values, log);
    }
    for (const auto& [key, text] : store->carried_)
        if (isSetting(key)) layIn(key, text, values, log);
    store->preload(std::move(values));
    return store;
}

engine::Status WebStore::persist(const std::vector<Write>& journal) {
    if (!writes_) return engine::success();
    storage::Changes changes = carried_;
    for (const Write& w : journal) {
        if (w.op == Write::Op::ClearAll) {
            for (auto& [key, text] : changes)
                if (isSetting(key)) text.reset();
            for (const std::string& key : storage::keysWith(storage::settingPrefix))
                changes[key] = std::nullopt;
        } else {
            changes[storage::settingPrefix + w.key] = settingText(w.value);
        }
    }
    int failure = storage::commit(journalKey, std::move(changes));
    if (failure != storage::None && failure != failing_ && log_)
        log_("the settings cannot be stored: " + storage::why(failure) +
             "; they are kept in memory until the browser stores them");
    failing_ = failure;
    // The store keeps the journal and tries it again each frame: nothing is lost by going on.
    if (failure != storage::None) return engine::Error{storage::why(failure)};
    carried_.clear();
    setMemoryOnly("");
    return engine::success();
}

}  // namespace web
