#include "engine/SettingsStore.h"

namespace engine {

std::int64_t SettingsStore::getInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (auto* v = std::get_if<std::int64_t>(&it->second)) return *v;
    return 0;
}

std::string SettingsStore::getString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return {};
}

void SettingsStore::setInt(const std::string& key, std::int64_t value) {
    values_[key] = value;
    journal_.push_back({Write::Op::Set, key, value});
}

void SettingsStore::setString(const std::string& key, std::string value) {
    values_[key] = value;
    journal_.push_back({Write::Op::Set, key, std::move(value)});
}

void SettingsStore::clear() {
    values_.clear();
    // Whatever this frame wrote before the clear is gone with it.
    journal_.clear();
    journal_.push_back({Write::Op::ClearAll, {}, {}});
}

Status SettingsStore::commit() {
    if (journal_.empty()) return success();
    Status status = persist(journal_);
    // A failed commit is rolled back as a whole; the journal stays for the next frame.
    if (status.ok()) journal_.clear();
    return status;
}

}  // namespace engine
