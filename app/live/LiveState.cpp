#include "app/live/LiveState.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/Version.h"
#include "engine/Utf8.h"
#include "platform/LiveFeed.h"

namespace app::live {

namespace {

using Json = nlohmann::ordered_json;

constexpr int version = 2;

std::string cut(const std::string& name) {
    return std::string(engine::utf8::firstCharacters(name, longestName));
}

Json side(const SideState& s, bool doubles) {
    Json j = Json::object();
    j["name"] = s.name;
    if (doubles) j["partner"] = s.partner;
    j["sets"] = s.sets;
    j["score"] = s.score;
    j["timeOutUsed"] = s.timeOutUsed;
    return j;
}

Json pair(const std::array<int, 2>& p) { return Json::array({p[0], p[1]}); }

std::string text(const Json& j) {
    // A name that is not valid UTF-8 (a damaged store) goes out with U+FFFD for each bad
    // byte rather than stopping the message.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json header(const Stamp& stamp, std::int64_t timeMs) {
    Json j = Json::object();
    j["v"] = version;
    j["seq"] = stamp.seq;
    j["match"] = stamp.match;
    j["time"] = timeMs;
    return j;
}

// Reading a message back: each field of the type it must have, or the reading fails.
struct Reader {
    bool ok = true;

    const Json* field(const Json& j, const char* name) {
        if (!j.is_object() || !j.contains(name)) {
            ok = false;
            return nullptr;
        }
        return &j[name];
    }
    std::int64_t integer(const Json& j, const char* name) {
        const Json* f = field(j, name);
        if (!f || !f->is_number_integer()) return fail<std::int64_t>();
        return f->get<std::int64_t>();
    }
    int small(const Json& j, const char* name) {
        return static_cast<int>(std::clamp<std::int64_t>(integer(j, name), -1, 1'000'000));
    }
    std::string text(const Json& j, const char* name) {
        const Json* f = field(j, name);
        if (!f || !f->is_string()) return fail<std::string>();
        return f->get<std::string>();
    }
    bool flag(const Json& j, const char* name) {
        const Json* f = field(j, name);
        if (!f || !f->is_boolean()) return fail<bool>();
        return f->get<bool>();
    }
    std::array<int, 2> pair(const Json& j, const char* name) {
        const Json* f = field(j, name);
        if (!f || !f->is_array() || f->size() != 2 || !(*f)[0].is_number_integer() ||
            !(*f)[1].is_number_integer())
            return fail<std::array<int, 2>>();
        auto at = [&](std::size_t i) {
            return static_cast<int>(std::clamp<std::int64_t>((*f)[i].get<std::int64_t>(), -1, 1'000'000));
        };
        return {at(0), at(1)};
    }
    template <typename T>
    T fail() {
        ok = false;
        return T{};
    }
};

}  // namespace

bool State::fresh() const {
    return set == 1 && sets.empty() && sides[0].score == 0 && sides[1].score == 0 && !sides[0].timeOutUsed &&
           !sides[1].timeOutUsed && !over();
}

bool State::sameAs(const State& o) const {
    auto timeOutSide = [](const std::optional<TimeOutState>& t) { return t ? t->side : 0; };
    return doubles == o.doubles && setCount == o.setCount && set == o.set && sides == o.sides &&
           serve == o.serve && sets == o.sets && timeOutSide(timeOut) == timeOutSide(o.timeOut) &&
           winner == o.winner && expedite == o.expedite && cards == o.cards && awarded == o.awarded;
}

bool State::sameSetUp(const State& o) const {
    auto players = [](const State& s) {
        return std::array<std::string, 4>{s.sides[0].name, s.sides[0].partner, s.sides[1].name,
                                          s.sides[1].partner};
    };
    return doubles == o.doubles && setCount == o.setCount && players(*this) == players(o);
}

bool State::leadsTo(const State& later) const {
    return sameSetUp(later) && later.set >= set && later.sets.size() >= sets.size() &&
           std::equal(sets.begin(), sets.end(), later.sets.begin()) && (!over() || later.winner == winner);
}

bool State::reopenedIn(const State& later) const {
    return sameSetUp(later) && later.sets.size() < sets.size() &&
           std::equal(later.sets.begin(), later.sets.end(), sets.begin());
}

State bounded(State s) {
    if (s.setCount != 1 && s.setCount != 3 && s.setCount != 5 && s.setCount != 7) s.setCount = 3;
    s.set = std::clamp(s.set, 1, s.setCount);
    if (s.sets.size() > static_cast<std::size_t>(s.setCount))
        s.sets.resize(static_cast<std::size_t>(s.setCount));
    for (FinishedSet& f : s.sets) {
        for (int& points : f.score) points = std::clamp(points, 0, mostPoints);
        f.seconds = std::clamp<std::int64_t>(f.seconds, 0, mostSeconds);
    }
    for (SideState& side : s.sides) {
        side.name = cut(side.name);
        side.partner = s.doubles ? cut(side.partner) : std::string();
        side.sets = std::clamp(side.sets, 0, s.setsToWin());
        side.score = std::clamp(side.score, 0, mostPoints);
    }
    if (s.serve) {
        s.serve->side = s.serve->side == 2 ? 2 : 1;
        s.serve->server = cut(s.serve->server);
        s.serve->receiver = cut(s.serve->receiver);
    }
    s.setSeconds = std::clamp<std::int64_t>(s.setSeconds, 0, mostSeconds);
    if (s.timeOut) {
        s.timeOut->side = s.timeOut->side == 2 ? 2 : 1;
        double left = std::isfinite(s.timeOut->secondsLeft) ? s.timeOut->secondsLeft : 0;
        s.timeOut->secondsLeft = std::floor(std::clamp(left, 0.0, timeOutSeconds) * 10) / 10;
    }
    if (s.expedite) {
        s.expedite->set = std::clamp(s.expedite->set, 1, 7);
        s.expedite->returns = std::clamp(s.expedite->returns, 0, 13);
    }
    if (s.cards.size() > mostCards) s.cards.resize(mostCards);
    for (CardState& c : s.cards) {
        c.side = c.side == 2 ? 2 : 1;
        if (!app::rules::cardOfKey(c.card)) c.card = app::rules::cardKey(app::rules::Card::Yellow);
        c.set = std::clamp(c.set, 1, 7);
        for (int& n : c.score) n = std::clamp(n, 0, mostPoints);
        c.seconds = std::clamp<std::int64_t>(c.seconds, 0, mostSeconds);
    }
    if (s.winner != 1 && s.winner != 2) s.winner = 0;
    // A decided match has no next rally to serve.
    if (s.over()) s.serve.reset();
    return s;
}

State stateOf(const app::MatchSnapshot& m) {
    auto number = [](std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, -1, 1'000'000)); };
    State s;
    s.doubles = m.type == "doubles";
    s.setCount = number(m.setCount);
    s.set = s.setCount == 1 ? 1 : number(m.set);
    for (std::size_t i = 0; i < 2; ++i) {
        const app::MatchSnapshot::SideState& side = m.sides[i];
        s.sides[i] = {side.name, side.partner.value_or(""), number(side.sets), number(side.score),
                      side.timeOutUsed};
    }
    if (m.serve)
        s.serve = ServeState{m.serve->side == app::Side::One ? 1 : 2, m.serve->server, m.serve->receiver};
    for (const app::MatchSnapshot::FinishedSet& f : m.sets)
        s.sets.push_back({{number(f.score[0]), number(f.score[1])}, f.seconds});
    s.setSeconds = m.setUs / 1'000'000;
    if (m.timeOut)
        s.timeOut = TimeOutState{m.timeOut->side == app::Side::One ? 1 : 2,
                                 static_cast<double>(m.timeOut->leftUs) / 1e6};
    if (m.expedite) s.expedite = ExpediteState{number(m.expedite->set), number(m.expedite->returns)};
    for (const app::GivenCard& c : m.cards)
        s.cards.push_back({c.side == app::Side::One ? 1 : 2,
                           app::rules::cardKey(c.card),
                           number(c.set),
                           {number(c.score[0]), number(c.score[1])},
                           c.seconds});
    s.awarded = m.awarded && m.winner;
    if (s.awarded) s.winner = *m.winner == app::Side::One ? 1 : 2;
    s = bounded(s);
    for (int i = 0; i < 2; ++i)
        if (s.sides[static_cast<std::size_t>(i)].sets >= s.setsToWin()) s.winner = i + 1;
    return bounded(s);
}

std::vector<Event> eventsBetween(const State& before, const State& after) {
    std::vector<Event> events;
    // A decided set taken back on its result panel: the set goes on from the score after.
    if (before.reopenedIn(after)) {
        events.push_back({Event::Kind::Undo,
                          0,
                          static_cast<int>(after.sets.size()) + 1,
                          {after.sides[0].score, after.sides[1].score},
                          {after.sides[0].sets, after.sides[1].sets}});
        return events;
    }
    if (!before.leadsTo(after)) return events;

    // Points and take-backs within the set in play: side 1's first when both changed at once.
    if (after.set == before.set) {
        std::array<int, 2> score = {before.sides[0].score, before.sides[1].score};
        for (int s = 0; s < 2; ++s) {
            while (score[s] != after.sides[s].score) {
                bool point = after.sides[s].score > score[s];
                score[s] += point ? 1 : -1;
                events.push_back(
                    {point ? Event::Kind::Point : Event::Kind::TakeBack, s + 1, after.set, score});
            }
        }
    }
    std::array<int, 2> won{};
    for (std::size_t k = 0; k < after.sets.size(); ++k) {
        const FinishedSet& f = after.sets[k];
        int winner = f.score[0] > f.score[1] ? 1 : 2;
        ++won[static_cast<std::size_t>(winner - 1)];
        if (k < before.sets.size()) continue;
        Event e{Event::Kind::SetEnd, winner, static_cast<int>(k) + 1, f.score, won};
        e.seconds = f.seconds;
        events.push_back(e);
    }
    auto timeOutSide = [](const State& s) { return s.timeOut ? s.timeOut->side : 0; };
    if (timeOutSide(before) != timeOutSide(after)) {
        if (timeOutSide(before))
            events.push_back({Event::Kind::TimeOut, timeOutSide(before), 0, {}, {}, 0, false});
        if (timeOutSide(after))
            events.push_back({Event::Kind::TimeOut, timeOutSide(after), 0, {}, {}, 0, true});
    }
    if (!before.over() && after.over())
        events.push_back(
            {Event::Kind::MatchEnd, after.winner, 0, {}, {after.sides[0].sets, after.sides[1].sets}});
    return events;
}

Stamp nextStamp(const std::optional<Stamp>& latest, bool newMatch) {
    Stamp next;
    next.seq = latest ? latest->seq + 1 : 1;
    next.match = newMatch || !latest || latest->match.empty() ? platform::newLiveId() : latest->match;
    if (next.seq < 1 || next.seq > platform::largestLiveSeq) next = {1, platform::newLiveId()};
    return next;
}

std::string client() { return std::string("kestrelmark/") + app::version; }

std::string stateJson(const State& s, const Stamp& stamp, std::int64_t timeMs) {
    Json j = header(stamp, timeMs);
    j["client"] = client();
    j["type"] = s.doubles ? "doubles" : "singles";
    j["setCount"] = s.setCount;
    j["set"] = s.set;
    j["sides"] = Json::array({side(s.sides[0], s.doubles), side(s.sides[1], s.doubles)});
    if (s.serve)
        j["serve"] = {{"side", s.serve->side}, {"server", s.serve->server}, {"receiver", s.serve->receiver}};
    else
        j["serve"] = nullptr;
    j["sets"] = Json::array();
    for (const FinishedSet& f : s.sets)
        j["sets"].push_back({{"score", pair(f.score)}, {"seconds", f.seconds}});
    j["setSeconds"] = s.setSeconds;
    if (s.timeOut)
        j["timeOut"] = {{"side", s.timeOut->side}, {"secondsLeft", s.timeOut->secondsLeft}};
    else
        j["timeOut"] = nullptr;
    j["over"] = s.over();
    if (s.over())
        j["winner"] = s.winner;
    else
        j["winner"] = nullptr;
    if (s.expedite) j["expedite"] = {{"set", s.expedite->set}, {"returns", s.expedite->returns}};
    if (!s.cards.empty()) {
        j["cards"] = Json::array();
        for (const CardState& c : s.cards)
            j["cards"].push_back({{"side", c.side},
                                  {"card", c.card},
                                  {"set", c.set},
                                  {"score", pair(c.score)},
                                  {"seconds", c.seconds}});
    }
    if (s.awarded) j["awarded"] = true;
    return text(j);
}

std::string eventJson(const Event& e, const Stamp& stamp, std::int64_t timeMs) {
    Json j = header(stamp, timeMs);
    switch (e.kind) {
        case Event::Kind::Point:
        case Event::Kind::TakeBack:
            j["kind"] = e.kind == Event::Kind::Point ? "point" : "takeBack";
            j["side"] = e.side;
            j["set"] = e.set;
            j["score"] = pair(e.score);
            break;
        case Event::Kind::SetEnd:
            j["kind"] = "setEnd";
            j["set"] = e.set;
            j["score"] = pair(e.score);
            j["winner"] = e.side;
            j["seconds"] = e.seconds;
            j["sets"] = pair(e.setsWon);
            break;
        case Event::Kind::TimeOut:
            j["kind"] = "timeOut";
            j["side"] = e.side;
            j["phase"] = e.starts ? "start" : "end";
            break;
        case Event::Kind::MatchEnd:
            j["kind"] = "matchEnd";
            j["winner"] = e.side;
            j["sets"] = pair(e.setsWon);
            break;
        case Event::Kind::Undo:
            j["kind"] = "undo";
            j["set"] = e.set;
            j["score"] = pair(e.score);
            j["sets"] = pair(e.setsWon);
            break;
    }
    return text(j);
}

std::optional<Published> stateFromJson(const std::string& json) {
    const Json j = Json::parse(json, nullptr, false);
    Reader r;
    Published p;
    const std::int64_t v = r.integer(j, "v");
    p.stamp.seq = r.integer(j, "seq");
    if (v == 2) p.stamp.match = r.text(j, "match");
    p.timeMs = r.integer(j, "time");
    State& s = p.state;
    const std::string type = r.text(j, "type");
    s.doubles = type == "doubles";
    s.setCount = r.small(j, "setCount");
    s.set = r.small(j, "set");
    const Json* sides = r.field(j, "sides");
    if (!r.ok || (v != 1 && v != 2) || (type != "singles" && type != "doubles") || !sides->is_array() ||
        sides->size() != 2)
        return std::nullopt;
    for (std::size_t i = 0; i < 2; ++i) {
        const Json& side = (*sides)[i];
        s.sides[i].name = r.text(side, "name");
        if (s.doubles) s.sides[i].partner = r.text(side, "partner");
        s.sides[i].sets = r.small(side, "sets");
        s.sides[i].score = r.small(side, "score");
        s.sides[i].timeOutUsed = r.flag(side, "timeOutUsed");
    }
    if (const Json* serve = r.field(j, "serve"); serve && serve->is_object())
        s.serve = ServeState{r.small(*serve, "side"), r.text(*serve, "server"), r.text(*serve, "receiver")};
    const Json* sets = r.field(j, "sets");
    if (!r.ok || !sets->is_array()) return std::nullopt;
    for (const Json& f : *sets) s.sets.push_back({r.pair(f, "score"), r.integer(f, "seconds")});
    s.setSeconds = r.integer(j, "setSeconds");
    if (const Json* timeOut = r.field(j, "timeOut"); timeOut && timeOut->is_object()) {
        const Json* left = r.field(*timeOut, "secondsLeft");
        s.timeOut =
            TimeOutState{r.small(*timeOut, "side"), left && left->is_number() ? left->get<double>() : 0};
    }
    if (const Json* winner = r.field(j, "winner"); winner && winner->is_number_integer())
        s.winner = static_cast<int>(std::clamp<std::int64_t>(winner->get<std::int64_t>(), 0, 2));
    if (auto e = j.find("expedite"); v == 2 && e != j.end() && e->is_object())
        s.expedite = ExpediteState{r.small(*e, "set"), r.small(*e, "returns")};
    if (auto c = j.find("cards"); v == 2 && c != j.end() && c->is_array())
        for (const Json& card : *c)
            s.cards.push_back({r.small(card, "side"), r.text(card, "card"), r.small(card, "set"),
                               r.pair(card, "score"), r.integer(card, "seconds")});
    if (auto a = j.find("awarded"); v == 2 && a != j.end() && a->is_boolean()) s.awarded = a->get<bool>();
    if (!r.ok || p.stamp.seq < 1 || p.stamp.seq > platform::largestLiveSeq) return std::nullopt;
    // A damaged id is not carried on: the match goes on under a new one.
    const bool idOk =
        p.stamp.match.size() <= 64 && std::all_of(p.stamp.match.begin(), p.stamp.match.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                   c == '_';
        });
    if (!idOk) p.stamp.match.clear();
    p.state = bounded(s);
    return p;
}

}  // namespace app::live
