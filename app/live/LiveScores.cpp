#include "app/live/LiveScores.h"

#include <algorithm>

#include "app/AppComponents.h"
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Runtime.h"

namespace app::live {

namespace {

// The table's shelf of the lasting store: its last state under its seq, and so, as the shelf's
// counter, the last seq published for the table, which only rises.
std::string shelfOf(const platform::LiveFeed& feed) { return "live " + feed.table(); }

}  // namespace

void LiveScores::bind(engine::Binder& b) { b.optionalElement("shareScreen", finalScreen_); }

void LiveScores::onEnable() {
    board_ = element().findComponent<gamePlayManager>();
    published_.reset();
}

LiveScores::~LiveScores() { runtime().platform().live.showMark(""); }

void LiveScores::onDisable() { runtime().platform().live.showMark(""); }

std::string LiveScores::markText(const platform::LiveStatus& status) {
    if (!status.refusal.empty()) return status.refusal;
    switch (status.link) {
        case platform::LiveLink::Off: return "live: off";
        case platform::LiveLink::Connecting: return "live: connecting";
        case platform::LiveLink::Connected: return "live: connected";
        case platform::LiveLink::Reconnecting: return "live: reconnecting";
    }
    return {};
}

void LiveScores::update(double) {
    platform::LiveFeed& feed = runtime().platform().live;
    if (!feed.on() || !board_) return;
    const platform::LiveStatus status = feed.status();
    // The final result screen is shared as a picture: the mark stays out of it.
    feed.showMark(finalScreen_ && finalScreen_->visible() ? "" : markText(status));

    app::live::State state = readMatch();
    if (!published_ || !published_->sameAs(state)) {
        std::vector<app::live::Event> events;
        if (published_) events = app::live::eventsBetween(*published_, state);
        connectionsSeen_ = status.connections;
        publish(state, feed.wallClockMs(), events);
        return;
    }
    // Nothing changed, but the broker may have lost the retained state, or another device
    // published the table further on: the same state again, under a new seq.
    if (status.connections != connectionsSeen_ ||
        status.tableSeq > runtime().platform().lasting.counter(shelfOf(feed))) {
        connectionsSeen_ = status.connections;
        publish(*published_, changedMs_, {});
    }
}

void LiveScores::publish(const app::live::State& state, std::int64_t timeMs,
                         const std::vector<app::live::Event>& events) {
    platform::LiveFeed& feed = runtime().platform().live;
    platform::LastingStore& lasting = runtime().platform().lasting;
    const std::string shelf = shelfOf(feed);
    const std::int64_t previous = lasting.counter(shelf);
    const std::int64_t latest = std::max(previous, feed.status().tableSeq);
    // Only a damaged store or a broker's retained state from elsewhere holds the largest seq:
    // no later state can follow it, and the match is scored on without being published.
    if (latest >= platform::LastingStore::largestId) {
        if (!seqsRunOut_)
            runtime().platform().device.log("live: the seq of kestrelmark/" + feed.table() + " stands at " +
                                            std::to_string(latest) +
                                            ", the largest; the match is not published");
        seqsRunOut_ = true;
        published_ = state;
        changedMs_ = timeMs;
        return;
    }
    const std::int64_t seq = latest + 1;
    const std::string json = app::live::stateJson(state, seq, timeMs);
    lasting.put(shelf, seq, json);
    if (previous) lasting.erase(shelf, previous);
    published_ = state;
    changedMs_ = timeMs;
    feed.publishState(json);
    for (const app::live::Event& e : events) feed.publishEvent(app::live::eventJson(e, seq, timeMs));
}

app::live::State LiveScores::readMatch() const {
    return app::live::stateOf(app::snapshotOf(runtime().store().entries(), board_->boardState()));
}

}  // namespace app::live

namespace app {

void registerLiveComponents(engine::ComponentRegistry& registry) {
    registry.add<live::LiveScores>("LiveScores");
}

}  // namespace app
