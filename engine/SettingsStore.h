#pragma once

#include <cstdint>
#include <map>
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
    void clear();

    const std::map<std::string, Value>& entries() const { return values_; }

    // Writes the journal of this frame; called by the runtime at the end of every frame.
    Status commit();
    bool dirty() const { return !journal_.empty(); }

protected:
    struct Write {
        enum class Op { Set, ClearAll };
        Op op = Op::Set;
        std::string key;
        Value value;
    };
    virtual Status persist(const std::vector<Write>& journal) = 0;
    // For a backend that loads what it has stored when it opens.
    void preload(std::map<std::string, Value> values) { values_ = std::move(values); }

private:
    std::map<std::string, Value> values_;
    std::vector<Write> journal_;
};

// The store that keeps nothing beyond the process: tests and the default of the driver.
class MemoryStore final : public SettingsStore {
protected:
    Status persist(const std::vector<Write>&) override { return success(); }
};

}  // namespace engine
