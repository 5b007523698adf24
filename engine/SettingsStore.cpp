#include "engine/SettingsStore.h"

#include <algorithm>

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

void SettingsStore::record(Write write) {
    // Only the last write of a key counts. Dropping the earlier ones keeps a journal that a
    // full disk holds back from frame to frame as small as the keys it touches, so that it
    // fits again once a little room is free.
    std::erase_if(journal_, [&](const Write& w) { return w.op == Write::Op::Set && w.key == write.key; });
    journal_.push_back(std::move(write));
}

void SettingsStore::setInt(const std::string& key, std::int64_t value) { set(key, value); }

void SettingsStore::setString(const std::string& key, std::string value) { set(key, std::move(value)); }

void SettingsStore::set(const std::string& key, Value value) {
    values_[key] = value;
    ++revision_;
    record({Write::Op::Set, key, std::move(value)});
}

void SettingsStore::clear() {
    values_.clear();
    ++revision_;
    // Whatever was written before the clear is gone with it; what follows comes after it.
    journal_.clear();
    journal_.push_back({Write::Op::ClearAll, {}, {}});
}

Status SettingsStore::commit(std::int64_t frame) {
    if (journal_.empty()) return success();
    committingFrame_ = frame;
    Status status = persist(journal_);
    // A failed commit is rolled back as a whole; the journal stays for the next frame.
    if (status.ok()) {
        journal_.clear();
        lastFailure_.clear();
    } else {
        lastFailure_ = status.error().message;
    }
    return status;
}

std::string SettingsStore::digest() const {
    // FNV-1a over every key and value, each part preceded by its length and the value by
    // its type, so that no two contents run together into the same bytes.
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&](const std::string& bytes) {
        std::string framed = std::to_string(bytes.size()) + ':' + bytes;
        for (unsigned char c : framed) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    };
    for (const auto& [key, value] : values_) {
        add(key);
        if (auto* i = std::get_if<std::int64_t>(&value))
            add("i" + std::to_string(*i));
        else
            add("s" + std::get<std::string>(value));
    }
    // Written out by hand: printf's formatting code would come into the browser's build for this alone.
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 0xf];
    return text;
}

}  // namespace engine
