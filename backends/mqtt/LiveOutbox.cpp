#include "backends/mqtt/LiveOutbox.h"

#include <utility>

namespace mqtt {

LiveOutbox::LiveOutbox(std::size_t maxEvents) : maxEvents_(maxEvents) {}

void LiveOutbox::putState(std::string json) { state_ = std::move(json); }

void LiveOutbox::putEvent(std::string json) {
    if (maxEvents_ == 0) {
        ++dropped_;
        return;
    }
    if (events_.size() == maxEvents_) {
        events_.pop_front();
        ++dropped_;
    }
    events_.push_back(std::move(json));
}

std::optional<LiveOutbox::Message> LiveOutbox::take() {
    if (state_) {
        Message m{Kind::State, std::move(*state_)};
        state_.reset();
        return m;
    }
    if (events_.empty()) return std::nullopt;
    Message m{Kind::Event, std::move(events_.front())};
    events_.pop_front();
    return m;
}

std::uint64_t LiveOutbox::takeDropped() { return std::exchange(dropped_, 0); }

}  // namespace mqtt
