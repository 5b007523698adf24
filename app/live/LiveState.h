#pragma once

// The live scores' messages: a table's whole state as readers see it, the events between two
// states, and both as the JSON that docs/live.md and its schemas define. A state is always
// valid against the schema, whatever the store holds: counts are held to their ranges and
// names cut to their length, so a damaged store cannot make a message readers refuse.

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

    bool over() const { return winner != 0; }
    int setsToWin() const { return setCount / 2 + 1; }
    // The same to a reader apart from the clocks, which run on without being news.
    bool sameAs(const State& other) const;
    // Both states are of one match, `later` no earlier in it than this one.
    bool leadsTo(const State& later) const;
};

// Holds every number of `state` to the range readers accept and cuts its names to length.
State bounded(State state);

// The state of the match a snapshot holds. The match is over once a side has won its sets,
// which the set record counts 0.3 s after the deciding point: until then the last set is
// still in play, so that the state never says "over" beside a tally that does not.
State stateOf(const app::MatchSnapshot& snapshot);

struct Event {
    enum class Kind { Point, TakeBack, SetEnd, TimeOut, MatchEnd } kind;
    int side = 0;                  // point, take-back, time-out; the winner of a set or the match
    int set = 0;                   // point, take-back, set end
    std::array<int, 2> score{};    // point, take-back (after it), set end
    std::array<int, 2> setsWon{};  // set end (after it), match end
    std::int64_t seconds = 0;      // set end
    bool starts = false;           // time-out: starts (true) or ends

    friend bool operator==(const Event&, const Event&) = default;
};

// What happened between two states of one match, in order: points and take-backs, sets
// ended, time-outs, the end of the match. A set that has ended and is in play again (its
// deciding point taken back on the result panel) is a take-back of that point. Nothing when
// they are not of one match, or the second is not a later moment of it.
std::vector<Event> eventsBetween(const State& before, const State& after);

// The messages, with their seq and wall-clock time (milliseconds since the Unix epoch).
std::string stateJson(const State& state, std::int64_t seq, std::int64_t timeMs);
std::string eventJson(const Event& event, std::int64_t seq, std::int64_t timeMs);

}  // namespace app::live
