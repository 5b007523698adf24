#pragma once

// What a live feed has not sent yet: the newest state (an older one that was never sent is
// of no use once a newer exists) and the events, oldest first, at most a fixed number of
// them; when more arrive the oldest go. Portable: no network, no threads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace mqtt {

class LiveOutbox {
public:
    enum class Kind { State, Event };
    struct Message {
        Kind kind;
        std::string json;
    };

    explicit LiveOutbox(std::size_t maxEvents);

    void putState(std::string json);
    void putEvent(std::string json);

    // The next message to send: the waiting state first, then the events in their order.
    std::optional<Message> take();
    bool empty() const { return !state_ && events_.empty(); }
    std::size_t size() const { return (state_ ? 1 : 0) + events_.size(); }

    // Events dropped since the last call, because too many waited.
    std::uint64_t takeDropped();

private:
    std::size_t maxEvents_;
    std::optional<std::string> state_;
    std::deque<std::string> events_;
    std::uint64_t dropped_ = 0;
};

}  // namespace mqtt
