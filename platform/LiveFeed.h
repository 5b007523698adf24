#pragma once

// The live scores' feed: publishes one table's state, events and results to a broker without
// ever holding up a frame. The interface, the lasting store's shelf it shares with the app, and
// the feed that publishes nowhere; MQTT is backends/mqtt's.

#include <cstdint>
#include <random>
#include <string>

#include "platform/LastingStore.h"

namespace platform {

// How the link to the live scores' broker stands.
enum class LiveLink {
    Off,         // the app publishes nowhere
    Connecting,  // the first connection is being made
    Connected,
    Reconnecting,  // the connection was lost (or never made) and is being made again
};

struct LiveStatus {
    LiveLink link = LiveLink::Off;
    // One line saying why the broker refused the login or a message, empty while it refuses
    // nothing. Scoring goes on either way.
    std::string refusal;
    // Rises each time a connection is made, so that a reader sees a reconnect it did not watch.
    std::uint64_t connections = 0;
    // The seq of the table's retained state that the broker held when the feed connected
    // (another device's, or this one's before a reinstall), until a state of this feed has gone
    // out above it: a state stamped now goes on above it. 0 when there is none.
    std::int64_t tableSeq = 0;
};

// The largest seq a message may carry (2^53 - 1, the largest integer every JSON reader holds
// exactly); a table whose next seq would pass it starts a new match id from 1.
inline constexpr std::int64_t largestLiveSeq = 9'007'199'254'740'991;

// A new id for a match or a scorer: 16 hex digits from the system's random source, one topic
// level of letters and digits.
inline std::string newLiveId() {
    std::random_device random;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i) id += hex[random() % 16];
    return id;
}

// The table's shelf of the lasting store, "live VENUE/TABLE". The app writes the table's latest
// state message and its latest result there as it publishes them; a feed reads them to send
// them again on a connection (the state under a new seq, which it writes back), and notes there
// what the organiser cleared, so that it does not bring it back.
inline std::string liveTableShelf(const std::string& table) { return "live " + table; }
namespace live_entry {
inline constexpr LastingStore::Id latestState = 1;
inline constexpr LastingStore::Id latestResult = 2;
inline constexpr LastingStore::Id clearedState = 3;   // the seq of the latest state, cleared
inline constexpr LastingStore::Id clearedResult = 4;  // the match of the latest result, cleared
}  // namespace live_entry

// Publishes one table's match to the live scores' broker. The feed owns the network: a
// publish hands the message over and returns at once, whatever the network does. What the
// broker has not acknowledged yet it keeps, in the lasting store where it has one, and sends
// when it can, the oldest first. On every connection it first reads the table's retained state,
// and then sends the table's latest state again (from the table's shelf) under a seq above both,
// so that a broker that lost its retained messages has them again. Called on the main thread
// only; poll() runs once a frame and brings in what the network did meanwhile.
class LiveFeed {
public:
    virtual ~LiveFeed() = default;

    // Whether the app publishes at all (false without a broker's address).
    virtual bool on() const = 0;
    virtual LiveStatus status() const = 0;
    // Names the table, "VENUE/TABLE", for the data kept per table.
    virtual std::string table() const = 0;

    // The table's whole state (JSON), retained; replaces any state not yet sent.
    virtual void publishState(const std::string& json) = 0;
    // One event (JSON), not retained; the oldest waiting one goes when too many wait.
    virtual void publishEvent(const std::string& json) = 0;
    // A finished match's result (its last state, JSON), retained under the match's id.
    virtual void publishResult(const std::string& match, const std::string& json) = 0;

    // The wall-clock time, in milliseconds since the Unix epoch, that messages carry.
    virtual std::int64_t wallClockMs() = 0;
    // A short line the platform shows over the scoreboard, or none when empty.
    virtual void showMark(const std::string& text) = 0;

    // Brings in the network's news and sends what waits; once a frame.
    virtual void poll() = 0;
};

// The feed of an app that publishes nowhere.
class NoLiveFeed final : public LiveFeed {
public:
    bool on() const override { return false; }
    LiveStatus status() const override { return {}; }
    std::string table() const override { return {}; }
    void publishState(const std::string&) override {}
    void publishEvent(const std::string&) override {}
    void publishResult(const std::string&, const std::string&) override {}
    std::int64_t wallClockMs() override { return 0; }
    void showMark(const std::string&) override {}
    void poll() override {}
};

}  // namespace platform
