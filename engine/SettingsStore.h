#pragma once

// The settings store: keys to whole numbers or texts, read from memory, the writes of a frame
// committed together at its end. The interface and the in-memory store; the stores that last
// are the backends' (SQLite, localStorage).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/Result.h"

namespace engine {

// A key to an integer or a string. Reads come from memory; the writes of one frame are
// kept as a journal and committed together at the end of the frame. A backend decides
// what committing means (nothing for the in-memory store, one transaction for SQLite).
class SettingsStore {
public:
    using Value = std::variant<std::int64_t, std::string>;

    virtual ~SettingsStore() = default;

    // A key never written, or holding a string, reads as 0.
    std::int64_t getInt(const std::string& key) const;
    // A key never written, or holding an integer, reads as "".
    std::string getString(const std::string& key) const;
    bool has(const std::string& key) const { return values_.count(key) != 0; }

    void setInt(const std::string& key, std::int64_t value);
    void setString(const std::string& key, std::string value);
    // Either kind of value, as setInt or setString writes it.
    void set(const std::string& key, Value value);
    void clear();

    const std::map<std::string, Value>& entries() const { return values_; }
    // Rises with every write and clear (and when a backend loads its values anew), so that a
    // reader can tell the store has changed without comparing its entries.
    std::uint64_t revision() const { return revision_; }

    // Writes the journal; called by the runtime at the end of every frame, with its number.
    // A failed commit keeps the journal for the next frame's commit.
    Status commit(std::int64_t frame = 0);
    bool dirty() const { return !journal_.empty(); }

    // Whether writes currently reach lasting storage. When they do not (the last commit
    // failed, or the store keeps everything in memory because its file could not be opened
    // or written), the reason says why, in words that follow "Scores are not being saved: ".
    bool saving() const { return notSavingReason().empty(); }
    const std::string& notSavingReason() const { return lastFailure_.empty() ? memoryOnly_ : lastFailure_; }

    // Sixteen hex digits that stand for every key and value: equal contents give equal
    // digests, whichever store holds them.
    std::string digest() const;

protected:
    struct Write {
        enum class Op { Set, ClearAll };
        Op op = Op::Set;
        std::string key;
        Value value;
    };
    // The journal holds at most one ClearAll, first, and then the last write of each key
    // since the last commit that succeeded, in the order of those writes.
    virtual Status persist(const std::vector<Write>& journal) = 0;
    // For a backend that loads what it has stored when it opens.
    void preload(std::map<std::string, Value> values) {
        values_ = std::move(values);
        ++revision_;
    }
    // For a store whose writes never leave memory, though the app asked for lasting storage.
    void setMemoryOnly(std::string reason) { memoryOnly_ = std::move(reason); }
    // The frame whose commit is being persisted (0 when the caller gave none).
    std::int64_t committingFrame() const { return committingFrame_; }

private:
    void record(Write write);

    std::map<std::string, Value> values_;
    std::uint64_t revision_ = 0;
    std::vector<Write> journal_;
    std::string memoryOnly_;
    std::string lastFailure_;
    std::int64_t committingFrame_ = 0;
};

// The store that keeps nothing beyond the process: tests and the default of the driver,
// and the fallback when the store's file cannot be used (then with the reason).
class MemoryStore final : public SettingsStore {
public:
    MemoryStore() = default;
    explicit MemoryStore(std::string notSavingReason) { setMemoryOnly(std::move(notSavingReason)); }

protected:
    Status persist(const std::vector<Write>&) override { return success(); }
};

// A store's entries (or a copy of them) as a JSON object of the caller's JSON type: integers
// as numbers, texts as strings.
template <class Json>
Json entriesJson(const std::map<std::string, SettingsStore::Value>& entries) {
    Json out = Json::object();
    // Not a structured binding: clang 14, which builds the browser's module, cannot capture one.
    for (const auto& entry : entries) std::visit([&](const auto& v) { out[entry.first] = v; }, entry.second);
    return out;
}

// The entries a JSON object holds, as entriesJson writes them. The key of the first value that
// is neither a whole number nor a text goes into `badKey`, and then there are no entries.
template <class Json>
std::optional<std::map<std::string, SettingsStore::Value>> entriesFromJson(const Json& object,
                                                                           std::string& badKey) {
    std::map<std::string, SettingsStore::Value> out;
    for (const auto& item : object.items()) {
        const auto& v = item.value();
        if (v.is_number_integer()) {
            out[item.key()] = v.template get<std::int64_t>();
        } else if (v.is_string()) {
            out[item.key()] = v.template get<std::string>();
        } else {
            badKey = item.key();
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace engine
