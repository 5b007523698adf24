#pragma once

// What a table's live feed has not had acknowledged by the broker yet, kept on the lasting
// store's shelf "live out VENUE/TABLE", so that a quit, a kill or a restart loses none of it:
// the newest state (an older one that was never sent is of no use once a newer exists), the
// events after the last acknowledged one, oldest first and at most a fixed number of them (when
// more arrive the oldest go), and the results. Each message is handed to the network once and
// leaves the shelf when the broker answers it. Also the table's latest state and result again,
// for a connection, under a new stamp. Portable: no network, no threads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/LastingStore.h"

namespace shared {

class LiveOutbox {
public:
    enum class Kind { State, Event, Result };
    struct Message {
        platform::LastingStore::Id id = 0;
        Kind kind = Kind::State;
        std::string match;  // a result's
        std::string json;
        bool handed = false;
    };

    // The messages a run before left on the table's shelf wait again, none of them handed.
    LiveOutbox(platform::LastingStore& lasting, std::string table, std::size_t maxEvents);

    void putState(std::string json);
    void putEvent(std::string json);
    // A result waiting for the same match is replaced.
    void putResult(std::string match, std::string json);

    // The next message to hand to the network: the waiting state first, then the events and
    // results in their order; none once every message is handed.
    const Message* next() const;
    void handed(platform::LastingStore::Id id);
    // The broker answered it (took it or refused it), or it cannot be sent: it goes.
    void settle(platform::LastingStore::Id id);
    // The kind of a message still kept.
    std::optional<Kind> kindOf(platform::LastingStore::Id id) const;

    bool empty() const { return messages_.empty(); }
    // Messages not yet settled, handed or not.
    std::size_t size() const { return messages_.size(); }
    // Events dropped since the last call, because too many waited.
    std::uint64_t takeDropped();
    // The events dropped because too many waited, said once the broker can be reached again:
    // the log line with how many and the limit, or none; the count starts again after it.
    std::optional<std::string> droppedLine(bool reachable);

    // For a connection, once the table's retained state (seq `tableSeq`, 0 when none) is read:
    // the table's latest state from its shelf, under the next seq above both and written back
    // there, waits first in place of any state not yet handed, and the events of its match not
    // yet handed take its new stamp, as the events of the state they follow; with `result`, the
    // latest result as well, while it is of that match. Nothing the organiser cleared comes
    // back. Returns whether the latest state was sent again.
    bool sendLatestAgain(std::int64_t tableSeq, bool result);
    // The organiser cleared the table's state, or the result of `match`.
    void clearedState();
    void clearedResult(const std::string& match);

    static std::string shelfOf(const std::string& table) { return "live out " + table; }

private:
    void put(Kind kind, std::string match, std::string json);
    void erase(std::deque<Message>::iterator at);

    platform::LastingStore& lasting_;
    std::string table_;
    std::string shelf_;
    std::size_t maxEvents_;
    std::deque<Message> messages_;  // in the order they were put
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedUnsaid_ = 0;  // taken by droppedLine, not yet said
};

// The state or event message `json` with a new seq and match id; none when it is not a version
// 2 message (an earlier build's, which is not sent again).
std::optional<std::string> restamped(const std::string& json, std::int64_t seq, const std::string& match);

}  // namespace shared
