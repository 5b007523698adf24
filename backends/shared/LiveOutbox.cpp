#include "backends/shared/LiveOutbox.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/LiveFeed.h"

namespace shared {

namespace {

using Json = nlohmann::ordered_json;
namespace entry = platform::live_entry;

// An entry of the shelf: a line naming the message's kind (and a result's match), then the
// message.
std::string entryText(LiveOutbox::Kind kind, const std::string& match, const std::string& json) {
    switch (kind) {
        case LiveOutbox::Kind::State: return "state\n" + json;
        case LiveOutbox::Kind::Event: return "event\n" + json;
        case LiveOutbox::Kind::Result: return "result " + match + "\n" + json;
    }
    return {};
}

std::optional<LiveOutbox::Message> messageOf(const platform::LastingStore::Entry& e) {
    std::size_t end = e.value.find('\n');
    if (end == std::string::npos) return std::nullopt;
    const std::string head = e.value.substr(0, end);
    LiveOutbox::Message m{e.id, LiveOutbox::Kind::State, {}, e.value.substr(end + 1), false};
    if (head == "event")
        m.kind = LiveOutbox::Kind::Event;
    else if (head.rfind("result ", 0) == 0 && head.size() > 7) {
        m.kind = LiveOutbox::Kind::Result;
        m.match = head.substr(7);
    } else if (head != "state")
        return std::nullopt;
    return m;
}

// The seq and match of a version 2 message.
std::optional<std::pair<std::int64_t, std::string>> stampOf(const std::string& json) {
    const Json j = Json::parse(json, nullptr, false);
    if (!j.is_object() || j.value("v", Json()) != 2 || !j.contains("seq") || !j["seq"].is_number_integer() ||
        !j.contains("match") || !j["match"].is_string())
        return std::nullopt;
    return std::pair{j["seq"].get<std::int64_t>(), j["match"].get<std::string>()};
}

}  // namespace

std::optional<std::string> restamped(const std::string& json, std::int64_t seq, const std::string& match) {
    Json j = Json::parse(json, nullptr, false);
    if (!j.is_object() || j.value("v", Json()) != 2 || !j.contains("seq") || !j.contains("match"))
        return std::nullopt;
    j["seq"] = seq;
    j["match"] = match;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

LiveOutbox::LiveOutbox(platform::LastingStore& lasting, std::string table, std::size_t maxEvents)
    : lasting_(lasting), table_(std::move(table)), shelf_(shelfOf(table_)), maxEvents_(maxEvents) {
    std::vector<platform::LastingStore::Entry> kept = lasting_.entries(shelf_);
    std::reverse(kept.begin(), kept.end());
    for (const platform::LastingStore::Entry& e : kept) {
        if (std::optional<Message> m = messageOf(e))
            messages_.push_back(std::move(*m));
        else
            lasting_.erase(shelf_, e.id);  // not one this feed wrote: no use to anyone
    }
}

void LiveOutbox::put(Kind kind, std::string match, std::string json) {
    // A shelf that has given its last id keeps the message in memory only (id 0).
    const platform::LastingStore::Id id = lasting_.add(shelf_, entryText(kind, match, json)).value_or(0);
    messages_.push_back({id, kind, std::move(match), std::move(json), false});
}

void LiveOutbox::erase(std::deque<Message>::iterator at) {
    if (at->id != 0) lasting_.erase(shelf_, at->id);
    messages_.erase(at);
}

void LiveOutbox::putState(std::string json) {
    auto waiting = std::find_if(messages_.begin(), messages_.end(),
                                [](const Message& m) { return m.kind == Kind::State && !m.handed; });
    if (waiting != messages_.end()) erase(waiting);
    put(Kind::State, {}, std::move(json));
}

void LiveOutbox::putEvent(std::string json) {
    auto unhanded = [](const Message& m) { return m.kind == Kind::Event && !m.handed; };
    if (static_cast<std::size_t>(std::count_if(messages_.begin(), messages_.end(), unhanded)) >= maxEvents_) {
        ++dropped_;
        if (maxEvents_ == 0) return;
        erase(std::find_if(messages_.begin(), messages_.end(), unhanded));
    }
    put(Kind::Event, {}, std::move(json));
}

void LiveOutbox::putResult(std::string match, std::string json) {
    auto same = std::find_if(messages_.begin(), messages_.end(), [&](const Message& m) {
        return m.kind == Kind::Result && !m.handed && m.match == match;
    });
    if (same != messages_.end()) erase(same);
    put(Kind::Result, std::move(match), std::move(json));
}

const LiveOutbox::Message* LiveOutbox::next() const {
    const Message* first = nullptr;
    for (const Message& m : messages_) {
        if (m.handed) continue;
        if (m.kind == Kind::State) return &m;
        if (!first) first = &m;
    }
    return first;
}

void LiveOutbox::handed(platform::LastingStore::Id id) {
    for (Message& m : messages_)
        if (m.id == id) m.handed = true;
}

void LiveOutbox::settle(platform::LastingStore::Id id) {
    auto at = std::find_if(messages_.begin(), messages_.end(), [&](const Message& m) { return m.id == id; });
    if (at != messages_.end()) erase(at);
}

std::optional<LiveOutbox::Kind> LiveOutbox::kindOf(platform::LastingStore::Id id) const {
    for (const Message& m : messages_)
        if (m.id == id) return m.kind;
    return std::nullopt;
}

std::uint64_t LiveOutbox::takeDropped() { return std::exchange(dropped_, 0); }

std::optional<std::string> LiveOutbox::droppedLine(bool reachable) {
    droppedUnsaid_ += takeDropped();
    if (!reachable || droppedUnsaid_ == 0) return std::nullopt;
    return "live: " + std::to_string(std::exchange(droppedUnsaid_, 0)) +
           " events were dropped while the broker was out of reach (at most " + std::to_string(maxEvents_) +
           " wait)";
}

bool LiveOutbox::sendLatestAgain(std::int64_t tableSeq, bool result) {
    const std::string shelf = platform::liveTableShelf(table_);
    std::optional<std::string> latest = lasting_.find(shelf, entry::latestState);
    std::optional<std::pair<std::int64_t, std::string>> stamp = latest ? stampOf(*latest) : std::nullopt;
    if (!stamp) return false;
    const std::int64_t seq = stamp->first;
    const std::string match = stamp->second;
    bool sent = false;
    if (lasting_.find(shelf, entry::clearedState) != std::to_string(seq)) {
        std::int64_t next = std::max(seq, tableSeq) + 1;
        std::string nextMatch = match;
        if (next > platform::largestLiveSeq) {
            next = 1;
            nextMatch = platform::newLiveId();
        }
        if (std::optional<std::string> again = restamped(*latest, next, nextMatch)) {
            lasting_.put(shelf, entry::latestState, *again);
            putState(std::move(*again));
            sent = true;
            for (Message& m : messages_) {
                if (m.kind != Kind::Event || m.handed) continue;
                auto of = stampOf(m.json);
                std::optional<std::string> moved =
                    of && of->second == match ? restamped(m.json, next, nextMatch) : std::nullopt;
                if (!moved) continue;
                m.json = std::move(*moved);
                lasting_.put(shelf_, m.id, entryText(m.kind, m.match, m.json));
            }
        }
    }
    if (!result) return sent;
    std::optional<std::string> last = lasting_.find(shelf, entry::latestResult);
    std::optional<std::pair<std::int64_t, std::string>> of = last ? stampOf(*last) : std::nullopt;
    if (!of || of->second != match || lasting_.find(shelf, entry::clearedResult) == match) return sent;
    bool waiting = std::any_of(messages_.begin(), messages_.end(),
                               [&](const Message& m) { return m.kind == Kind::Result && m.match == match; });
    if (!waiting) putResult(match, *last);
    return sent;
}

void LiveOutbox::clearedState() {
    const std::string shelf = platform::liveTableShelf(table_);
    std::optional<std::string> latest = lasting_.find(shelf, entry::latestState);
    if (auto stamp = latest ? stampOf(*latest) : std::nullopt)
        lasting_.put(shelf, entry::clearedState, std::to_string(stamp->first));
}

void LiveOutbox::clearedResult(const std::string& match) {
    lasting_.put(platform::liveTableShelf(table_), entry::clearedResult, match);
}

}  // namespace shared
