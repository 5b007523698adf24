#include "app/MatchSnapshot.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "app/FinishedSetsJson.h"
#include "app/rules/Intervals.h"
#include "app/rules/Match.h"
#include "app/rules/PointOrder.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;
namespace key = app::record::key;
using Record = MatchSnapshot::Record;
using rules::other;

constexpr int formatVersion = 1;
constexpr std::array<Side, 2> bothSides = {Side::One, Side::Two};

using rules::index;
int sideNumber(Side side) { return rules::number(side); }

std::int64_t integer(const Record& r, const std::string& k) {
    auto it = r.find(k);
    if (it == r.end()) return 0;
    auto* i = std::get_if<std::int64_t>(&it->second);
    return i ? *i : 0;
}

std::string text(const Record& r, const std::string& k) {
    auto it = r.find(k);
    if (it == r.end()) return {};
    auto* s = std::get_if<std::string>(&it->second);
    return s ? *s : std::string();
}

// The whole of `s` as a whole number, or nothing.
std::optional<std::int64_t> number(std::string_view s) {
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// "11 : 7", as a set record holds a score.
std::optional<std::array<std::int64_t, 2>> score(const std::string& s) {
    std::size_t colon = s.find(" : ");
    if (colon == std::string::npos) return std::nullopt;
    auto a = number(std::string_view(s).substr(0, colon));
    auto b = number(std::string_view(s).substr(colon + 3));
    if (!a || !b) return std::nullopt;
    return std::array<std::int64_t, 2>{*a, *b};
}

// A set record's playing time in seconds, from its hours, minutes and seconds as the board
// writes them; a time that no set clock shows (a damaged store) counts as none.
std::int64_t setSeconds(const std::string& hour, const std::string& min, const std::string& sec) {
    constexpr std::int64_t longestHours = longestClockUs / 1'000'000 / 3600;
    const auto h = number(hour), m = number(min), s = number(sec);
    if (!h || !m || !s || *h < 0 || *h > longestHours || *m < 0 || *m > 59 || *s < 0 || *s > 59) return 0;
    return *h * 3600 + *m * 60 + *s;
}

const char* const sideKeys[2][5] = {
    {key::Team1Name, key::Teamd1Name, key::ownTeamA, key::TeamAScore, key::timeOutTeam11},
    {key::Team2Name, key::Teamd2Name, key::ownTeamB, key::TeamBScore, key::timeOutTeam21},
};

std::vector<MatchSnapshot::FinishedSet> finishedSets(const Record& r, const BoardState& board) {
    std::vector<MatchSnapshot::FinishedSet> sets;
    std::int64_t n = integer(r, key::Set);
    for (int k = 1; k <= 7; ++k) {
        if (!app::record::hasSetRecord(static_cast<int>(n), k)) continue;
        auto points = score(text(r, app::record::setScoreKey(static_cast<int>(n), k)));
        if (!points) continue;
        const std::string hour = text(r, app::record::hourKey(static_cast<int>(n), k));
        const std::string min = text(r, app::record::minKey(static_cast<int>(n), k));
        const std::string sec = text(r, app::record::secKey(static_cast<int>(n), k));
        std::int64_t seconds = setSeconds(hour, min, sec);
        sets.push_back({k,
                        *points,
                        seconds,
                        hour + " : " + min + " : " + sec,
                        {board.histories[0][k - 1], board.histories[1][k - 1]}});
    }
    return sets;
}

// The set in play as the rules see it, from the record and the set's history rows.
rules::Set setInPlay(const Record& r, const std::array<std::string, 2>& rows) {
    rules::SetRules set;
    set.pointsToWin = integer(r, key::noOfPoints);
    set.doubles = integer(r, key::match) == 2;
    const std::int64_t first = integer(r, key::Originalserve);
    if (first == 1 || first == 2) set.firstServer = first == 1 ? Side::One : Side::Two;
    set.lastPossibleSet = rules::lastPossibleSet(integer(r, key::Set), integer(r, key::CurrentSet));
    return rules::setOfRows(set, rows[0], rows[1],
                            {integer(r, key::TeamAScore), integer(r, key::TeamBScore)});
}

// A doubles side's names as the set began, left then right: the first player on the side
// its position says (1 left, 2 right), the partner on the other; no names without a position.
std::array<std::string, 2> startPlaces(const Record& r, Side side) {
    const auto& k = sideKeys[index(side)];
    const std::int64_t position = integer(r, side == Side::One ? key::positionTeam1 : key::positionTeam2);
    if (position == 1) return {text(r, k[0]), text(r, k[1])};
    if (position == 2) return {text(r, k[1]), text(r, k[0])};
    return {};
}

const char* choiceName(std::int64_t choice) {
    return choice == 1 ? "serve" : choice == 2 ? "receive" : choice == 3 ? "court" : nullptr;
}

// ---- JSON ----

Json sideSet(const std::array<bool, 2>& a) { return Json::array({a[0], a[1]}); }

Json expediteJson(const ExpediteState& e) {
    Json since;
    if (e.since)
        since = Json{
            {"set", e.since->set}, {"from", e.since->start.from}, {"handOvers", e.since->start.handOvers}};
    return Json{{"since", since}, {"playUs", e.playUs}, {"returns", e.returns}, {"asking", e.asking}};
}

Json boardJson(const BoardState& b) {
    Json histories = Json::array();
    for (const auto& side : b.histories) histories.push_back(Json(side));
    return Json{
        {"histories", histories},
        {"addUsable", sideSet(b.addUsable)},
        {"minusUsable", sideSet(b.minusUsable)},
        {"timeOutUsable", sideSet(b.timeOutUsable)},
        {"clockUs", b.clockUs},
        {"clockStopped", b.clockStopped},
        {"clockRanBeforeConfirmation", b.clockRanBeforeConfirmation},
        {"setDecided", b.setDecided},
        {"matchDecided", b.matchDecided},
        {"resultShown", b.resultShown},
        {"resultMessage", b.resultMessage},
        {"timeOut", b.timeOut},
        {"timeOutOf", sideSet(b.timeOutOf)},
        {"timeOutLeftUs", b.timeOutLeftUs},
        {"confirmationShown", b.confirmationShown},
        {"tossShown", b.tossShown},
        {"tossNames", b.tossNames},
        {"tossMarks", sideSet(b.tossMarks)},
        {"tossOkShown", b.tossOkShown},
        {"expedite", expediteJson(b.expedite)},
        {"practice", b.practice},
        {"breakLeftUs", b.breakLeftUs},
        {"cards", Json{{"given", givenCardsJson(b.cards.given)},
                       {"owed", b.cards.owed},
                       {"owedTo", sideNumber(b.cards.owedTo)},
                       {"awarded", b.cards.awarded ? Json(sideNumber(*b.cards.awarded)) : Json()}}},
    };
}

// A list of N values of the array's own kind (true or false, texts, or lists of those).
template <typename T, std::size_t N>
bool fill(const Json& j, std::array<T, N>& out) {
    if (!j.is_array() || j.size() != N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j[i].is_boolean()) return false;
            out[i] = j[i].template get<bool>();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j[i].is_string()) return false;
            out[i] = j[i].template get<std::string>();
        } else if (!fill(j[i], out[i])) {
            return false;
        }
    }
    return true;
}

template <typename T>
std::string itemsOf() {
    if constexpr (std::is_same_v<T, bool>)
        return "true or false";
    else if constexpr (std::is_same_v<T, std::string>)
        return "texts";
    else
        return "lists";
}

// Reads the fields of a JSON object, each checked for its type; the first problem is kept,
// named by its place in the snapshot.
class Reader {
public:
    Reader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {}

    const Json* field(const char* name) {
        if (!problem_.empty()) return nullptr;
        auto it = object_.find(name);
        if (it == object_.end()) {
            problem_ = where_ + " has no " + name;
            return nullptr;
        }
        return &*it;
    }
    // A side (1 or 2), or null for none.
    void side(const char* name, std::optional<Side>& out) {
        const Json* value = field(name);
        if (!value) return;
        if (value->is_null())
            out.reset();
        else if (*value == 1 || *value == 2)
            out = *value == 1 ? Side::One : Side::Two;
        else
            wrong(name, "1, 2 or null");
    }
    void wrong(const char* name, const char* what) {
        if (problem_.empty()) problem_ = where_ + "." + name + " is not " + what;
    }

    void boolean(const char* name, bool& out) {
        if (const Json* j = field(name))
            j->is_boolean() ? void(out = j->get<bool>()) : wrong(name, "true or false");
    }
    // A whole number from `least` to `most`.
    void integer(const char* name, std::int64_t& out, std::int64_t least, std::int64_t most) {
        const Json* j = field(name);
        if (!j) return;
        if (auto n = wholeNumberIn(*j, least, most))
            out = *n;
        else
            wrong(name,
                  ("a whole number from " + std::to_string(least) + " to " + std::to_string(most)).c_str());
    }
    void string(const char* name, std::string& out) {
        if (const Json* j = field(name))
            j->is_string() ? void(out = j->get<std::string>()) : wrong(name, "a text");
    }
    template <typename T, std::size_t N>
    void array(const char* name, std::array<T, N>& out) {
        if (const Json* j = field(name))
            if (!fill(*j, out)) wrong(name, ("a list of " + std::to_string(N) + " " + itemsOf<T>()).c_str());
    }

    const std::string& problem() const { return problem_; }

private:
    const Json& object_;
    std::string where_;
    std::string problem_;
};

engine::Result<BoardState> boardFromJson(const Json& j) {
    if (!j.is_object()) return engine::Error{"the snapshot's board is not an object"};
    BoardState b;
    // Snapshots of earlier builds also hold the server, the places, the deuce flag and the
    // changed order of receiving, which the rules now give: those fields are not read.
    Reader r(j, "board");
    r.array("histories", b.histories);
    r.array("addUsable", b.addUsable);
    r.array("minusUsable", b.minusUsable);
    r.array("timeOutUsable", b.timeOutUsable);
    r.integer("clockUs", b.clockUs, 0, longestClockUs);
    r.boolean("clockStopped", b.clockStopped);
    r.boolean("clockRanBeforeConfirmation", b.clockRanBeforeConfirmation);
    r.boolean("setDecided", b.setDecided);
    r.boolean("matchDecided", b.matchDecided);
    r.boolean("resultShown", b.resultShown);
    r.string("resultMessage", b.resultMessage);
    r.boolean("timeOut", b.timeOut);
    r.array("timeOutOf", b.timeOutOf);
    r.integer("timeOutLeftUs", b.timeOutLeftUs, -longestClockUs, 60'000'000);
    r.boolean("confirmationShown", b.confirmationShown);
    r.boolean("tossShown", b.tossShown);
    r.array("tossNames", b.tossNames);
    r.array("tossMarks", b.tossMarks);
    r.boolean("tossOkShown", b.tossOkShown);
    if (!r.problem().empty()) return engine::Error{"the snapshot's " + r.problem()};
    // Boards of earlier builds have no expedite system: it is not in.
    if (auto e = j.find("expedite"); e != j.end()) {
        if (!e->is_object()) return engine::Error{"the snapshot's board.expedite is not an object"};
        Reader x(*e, "board.expedite");
        x.integer("playUs", b.expedite.playUs, 0, longestClockUs);
        x.integer("returns", b.expedite.returns, 0, rules::expediteReturns);
        x.boolean("asking", b.expedite.asking);
        if (const Json* since = x.field("since"); since && !since->is_null()) {
            if (!since->is_object())
                return engine::Error{"the snapshot's board.expedite.since is not an object"};
            Reader y(*since, "board.expedite.since");
            rules::ExpediteSince read;
            y.integer("set", read.set, 1, 7);
            y.integer("from", read.start.from, 0, longestClockUs);
            y.integer("handOvers", read.start.handOvers, 0, longestClockUs);
            if (!y.problem().empty()) return engine::Error{"the snapshot's " + y.problem()};
            b.expedite.since = read;
        }
        if (!x.problem().empty()) return engine::Error{"the snapshot's " + x.problem()};
    }
    // Boards of earlier builds have no breaks' countdowns.
    if (j.contains("breakLeftUs")) {
        r.boolean("practice", b.practice);
        r.integer("breakLeftUs", b.breakLeftUs, 0, rules::practiceUs);
        if (!r.problem().empty()) return engine::Error{"the snapshot's " + r.problem()};
    }
    // Boards of earlier builds have no cards.
    if (auto c = j.find("cards"); c != j.end()) {
        if (!c->is_object()) return engine::Error{"the snapshot's board.cards is not an object"};
        Reader x(*c, "board.cards");
        if (const Json* given = x.field("given")) {
            auto read = givenCardsFromJson(*given);
            if (!read) return engine::Error{"the snapshot's board.cards.given is not a list of cards"};
            b.cards.given = std::move(*read);
        }
        x.integer("owed", b.cards.owed, 0, 2);
        std::optional<Side> to, awarded;
        x.side("owedTo", to);
        x.side("awarded", awarded);
        if (!x.problem().empty()) return engine::Error{"the snapshot's " + x.problem()};
        b.cards.owedTo = to.value_or(Side::One);
        b.cards.awarded = awarded;
    }
    return b;
}

}  // namespace

MatchSnapshot snapshotOf(Record record, BoardState board) {
    MatchSnapshot s;
    const Record& r = record;
    std::int64_t match = integer(r, key::match);
    s.type = match == 1 ? "singles" : match == 2 ? "doubles" : "";
    s.setCount = integer(r, key::Set);
    s.set = integer(r, key::CurrentSet);
    for (Side side : bothSides) {
        const auto& k = sideKeys[index(side)];
        MatchSnapshot::SideState& out = s.sides[index(side)];
        out.name = text(r, k[0]);
        if (match == 2) out.partner = text(r, k[1]);
        out.sets = integer(r, k[2]);
        out.score = integer(r, k[3]);
        out.timeOutUsed = integer(r, k[4]) == 1;
    }
    s.sets = finishedSets(r, board);
    const std::optional<int> historySet = app::record::historySet(s.setCount, s.set);
    if (historySet)
        s.history = {board.histories[0][static_cast<std::size_t>(*historySet - 1)],
                     board.histories[1][static_cast<std::size_t>(*historySet - 1)]};

    const rules::Set set = setInPlay(r, s.history);
    if (std::optional<Side> serving = set.server()) {
        // In doubles the server stands on the right of the serving side and serves across to
        // the player on the right of the other side.
        auto player = [&](Side side) {
            if (match != 2) return s.sides[index(side)].name;
            const auto [left, right] = startPlaces(r, side);
            return set.placesSwapped(side) ? left : right;
        };
        s.serve = MatchSnapshot::Serve{*serving, player(*serving), player(other(*serving))};
    }
    s.setUs = board.clockUs;
    if (board.timeOut)
        s.timeOut =
            MatchSnapshot::RunningTimeOut{board.timeOutOf[0] ? Side::One : Side::Two, board.timeOutLeftUs};
    s.deuce = set.deuce();
    // Decided once a side has won its sets, or when the set in play has ended and wins the
    // match for its winner before its record (which comes a moment after the decision) counts it.
    s.winner = rules::matchWinner(s.setCount, {s.sides[0].sets, s.sides[1].sets});
    const bool counted = app::record::setInPlayCounted(s.setCount, s.set, s.sides[0].sets, s.sides[1].sets);
    if (auto result = set.result();
        !s.winner && result && !counted && rules::winsMatch(s.setCount, s.sides[index(result->winner)].sets))
        s.winner = result->winner;
    s.over = s.winner.has_value();
    std::int64_t toss = integer(r, key::toss);
    if (const char* choice = choiceName(integer(r, key::choiceSelected)); choice && (toss == 1 || toss == 2))
        s.toss = MatchSnapshot::Toss{toss == 1 ? Side::One : Side::Two, choice};
    s.cards = board.cards.given;
    if (board.cards.awarded) {
        s.winner = board.cards.awarded;
        s.over = s.awarded = true;
    }
    if (const auto& since = board.expedite.since)
        s.expedite = MatchSnapshot::Expedite{since->set, since->start.from, board.expedite.returns};
    s.record = std::move(record);
    s.board = std::move(board);
    return s;
}

std::string toJson(const MatchSnapshot& s) {
    Json sides = Json::array();
    for (const auto& side : s.sides) {
        Json j{{"name", side.name}};
        if (side.partner) j["partner"] = *side.partner;
        j["sets"] = side.sets;
        j["score"] = side.score;
        j["timeOutUsed"] = side.timeOutUsed;
        sides.push_back(j);
    }
    Json sets = finishedSetsJson(s.sets);
    Json record = engine::entriesJson<Json>(s.record);
    Json j{
        {"v", formatVersion},
        {"type", s.type},
        {"setCount", s.setCount},
        {"set", s.set},
        {"sides", sides},
        {"serve", s.serve ? Json{{"side", sideNumber(s.serve->side)},
                                 {"server", s.serve->server},
                                 {"receiver", s.serve->receiver}}
                          : Json()},
        {"sets", sets},
        {"history", s.history},
        {"setSeconds", s.setUs / 1'000'000},
        {"timeOut", s.timeOut ? Json{{"side", sideNumber(s.timeOut->side)},
                                     {"secondsLeft", static_cast<double>(s.timeOut->leftUs) / 1e6}}
                              : Json()},
        {"deuce", s.deuce},
        {"over", s.over},
        {"winner", s.winner ? Json(sideNumber(*s.winner)) : Json()},
        {"toss", s.toss ? Json{{"side", sideNumber(s.toss->side)}, {"choice", s.toss->choice}} : Json()},
        {"expedite", s.expedite ? Json{{"set", s.expedite->set},
                                       {"fromPoint", s.expedite->fromPoint},
                                       {"returns", s.expedite->returns}}
                                : Json()},
        {"cards", givenCardsJson(s.cards)},
        {"awarded", s.awarded},
        {"record", record},
        {"board", boardJson(s.board)},
    };
    // JSON holds only UTF-8: a text that is not (typed by a script, or from a damaged store)
    // is kept with U+FFFD for each bad byte rather than stopping the match from being kept.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

engine::Result<MatchSnapshot> snapshotFromJson(const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return engine::Error{"the snapshot is not a JSON object"};
    auto version = j.find("v");
    if (version == j.end() || *version != formatVersion)
        return engine::Error{"the snapshot is not of version " + std::to_string(formatVersion)};
    auto record = j.find("record");
    if (record == j.end() || !record->is_object()) return engine::Error{"the snapshot has no record"};
    std::string badKey;
    std::optional<Record> read = engine::entriesFromJson(*record, badKey);
    if (!read)
        return engine::Error{"the snapshot's record." + badKey + " is neither a whole number nor a text"};
    Record r = std::move(*read);
    auto board = j.find("board");
    if (board == j.end()) return engine::Error{"the snapshot has no board"};
    auto b = boardFromJson(*board);
    if (!b) return b.error();
    return snapshotOf(std::move(r), std::move(b.value()));
}

bool awaitingRecord(const MatchSnapshot& s) {
    return s.board.setDecided &&
           !app::record::setInPlayCounted(s.setCount, s.set, s.sides[0].sets, s.sides[1].sets);
}

void writeRecord(const MatchSnapshot& snapshot, engine::SettingsStore& store) {
    store.clear();
    for (const auto& [k, v] : snapshot.record) store.set(k, v);
}

std::string scoreLine(const MatchSnapshot& s) {
    static const char* const ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};
    std::string line = s.sides[0].name + " " + std::to_string(s.sides[0].sets) + " - " +
                       std::to_string(s.sides[1].sets) + " " + s.sides[1].name + ", " +
                       std::to_string(s.sides[0].score) + " : " + std::to_string(s.sides[1].score);
    if (s.set >= 1 && s.set <= 7) line += std::string(" in the ") + ordinals[s.set - 1] + " set";
    return line;
}

std::int64_t CardsState::offences(Side side) const {
    return std::count_if(given.begin(), given.end(), [&](const GivenCard& c) { return c.side == side; });
}

std::string cardLine(const GivenCard& card, const std::array<std::string, 2>& names) {
    static const char* const ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};
    auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::int64_t s = card.seconds;
    std::string line = std::string(rules::cardTitle(card.card)) + ": " + names[index(card.side)];
    if (card.set >= 1 && card.set <= 7) line += std::string(", ") + ordinals[card.set - 1] + " set";
    return line + ", " + std::to_string(card.score[0]) + " : " + std::to_string(card.score[1]) + ", " +
           two(s / 3600) + " : " + two(s / 60 % 60) + " : " + two(s % 60);
}

std::string cardLines(const std::vector<GivenCard>& cards, const std::array<std::string, 2>& names) {
    std::string lines;
    for (const GivenCard& card : cards) lines += (lines.empty() ? "" : "\n") + cardLine(card, names);
    return lines;
}

}  // namespace app
