#include "tests/probe/MatchChecks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "app/MatchRecord.h"
#include "app/rules/Match.h"
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Runtime.h"

namespace probe {

namespace {

namespace key = app::record::key;
using app::record::Side;

std::string show(std::int64_t n) { return std::to_string(n); }

// A set's score as the record writes it, "A : B".
bool parseScore(const std::string& text, std::int64_t& a, std::int64_t& b) {
    // For "11 : 9" the separator is at 2, so the parts are "11" and "9". A text that starts or
    // ends with the separator has a side missing and is refused.
    std::size_t sep = text.find(" : ");
    if (sep == std::string::npos || sep == 0 || sep + 3 >= text.size()) return false;
    // Digits only, so a sign or a space fails, and at most three of them, so that stoll cannot
    // overflow or throw.
    auto number = [](const std::string& digits, std::int64_t& out) {
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoll(digits);
        return true;
    };
    return number(text.substr(0, sep), a) && number(text.substr(sep + 3), b);
}

bool twoDigits(const std::string& text, int most) {
    // The size test must come first, as it makes text[0] and text[1] valid to read. The casts
    // matter because isdigit is undefined for negative char values.
    return text.size() == 2 && std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::isdigit(static_cast<unsigned char>(text[1])) && std::stoi(text) <= most;
}

// The points of a history row: one item per point, " N" for a point won, " -" for one lost.
std::optional<std::size_t> historyItems(const std::string& row) {
    // Each item starts at its leading space, and the next space ends it: " 1 - 2" gives 3. An
    // empty row gives 0, while a double or trailing space gives no value at all.
    std::size_t items = 0;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] != ' ' || i + 1 >= row.size()) return std::nullopt;
        std::size_t end = row.find(' ', i + 1);
        if (end == std::string::npos) end = row.size();
        std::string item = row.substr(i + 1, end - i - 1);
        if (item != "-" && (item.empty() || item.find_first_not_of("0123456789") != std::string::npos))
            return std::nullopt;
        ++items;
        i = end;
    }
    return items;
}

class Checker {
public:
    Checker(const engine::Runtime& runtime, const engine::SettingsStore& store)
        : runtime_(runtime), store_(store) {}

    std::optional<Fault> run() {
        // Before the splash's first record reset the store is empty, as a fresh install's is.
        if (store_.entries().empty()) return std::nullopt;
        // The order matters, because later checks build on earlier ones: valueRanges limits Set to
        // four values before progress halves it, and progress bounds CurrentSet before histories
        // compares set numbers with it.
        if (!knownKeys()) return fault_;
        if (!valueRanges()) return fault_;
        if (!progress()) return fault_;
        if (!setRecords()) return fault_;
        if (!histories()) return fault_;
        if (!board()) return fault_;
        return std::nullopt;
    }

private:
    // Returns false so that a check can store its fault and leave in one statement; run then hands
    // out fault_.
    bool fail(std::string check, std::string detail) {
        fault_ = Fault{std::move(check), std::move(detail)};
        return false;
    }
    std::int64_t i(const char* k) const { return store_.getInt(k); }
    std::string s(const std::string& k) const { return store_.getString(k); }

    bool knownKeys() {
        static const std::set<std::string> strings = [] {
            std::set<std::string> keys = {key::Team1Name, key::Team2Name, key::Teamd1Name, key::Teamd2Name};
            for (const std::string& k : app::record::allKeys())
                if (k.rfind("Set", 0) == 0 && k.size() == 5) keys.insert(k);
            for (auto family : {app::record::hourKey, app::record::minKey, app::record::secKey})
                for (int n : {1, 3, 5, 7})
                    for (int k = 1; k <= n; ++k) keys.insert(family(n, k));
            for (int k = 1; k <= 7; ++k)
                for (Side side : {Side::One, Side::Two}) keys.insert(app::record::historyKey(k, side));
            return keys;
        }();
        static const std::vector<std::string> all = app::record::allKeys();
        for (const auto& [k, value] : store_.entries()) {
            if (std::find(all.begin(), all.end(), k) == all.end())
                return fail("only the match record's keys are written", k);
            bool text = std::holds_alternative<std::string>(value);
            if (text != (strings.count(k) != 0))
                return fail("each key holds its own type", k + (text ? " holds text" : " holds a number"));
        }
        return true;
    }

    bool valueRanges() {
        struct Range {
            const char* key;
            std::int64_t least, most;
        };
        // Both ends are included, so the 11..11 of noOfPoints allows just that one value.
        static const Range ranges[] = {
            {key::match, 0, 2},         {key::toss, 0, 2},          {key::choiceSelected, 0, 3},
            {key::Originalserve, 0, 2}, {key::serve, 0, 2},         {key::positionTeam1, 0, 2},
            {key::positionTeam2, 0, 2}, {key::serveDo, 0, 1},       {key::changingSet, 0, 1},
            {key::timeOutTeam11, 0, 1}, {key::timeOutTeam21, 0, 1}, {key::TeamAScore, 0, 21},
            {key::TeamBScore, 0, 21},   {key::ownTeamA, 0, 4},      {key::ownTeamB, 0, 4},
            {key::noOfPoints, 11, 11},
        };
        for (const Range& r : ranges) {
            std::int64_t v = i(r.key);
            if (v < r.least || v > r.most)
                return fail(std::string(r.key) + " within " + show(r.least) + ".." + show(r.most), show(v));
        }
        std::int64_t n = i(key::Set);
        if (n != 1 && n != 3 && n != 5 && n != 7) return fail("Set is 1, 3, 5 or 7", show(n));
        return true;
    }

    bool progress() {
        std::int64_t n = i(key::Set), k = i(key::CurrentSet);
        if (k < 1 || k > n)
            return fail("CurrentSet within 1..Set", "CurrentSet " + show(k) + ", Set " + show(n));
        // The sets needed for the match, more than half of an odd count: Set 5 gives (5 + 1) / 2 =
        // 3. Both sides cannot reach it, so 3 and 3 is refused below.
        std::int64_t a = i(key::ownTeamA), b = i(key::ownTeamB), wins = (n + 1) / 2;
        std::string detail = "ownTeamA " + show(a) + ", ownTeamB " + show(b) + ", Set " + show(n);
        if (a > wins || b > wins || (a == wins && b == wins))
            return fail("sets won within what the set count allows", detail);
        // Each set is counted 0.3 s after its decision and before play moves on to the next.
        if (a + b != k - 1 && a + b != k)
            return fail("sets won are the sets before the set in play, or with it once it is decided",
                        detail + ", CurrentSet " + show(k));
        // At 3 sets to 1 in a match of 5 the sum is 4, so CurrentSet must still be 4. A value of 5
        // would pass the test above but means that play went on after the win.
        if ((a == wins || b == wins) && a + b != k)
            return fail("no set is played once the match is decided", detail + ", CurrentSet " + show(k));
        return true;
    }

    bool setRecords() {
        const int n = static_cast<int>(i(key::Set));
        const std::int64_t played = i(key::ownTeamA) + i(key::ownTeamB);
        std::int64_t wonByOne = 0, wonByTwo = 0;
        for (int other : {1, 3, 5, 7})
            for (int k = 1; k <= other; ++k) {
                bool expected = other == n && k <= played;
                for (auto family : {app::record::setScoreKey, app::record::hourKey, app::record::minKey,
                                    app::record::secKey}) {
                    const std::string name = family(other, k);
                    if (s(name).empty() == expected)
                        return fail("set records are filled exactly for the sets played",
                                    name + (expected ? " is empty" : " holds \"" + s(name) + "\"") +
                                        ", sets played " + show(played) + ", Set " + show(n));
                }
                if (!expected) continue;
                std::int64_t a = 0, b = 0;
                const std::string score = s(app::record::setScoreKey(n, k));
                // The score that ended it, as the rules end a set: exactly at 11 with a lead
                // of two, or at the cap one point ahead, and no further.
                auto result = parseScore(score, a, b) ? app::rules::setResult(a, b) : std::nullopt;
                bool justEnded = result && !app::rules::setResult(a - (a > b), b - (b > a));
                if (!justEnded)
                    return fail("a set record holds the score that ended it",
                                app::record::setScoreKey(n, k) + " \"" + score + "\"");
                (app::rules::setWinner(a, b) == Side::One ? wonByOne : wonByTwo) += 1;
                if (s(app::record::hourKey(n, k)).size() < 2 ||
                    !twoDigits(s(app::record::minKey(n, k)), 59) ||
                    !twoDigits(s(app::record::secKey(n, k)), 59))
                    return fail("a set record holds the clock that timed it",
                                s(app::record::hourKey(n, k)) + " : " + s(app::record::minKey(n, k)) + " : " +
                                    s(app::record::secKey(n, k)));
            }
        if (wonByOne != i(key::ownTeamA) || wonByTwo != i(key::ownTeamB))
            return fail("sets won count the sets each side won",
                        "records give " + show(wonByOne) + " - " + show(wonByTwo) + ", ownTeamA " +
                            show(i(key::ownTeamA)) + ", ownTeamB " + show(i(key::ownTeamB)));
        return true;
    }

    // The point histories are saved as play moves to the next set: those of the sets before
    // the set in play hold one item per point on both sides, the others are empty.
    bool histories() {
        const std::int64_t current = i(key::CurrentSet);
        for (int k = 1; k <= 7; ++k) {
            const std::string one = s(app::record::historyKey(k, Side::One));
            const std::string two = s(app::record::historyKey(k, Side::Two));
            bool saved = k < current;
            if (!saved) {
                if (!one.empty() || !two.empty())
                    return fail("point histories are saved for the sets before the set in play",
                                "set " + show(k) + " of CurrentSet " + show(current) + ": \"" + one +
                                    "\" / \"" + two + "\"");
                continue;
            }
            auto a = historyItems(one), b = historyItems(two);
            if (!a || !b || *a != *b || *a == 0)
                return fail("a saved point history has one item per point on both sides",
                            "set " + show(k) + ": \"" + one + "\" / \"" + two + "\"");
        }
        return true;
    }

    // The scoreboard shows the record: each side's points and sets, and one server at most.
    bool board() {
        const engine::Scene* scene = runtime_.scene();
        if (!scene || scene->name() != "GamePlay") return true;
        const std::pair<const char*, const char*> shown[] = {{"team1ScoreText", key::TeamAScore},
                                                             {"team2ScoreText", key::TeamBScore},
                                                             {"setOwnTeam1", key::ownTeamA},
                                                             {"setOwnTeam2", key::ownTeamB}};
        for (auto [label, k] : shown) {
            const engine::Element* e = scene->findByName(label);
            if (e && e->text() != show(i(k)))
                return fail("the board shows the record's points and sets",
                            std::string(label) + " shows \"" + e->text() + "\", " + k + " is " + show(i(k)));
        }
        const engine::Element* a = scene->findByName("serveTxtA");
        const engine::Element* b = scene->findByName("serveTxtB");
        if (a && b && a->visible() && b->visible())
            return fail("the board shows one server at most", "both serve markers shown");
        // The server shown is the rules' for the set's first server and the points played.
        const std::int64_t first = i(key::Originalserve);
        const engine::Element* result = scene->findByName("resultDisplay");
        if (a && b && (first == 1 || first == 2) && !(result && result->visible())) {
            const std::int64_t played = i(key::TeamAScore) + i(key::TeamBScore);
            // Under the expedite system the service changes every point from where the board
            // brought it in, with the server it restarted with.
            const auto* manager = scene->root().findComponent<gamePlayManager>();
            const std::optional<app::rules::ExpediteStart> expedite =
                manager ? manager->setInPlay().rules().expedite : std::nullopt;
            const bool changed = app::rules::serviceAfter(played, true, expedite).handOvers % 2 != 0;
            const bool sideOne = (first == 1) != changed;
            if (a->shown() != sideOne || b->shown() == sideOne)
                return fail("the board shows the server the rules give",
                            "side " + std::string(sideOne ? "1" : "2") + " serves at " +
                                show(i(key::TeamAScore)) + " : " + show(i(key::TeamBScore)) +
                                ", first server " + show(first));
        }
        return true;
    }

    const engine::Runtime& runtime_;
    const engine::SettingsStore& store_;
    Fault fault_;
};

}  // namespace

std::optional<Fault> firstFault(engine::Runtime& runtime) { return Checker(runtime, runtime.store()).run(); }

std::optional<Fault> MatchWatch::afterFrame(engine::Runtime& runtime) {
    const engine::Scene* now = runtime.scene();
    const bool sameScene = now && now == scene_;
    std::optional<Fault> fault = leaving(runtime);
    if (!fault) fault = timeOuts(runtime, sameScene);
    scene_ = now;
    sceneName_ = now ? now->name() : "";
    const engine::SettingsStore& record = runtime.store();
    timeOutKeys_ = {record.getInt(key::timeOutTeam11), record.getInt(key::timeOutTeam21)};
    if (fault) return fault;
    if (auto broken = firstFault(runtime)) return broken;
    const engine::SettingsStore& store = runtime.store();
    const std::int64_t played = store.getInt(key::ownTeamA) + store.getInt(key::ownTeamB);
    const engine::Scene* scene = runtime.scene();
    const engine::Element* result =
        scene && scene->name() == "GamePlay" ? scene->findByName("resultDisplay") : nullptr;
    const bool shown = result && result->visible();
    // The result panel comes up with the decision; the set's record step waits 0.3 s.
    const std::int64_t a = store.getInt(key::TeamAScore), b = store.getInt(key::TeamBScore);
    if (shown && !resultShown_) decision_ = Decision{runtime.nowUs(), played, a + b};
    resultShown_ = shown;
    // A score the rules end is decided at once, or in the next frame's per-frame pass.
    const bool ended = result && app::rules::setResult(a, b, store.getInt(key::noOfPoints));
    framesUndecided_ = ended && !shown ? framesUndecided_ + 1 : 0;
    if (framesUndecided_ > 1)
        return Fault{"a set ends exactly when the rules end it for the score",
                     show(a) + " : " + show(b) + " and no result panel"};
    if (decision_ && runtime.nowUs() >= decision_->atUs + 300'000) {
        Decision d = *decision_;
        decision_.reset();
        // UNDO on the panel, as quick as the record step, reopens the set uncounted, at the score
        // before its deciding point (OK as quick starts the next set, counted, at 0 : 0).
        const bool reopened = result && !shown && !ended && a + b == d.points - 1;
        if (played != d.played + (reopened ? 0 : 1))
            return Fault{
                "a decided set is recorded and counted 0.3 s after the decision, unless UNDO reopens it",
                "sets counted " + show(d.played) + " at the decision, " + show(played) + " now" +
                    (reopened ? ", the set reopened" : "")};
    }
    return std::nullopt;
}

// The scoreboard leads only to the setup scene by its exit confirmation's yes, whose step
// resets the record: in the frame the setup scene opens, nothing of the left match may have
// been written after that reset.
std::optional<Fault> MatchWatch::leaving(engine::Runtime& runtime) {
    const engine::Scene* now = runtime.scene();
    if (!now || now->name() != "MainMenu" || sceneName_ != "GamePlay") return std::nullopt;
    engine::MemoryStore reset;
    app::record::reset(reset);
    if (runtime.store().entries() == reset.entries()) return std::nullopt;
    std::string added;
    for (const auto& [k, value] : runtime.store().entries())
        if (!reset.entries().count(k) || reset.entries().at(k) != value)
            added += (added.empty() ? "" : ", ") + k;
    return Fault{"a match that was left writes nothing to the record after the leaving",
                 "the setup scene opens with " + added};
}

// While a time-out runs it is one side's, and a side's time-out is spent (its key becomes 1)
// only by its own: both buttons tapped within the step's wait start one time-out.
std::optional<Fault> MatchWatch::timeOuts(engine::Runtime& runtime, bool sameScene) {
    const engine::Scene* scene = runtime.scene();
    if (!scene || scene->name() != "GamePlay") return std::nullopt;
    const auto* board = scene->root().findComponent<gamePlayManager>();
    if (!board) return std::nullopt;
    const char* rule = "one time-out runs at a time, and spends its own side's time-out alone";
    if (board->TimeOut() && board->team1() == board->team2())
        return Fault{rule, board->team1() ? "a time-out of both sides runs" : "a time-out of no side runs"};
    // A scene load (the next set, a resume) writes the record as it opens: only the frames
    // of one scene count.
    if (!sameScene) return std::nullopt;
    const engine::SettingsStore& record = runtime.store();
    const std::array<std::int64_t, 2> keys = {record.getInt(key::timeOutTeam11),
                                              record.getInt(key::timeOutTeam21)};
    for (std::size_t i = 0; i < 2; ++i) {
        if (keys[i] != 1 || timeOutKeys_[i] == 1) continue;
        const bool own = board->TimeOut() && (i == 0 ? board->team1() : board->team2());
        if (!own)
            return Fault{rule, std::string(i == 0 ? "timeOutTeam11" : "timeOutTeam21") +
                                   " became 1 without its side's time-out running"};
    }
    return std::nullopt;
}

}  // namespace probe
