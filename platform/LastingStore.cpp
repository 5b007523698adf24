#include "platform/LastingStore.h"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/Check.h"

namespace platform {

std::optional<std::string> LastingStore::find(const std::string& shelf, Id id) const {
    if (keepsApart(shelf)) {
        if (const Write* w = journalled(shelf, id))
            return w->op == Write::Op::Put ? std::optional(w->value) : std::nullopt;
        return storedValue(shelf, id);
    }
    auto it = contents_.entries.find({shelf, id});
    if (it == contents_.entries.end()) return std::nullopt;
    return it->second;
}

const LastingStore::Write* LastingStore::journalled(const std::string& shelf, Id id) const {
    for (auto w = journal_.rbegin(); w != journal_.rend(); ++w)
        if (w->op != Write::Op::Count && w->id == id && w->shelf == shelf) return &*w;
    return nullptr;
}

std::int64_t LastingStore::count(const std::string& shelf) const {
    if (!keepsApart(shelf)) {
        auto first = contents_.entries.lower_bound({shelf, std::numeric_limits<Id>::min()});
        auto last = contents_.entries.upper_bound({shelf, std::numeric_limits<Id>::max()});
        return static_cast<std::int64_t>(std::distance(first, last));
    }
    std::int64_t n = storedCount(shelf);
    for (const Write& w : journal_) {
        if (w.op == Write::Op::Count || w.shelf != shelf) continue;
        const bool stored = storedValue(shelf, w.id).has_value();
        n += (w.op == Write::Op::Put) - stored;
    }
    return n;
}

std::vector<LastingStore::Entry> LastingStore::newest(const std::string& shelf, std::size_t n,
                                                      Id below) const {
    std::vector<Entry> out;
    if (!keepsApart(shelf)) {
        auto first = contents_.entries.lower_bound({shelf, std::numeric_limits<Id>::min()});
        auto it = contents_.entries.lower_bound({shelf, below});
        while (it != first && out.size() < n) {
            --it;
            out.push_back({it->first.second, it->second});
        }
        return out;
    }
    // The journal can take out at most as many stored entries as it has writes: a page that
    // many longer holds every stored entry of the page that the journal leaves.
    std::map<Id, const Write*, std::greater<>> over;
    for (const Write& w : journal_)
        if (w.op != Write::Op::Count && w.shelf == shelf && w.id < below) over[w.id] = &w;
    std::map<Id, std::string, std::greater<>> page;
    for (Entry& e : storedPage(shelf, n + over.size(), below)) page[e.id] = std::move(e.value);
    for (const auto& [id, w] : over) {
        if (w->op == Write::Op::Put)
            page[id] = w->value;
        else
            page.erase(id);
    }
    for (auto& [id, value] : page) {
        if (out.size() == n) break;
        out.push_back({id, std::move(value)});
    }
    return out;
}

void LastingStore::walk(const std::string& shelf, const std::function<bool(const Entry&)>& visit) const {
    constexpr std::size_t pageSize = 256;
    for (Id below = noneBelow;;) {
        std::vector<Entry> page = newest(shelf, pageSize, below);
        for (const Entry& e : page)
            if (!visit(e)) return;
        if (page.size() < pageSize) return;
        below = page.back().id;
    }
}

std::vector<LastingStore::Entry> LastingStore::entries(const std::string& shelf) const {
    std::vector<Entry> out;
    walk(shelf, [&](const Entry& e) {
        out.push_back(e);
        return true;
    });
    return out;
}

void LastingStore::put(const std::string& shelf, Id id, std::string value) {
    KESTRELMARK_CHECK(id >= 1 && id <= largestId,
                      "a lasting entry's id is from 1 to LastingStore::largestId");
    if (!keepsApart(shelf)) contents_.entries[{shelf, id}] = value;
    addToJournal(journal_, {Write::Op::Put, shelf, id, std::move(value)});
    if (id > counter(shelf)) raiseCounter(shelf, id);
}

std::optional<LastingStore::Id> LastingStore::add(const std::string& shelf, std::string value) {
    std::optional<Id> id = next(shelf);
    if (!id) return std::nullopt;
    if (!keepsApart(shelf)) contents_.entries[{shelf, *id}] = value;
    addToJournal(journal_, {Write::Op::Put, shelf, *id, std::move(value), true});
    return id;
}

void LastingStore::erase(const std::string& shelf, Id id) {
    if (keepsApart(shelf) ? !find(shelf, id) : contents_.entries.erase({shelf, id}) == 0) return;
    addToJournal(journal_, {Write::Op::Erase, shelf, id, {}});
}

std::optional<LastingStore::Id> LastingStore::next(const std::string& shelf) {
    Id value = counter(shelf);
    if (value >= largestId) return std::nullopt;
    raiseCounter(shelf, value + 1);
    return value + 1;
}

LastingStore::Id LastingStore::counter(const std::string& shelf) const {
    auto it = contents_.counters.find(shelf);
    return it == contents_.counters.end() ? 0 : it->second;
}

std::vector<std::string> LastingStore::preload(Contents contents) {
    struct Changes {
        int entries = 0;
        std::optional<Id> counter;  // the counter that was not taken
    };
    std::map<std::string, Changes> changed;
    std::erase_if(contents.entries, [&](const auto& entry) {
        const Id id = entry.first.second;
        if (id >= 1 && id <= largestId) return false;
        ++changed[entry.first.first].entries;
        return true;
    });
    std::map<std::string, Id> highest;
    for (const auto& [at, value] : contents.entries)
        highest[at.first] = std::max(highest[at.first], at.second);
    for (auto& [shelf, last] : contents.counters) {
        if (last >= 0 && last <= largestId) continue;
        changed[shelf].counter = last;
        last = highest[shelf];
    }
    for (const auto& [shelf, top] : highest) {
        Id& last = contents.counters[shelf];
        last = std::max(last, top);
    }
    contents_ = std::move(contents);

    std::vector<std::string> lines;
    for (const auto& [shelf, c] : changed) {
        std::string line = "lasting shelf \"" + shelf + "\":";
        if (c.entries)
            line += " left out " + std::to_string(c.entries) + (c.entries == 1 ? " entry" : " entries") +
                    " whose id is not from 1 to " + std::to_string(largestId) + (c.counter ? ";" : "");
        if (c.counter)
            line += " its counter " + std::to_string(*c.counter) + " is not from 0 to " +
                    std::to_string(largestId) + ", so it starts again from " + std::to_string(counter(shelf));
        lines.push_back(line);
    }
    return lines;
}

void LastingStore::raiseCounter(const std::string& shelf, Id to) {
    contents_.counters[shelf] = to;
    addToJournal(journal_, {Write::Op::Count, shelf, to, {}});
}

void LastingStore::addToJournal(std::vector<Write>& journal, Write write) {
    // Only the last write of an entry (or of a counter) counts, so a journal that a failing
    // disk holds back from frame to frame stays as small as what it touches.
    bool counts = write.op == Write::Op::Count;
    auto earlier = std::find_if(journal.begin(), journal.end(), [&](const Write& w) {
        return w.shelf == write.shelf && (w.op == Write::Op::Count) == counts && (counts || w.id == write.id);
    });
    if (earlier != journal.end()) {
        bool unwritten = earlier->newId;
        journal.erase(earlier);
        // The id of an entry that no commit has written is memory's alone: in a shared file
        // it may be another writer's entry, which an erase must not reach.
        if (unwritten && write.op == Write::Op::Erase) return;
        if (unwritten) write.newId = true;
    }
    journal.push_back(std::move(write));
}

void LastingStore::settle(std::vector<Settled> moves) {
    // Highest first: a settled id is never below the given one, so no move lands on an
    // entry that is still to move.
    std::sort(moves.begin(), moves.end(),
              [](const Settled& a, const Settled& b) { return a.given > b.given; });
    for (const Settled& m : moves) {
        auto node = contents_.entries.extract({m.shelf, m.given});
        if (!node && !keepsApart(m.shelf)) continue;
        if (node) {
            node.key().second = m.settled;
            contents_.entries.insert(std::move(node));
        }
        Id& last = contents_.counters[m.shelf];
        last = std::max(last, m.settled);
    }
}

engine::Status LastingStore::commit(std::int64_t frame) {
    if (journal_.empty()) return engine::success();
    committingFrame_ = frame;
    engine::Status status = persist(journal_);
    // A failed commit is rolled back as a whole; the journal stays for the next frame.
    if (status.ok()) {
        journal_.clear();
        lastFailure_.clear();
    } else {
        lastFailure_ = status.error().message;
    }
    return status;
}

}  // namespace platform
