#include "app/live/LiveScores.h"

#include "app/AppComponents.h"
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Runtime.h"

namespace app::live {

namespace {

namespace entry = platform::live_entry;

// The highest id of the entries the shelf holds in its own right; what lies above is an earlier
// build's state, kept under its seq.
constexpr platform::LastingStore::Id lastOwnEntry = entry::clearedResult;

std::string shelfOf(const platform::LiveFeed& feed) { return platform::liveTableShelf(feed.table()); }

}  // namespace

void LiveScores::bind(engine::Binder& b) { b.optionalElement("shareScreen", finalScreen_); }

void LiveScores::onEnable() {
    board_ = element().findComponent<gamePlayManager>();
    published_.reset();
    if (!runtime().platform().live.on() || !board_) return;
    const std::optional<Published> last = latest();
    startsMatch_ = !last || last->stamp.match.empty() || startsAnotherMatch(last->state, readMatch());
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

bool LiveScores::startsAnotherMatch(const State& latest, const State& opening) {
    return !latest.sameSetUp(opening) || (opening.fresh() && !latest.fresh()) ||
           (latest.over() && !opening.over());
}

void LiveScores::lateUpdate() {
    platform::LiveFeed& feed = runtime().platform().live;
    if (!feed.on() || !board_) return;
    const bool finalScreen = finalScreen_ && finalScreen_->visible();
    // The final result screen is shared as a picture: the mark stays out of it.
    feed.showMark(finalScreen ? "" : markText(feed.status()));

    const State state = readMatch();
    if (!published_ || !published_->sameAs(state)) {
        std::vector<Event> events;
        if (published_) events = eventsBetween(*published_, state);
        publish(state, feed.wallClockMs(), events);
    }
    // Past the result panel's OK nothing takes the match back.
    if (finalScreen && state.over()) finishMatch();
}

std::optional<Published> LiveScores::latest() const {
    const platform::LastingStore& lasting = runtime().platform().lasting;
    const std::string shelf = shelfOf(runtime().platform().live);
    std::optional<std::string> text = lasting.find(shelf, entry::latestState);
    if (!text) {
        std::vector<platform::LastingStore::Entry> earlier = lasting.entries(shelf);
        if (!earlier.empty() && earlier.front().id > lastOwnEntry) text = earlier.front().value;
    }
    return text ? stateFromJson(*text) : std::nullopt;
}

void LiveScores::publish(const State& state, std::int64_t timeMs, const std::vector<Event>& events) {
    platform::LiveFeed& feed = runtime().platform().live;
    platform::LastingStore& lasting = runtime().platform().lasting;
    const std::string shelf = shelfOf(feed);
    const std::optional<Published> last = latest();
    // A decided match left on its final screen is final once the next one starts.
    if (startsMatch_ && last && last->state.over()) finishMatch();
    // Above the table's retained state too, when the feed has read one this one has not gone above.
    std::optional<Stamp> base = last ? std::optional<Stamp>(last->stamp) : std::nullopt;
    if (const std::int64_t tableSeq = feed.status().tableSeq; tableSeq > (base ? base->seq : 0))
        base = Stamp{tableSeq, base ? base->match : std::string()};
    const Stamp stamp = nextStamp(base, startsMatch_);
    startsMatch_ = false;
    const std::string json = stateJson(state, stamp, timeMs);
    lasting.put(shelf, entry::latestState, json);
    for (const platform::LastingStore::Entry& e : lasting.entries(shelf))
        if (e.id > lastOwnEntry) lasting.erase(shelf, e.id);
    published_ = state;
    resultKept_ = false;
    feed.publishState(json);
    for (const Event& e : events) feed.publishEvent(eventJson(e, stamp, timeMs));
}

void LiveScores::finishMatch() {
    if (resultKept_) return;
    platform::LiveFeed& feed = runtime().platform().live;
    platform::LastingStore& lasting = runtime().platform().lasting;
    const std::string shelf = shelfOf(feed);
    std::optional<std::string> text = lasting.find(shelf, entry::latestState);
    std::optional<Published> last = text ? stateFromJson(*text) : std::nullopt;
    if (!last || !last->state.over() || last->stamp.match.empty()) return;
    resultKept_ = true;
    if (std::optional<std::string> result = lasting.find(shelf, entry::latestResult))
        if (std::optional<Published> done = stateFromJson(*result);
            done && done->stamp.match == last->stamp.match)
            return;
    lasting.put(shelf, entry::latestResult, *text);
    feed.publishResult(last->stamp.match, *text);
}

State LiveScores::readMatch() const {
    return stateOf(app::snapshotOf(runtime().store().entries(), board_->boardState()));
}

}  // namespace app::live

namespace app {

void registerLiveComponents(engine::ComponentRegistry& registry) {
    registry.add<live::LiveScores>("LiveScores");
}

}  // namespace app
