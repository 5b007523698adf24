#pragma once

// The live scores' feed: publishes one table's state and events to a broker without ever
// holding up a frame. The interface and the feed that publishes nowhere; MQTT is backends/mqtt's.

#include <cstdint>
#include <string>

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
    // The highest seq of the table's own retained state that the broker held when the feed
    // connected (another device's, or this one's before a reinstall); 0 when none.
    std::int64_t tableSeq = 0;
};

// Publishes one table's match to the live scores' broker. The feed owns the network: a
// publish hands the message over and returns at once, whatever the network does. It keeps
// only the newest state and a bounded number of events while it cannot send, and sends them
// when it can. Called on the main thread only; poll() runs once a frame and brings in what
// the network did meanwhile.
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
    std::int64_t wallClockMs() override { return 0; }
    void showMark(const std::string&) override {}
    void poll() override {}
};

}  // namespace platform
