#include "app/LiveScores.h"

#include <algorithm>
#include <charconv>

#include "app/AppComponents.h"
#include "app/MatchRecord.h"
#include "engine/Runtime.h"
#include "scoreboard/gamePlayManager.h"

namespace key = record::key;

namespace {

constexpr std::int64_t secondUs = 1'000'000;

// "11 : 7", as the set records hold a finished set's score.
std::optional<std::array<int, 2>> setScore(const std::string& text) {
    std::array<int, 2> score{};
    const char* p = text.data();
    const char* end = p + text.size();
    auto [afterFirst, e1] = std::from_chars(p, end, score[0]);
    static constexpr std::string_view between = " : ";
    if (e1 != std::errc() ||
        std::string_view(afterFirst, static_cast<std::size_t>(end - afterFirst)).substr(0, 3) != between)
        return std::nullopt;
    auto [afterSecond, e2] = std::from_chars(afterFirst + between.size(), end, score[1]);
    if (e2 != std::errc() || afterSecond != end) return std::nullopt;
    return score;
}

std::int64_t whole(const std::string& text) {
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() && end == text.data() + text.size() ? n : 0;
}

}  // namespace

void LiveScores::bind(engine::Binder& b) { b.optionalElement("shareScreen", finalScreen_); }

void LiveScores::onEnable() {
    board_ = element().findComponent<gamePlayManager>();
    published_.reset();
    lastSeq_ = live::seqOf(runtime().platform().live.latestState());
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

    live::State state = readMatch();
    if (!published_ || !published_->sameAs(state)) {
        std::vector<live::Event> events;
        if (published_) events = live::eventsBetween(*published_, state);
        connectionsSeen_ = status.connections;
        publish(state, feed.wallClockMs(), events);
        return;
    }
    // Nothing changed, but the broker may have lost the retained state, or another device
    // published the table further on: the same state again, under a new seq.
    if (status.connections != connectionsSeen_ || status.tableSeq > lastSeq_) {
        connectionsSeen_ = status.connections;
        publish(*published_, changedMs_, {});
    }
}

void LiveScores::publish(const live::State& state, std::int64_t timeMs,
                         const std::vector<live::Event>& events) {
    platform::LiveFeed& feed = runtime().platform().live;
    // FIXME: keep the table's last seq in the lasting store, so that it rises across restarts
    // even while the broker cannot be reached.
    lastSeq_ = std::max(lastSeq_, feed.status().tableSeq) + 1;
    published_ = state;
    changedMs_ = timeMs;
    feed.publishState(live::stateJson(state, lastSeq_, timeMs));
    for (const live::Event& e : events) feed.publishEvent(live::eventJson(e, lastSeq_, timeMs));
}

// FIXME: read the match from the one snapshot function once it exists.
live::State LiveScores::readMatch() const {
    engine::SettingsStore& store = runtime().store();
    live::State s;
    s.doubles = store.getInt(key::match) == 2;
    s.setCount = static_cast<int>(std::clamp<std::int64_t>(store.getInt(key::Set), 0, 7));
    s = live::bounded(s);
    const int n = s.setCount;
    s.set = n == 1 ? 1 : static_cast<int>(std::clamp<std::int64_t>(store.getInt(key::CurrentSet), 1, n));

    const char* names[2] = {key::Team1Name, key::Team2Name};
    const char* partners[2] = {key::Teamd1Name, key::Teamd2Name};
    const char* own[2] = {key::ownTeamA, key::ownTeamB};
    const char* scores[2] = {key::TeamAScore, key::TeamBScore};
    const char* timeOuts[2] = {key::timeOutTeam11, key::timeOutTeam21};
    for (int i = 0; i < 2; ++i) {
        live::SideState& side = s.sides[static_cast<std::size_t>(i)];
        side.name = store.getString(names[i]);
        side.partner = store.getString(partners[i]);
        side.sets = static_cast<int>(std::clamp<std::int64_t>(store.getInt(own[i]), 0, live::mostPoints));
        side.score = static_cast<int>(std::clamp<std::int64_t>(store.getInt(scores[i]), 0, live::mostPoints));
        side.timeOutUsed = store.getInt(timeOuts[i]) == 1;
    }
    for (int k = 1; k <= n; ++k) {
        auto score = setScore(store.getString(record::setScoreKey(n, k)));
        if (!score) break;
        std::int64_t seconds = whole(store.getString(record::hourKey(n, k))) * 3600 +
                               whole(store.getString(record::minKey(n, k))) * 60 +
                               whole(store.getString(record::secKey(n, k)));
        s.sets.push_back({*score, seconds});
    }
    for (int i = 0; i < 2; ++i)
        if (s.sides[static_cast<std::size_t>(i)].sets >= s.setsToWin()) s.winner = i + 1;

    auto shown = [this](const char* name) {
        engine::Element* e = runtime().find(name);
        return e && e->shown();
    };
    auto text = [this](const char* name) {
        engine::Element* e = runtime().find(name);
        return e ? e->text() : std::string();
    };
    bool a = shown("serveTxtA");
    bool b = shown("serveTxtB");
    if (a != b) {
        int server = a ? 0 : 1;
        live::ServeState serve;
        serve.side = server + 1;
        // In doubles the server stands on the right of the serving side, and serves to the
        // player on the right of the other.
        const char* right[2] = {"team1nameRight", "team2nameRight"};
        serve.server = s.doubles ? text(right[server]) : s.sides[static_cast<std::size_t>(server)].name;
        serve.receiver =
            s.doubles ? text(right[1 - server]) : s.sides[static_cast<std::size_t>(1 - server)].name;
        s.serve = serve;
    }
    s.setSeconds = board_->timeUs() / secondUs;
    if (board_->TimeOut())
        s.timeOut =
            live::TimeOutState{board_->team1() ? 1 : 2, static_cast<double>(board_->timeOutTimeUs()) / 1e6};
    return live::bounded(s);
}

void registerLiveComponents(engine::ComponentRegistry& registry) { registry.add<LiveScores>("LiveScores"); }
