#pragma once

// The live scores' messages: a table's whole state as readers see it, the events between two
// states, and both as the JSON that docs/live.md and its schemas define (version 2). A state is
// always valid against the schema, whatever the store holds: counts are held to their ranges
// and names cut to their length, so a damaged store cannot make a message readers refuse.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/MatchSnapshot.h"

namespace app::live {

inline constexpr std::size_t longestName = 100;  // characters
inline constexpr int mostPoints = 99;
inline constexpr std::int64_t mostSeconds = 8'640'000;  // 100 days
inline constexpr double timeOutSeconds = 60;

struct SideState {
    std::string name;
    std::string partner;  // doubles only
    int sets = 0;         // won
    int score = 0;        // points in the set in play
    bool timeOutUsed = false;

    friend bool operator==(const SideState&, const SideState&) = default;
};

struct ServeState {
    int side = 1;  // 1 or 2
    std::string server;
    std::string receiver;

    friend bool operator==(const ServeState&, const ServeState&) = default;
};

struct FinishedSet {
    std::array<int, 2> score{};
    std::int64_t seconds = 0;

    friend bool operator==(const FinishedSet&, const FinishedSet&) = default;
};

struct TimeOutState {
    int side = 1;
    double secondsLeft = 0;  // in tenths
};

// The expedite system once it is in: the set it came in, and the receiving side's good
// returns in the rally under way.
struct ExpediteState {
    int set = 1;
    int returns = 0;

    friend bool operator==(const ExpediteState&, const ExpediteState&) = default;
};

// A card given: the side, the card as the messages write it ("yellow", "yellowRed1",
// "yellowRed2", "referee"), the set, the score before its points and the set clock's seconds.
struct CardState {
    int side = 1;
    std::string card;
    int set = 1;
    std::array<int, 2> score{};
    std::int64_t seconds = 0;

    friend bool operator==(const CardState&, const CardState&) = default;
};
inline constexpr std::size_t mostCards = 64;

struct State {
    bool doubles = false;
    int setCount = 3;  // 1, 3, 5 or 7
    int set = 1;       // the set in play; once the match is over, the last one played
    std::array<SideState, 2> sides;
    std::optional<ServeState> serve;
    std::vector<FinishedSet> sets;
    std::int64_t setSeconds = 0;
    std::optional<TimeOutState> timeOut;
    int winner = 0;  // 1 or 2 once the match is over; 0 before
    std::optional<ExpediteState> expedite;
    std::vector<CardState> cards;  // the match's, first given first
    bool awarded = false;          // the referee awarded the match to the winner

    bool over() const { return winner != 0; }
    int setsToWin() const { return setCount / 2 + 1; }
    // Nothing has happened yet: the first set at 0 : 0, no time-out taken.
    bool fresh() const;
    // The same to a reader apart from the clocks, which run on without being news.
    bool sameAs(const State& other) const;
    // Played the same way by the same players: the type, the set count and the names.
    bool sameSetUp(const State& other) const;
    // Both states are of one match, `later` no earlier in it than this one.
    bool leadsTo(const State& later) const;
    // Both are of one match and `later` has reopened the last set (or sets) this one finished.
    bool reopenedIn(const State& later) const;
};

// Holds every number of `state` to the range readers accept and cuts its names to length.
State bounded(State state);

// The state of the match a snapshot holds. The match is over once a side has won its sets,
// which the set record counts 0.3 s after the deciding point: until then the last set is
// still in play, so that the state never says "over" beside a tally that does not.
State stateOf(const app::MatchSnapshot& snapshot);

struct Event {
    enum class Kind { Point, TakeBack, SetEnd, TimeOut, MatchEnd, Undo } kind;
    int side = 0;                  // point, take-back, time-out; the winner of a set or the match
    int set = 0;                   // point, take-back, set end; undo: the set reopened
    std::array<int, 2> score{};    // point, take-back, undo (after it), set end
    std::array<int, 2> setsWon{};  // set end, undo (after it), match end
    std::int64_t seconds = 0;      // set end
    bool starts = false;           // time-out: starts (true) or ends

    friend bool operator==(const Event&, const Event&) = default;
};

// What happened between two states of one match, in order: a set reopened, points and
// take-backs, sets ended, time-outs, the end of the match. Nothing when they are not of one match.
std::vector<Event> eventsBetween(const State& before, const State& after);

// What every message of a change carries beside its content: the state's seq and the match's id.
struct Stamp {
    std::int64_t seq = 1;
    std::string match;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The stamp of the next state of a table whose latest state had `latest` (none when it has
// published none): the seq one higher, in the same match or, with `newMatch`, a new one; a new
// match from 1 when the seq would pass the schema's maximum.
Stamp nextStamp(const std::optional<Stamp>& latest, bool newMatch);

// "kestrelmark/VERSION": the program and the build's version, in every state.
std::string client();

// The messages, with their stamp and wall-clock time (milliseconds since the Unix epoch).
std::string stateJson(const State& state, const Stamp& stamp, std::int64_t timeMs);
std::string eventJson(const Event& event, const Stamp& stamp, std::int64_t timeMs);

// A state message read back (the table's latest, from the lasting store): the state, its stamp
// and its time; none when the text is not a state message of either version. A version 1
// message has no match id: its stamp's match is empty.
struct Published {
    State state;
    Stamp stamp;
    std::int64_t timeMs = 0;
};
std::optional<Published> stateFromJson(const std::string& json);

}  // namespace app::live
