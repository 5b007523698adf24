#pragma once

// The snapshot of a match on the scoreboard: everything needed to show it again as it stands
// (to resume it after the app has gone) or to tell it to a reader (the live scores).
//
// It is made of two parts that together are the whole state: the match record as it stood
// (every key of the settings store) and the board's state beyond the record (who serves and
// where the doubles players stand, the point histories, the clock, the flags the scoreboard
// holds in memory, which panels are up). From these two, snapshotOf works out the match as a
// reader sees it: names, sets won, scores, server and receiver, the finished sets, the set in
// play's history, the running time-out, the clock, deuce, match over and the winner.
//
// Resuming takes two moves, because the scoreboard's restore reads the record as the scene
// opens: writeRecord before the scene loads, then the scoreboard's resumeBoard once it has
// opened.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/MatchRecord.h"
#include "app/rules/Cards.h"
#include "app/rules/Expedite.h"
#include "engine/Result.h"
#include "engine/SettingsStore.h"

namespace app {

using Side = app::record::Side;

// The expedite system on the board: when it came into the match (none while it is not in
// operation; once in, it stays for the rest of the match), the set in play's play clock (the
// time it has been played, time-outs and the board's questions left out), the receiving
// side's good returns in the rally under way, and whether the board asks if the ball was in
// play as the set's time ran out.
struct ExpediteState {
    std::optional<app::rules::ExpediteSince> since;
    std::int64_t playUs = 0;
    std::int64_t returns = 0;
    bool asking = false;

    bool operator==(const ExpediteState&) const = default;
};

// A card the umpire gave: to which side (in doubles the pair), which card, in which set, at
// what score (before its penalty points) and at what time of the set's clock, in whole seconds.
struct GivenCard {
    app::rules::Side side = app::rules::Side::One;
    app::rules::Card card = app::rules::Card::Yellow;
    std::int64_t set = 1;
    std::array<std::int64_t, 2> score{};
    std::int64_t seconds = 0;

    bool operator==(const GivenCard&) const = default;
};

// The cards of the match, first given first; the penalty points a set's end left to give, to
// the side `owedTo` as the next set begins; and the side the referee awarded the match to.
struct CardsState {
    std::vector<GivenCard> given;
    std::int64_t owed = 0;
    app::rules::Side owedTo = app::rules::Side::One;
    std::optional<app::rules::Side> awarded;

    // The offences of the side so far, and the card its next one earns.
    std::int64_t offences(app::rules::Side side) const;
    app::rules::Card next(app::rules::Side side) const { return app::rules::cardFor(offences(side)); }

    bool operator==(const CardsState&) const = default;
};

// What passes from one set's board to the next beside the match record, which has no key for it.
struct SetToSet {
    std::optional<app::rules::ExpediteSince> expedite;
    CardsState cards;
};

// The card as the final screen and the archive's view list it: "YELLOW + RED, 1 POINT: ANN,
// 2nd set, 3 : 5, 00 : 04 : 12".
std::string cardLine(const GivenCard& card, const std::array<std::string, 2>& names);
// Each card's line, one a line.
std::string cardLines(const std::vector<GivenCard>& cards, const std::array<std::string, 2>& names);

// What the scoreboard shows and holds beyond the match record. Per side, side 1 first.
// Who serves and where the doubles players stand are not here: the rules give them from the
// record and the set in play's history.
struct BoardState {
    // The point-history labels of sets 1 to 7.
    std::array<std::array<std::string, 7>, 2> histories;
    // Which of the point and time-out buttons can be pressed.
    std::array<bool, 2> addUsable{true, true};
    std::array<bool, 2> minusUsable{false, false};
    std::array<bool, 2> timeOutUsable{true, true};
    std::int64_t clockUs = 0;
    bool clockStopped = false;
    bool clockRanBeforeConfirmation = false;
    bool setDecided = false;
    bool matchDecided = false;
    bool resultShown = false;
    std::string resultMessage;
    // A running time-out: the flags of the side (or sides) whose it is, and the time left.
    bool timeOut = false;
    std::array<bool, 2> timeOutOf{false, false};
    std::int64_t timeOutLeftUs = 0;
    bool confirmationShown = false;
    // The scoreboard's toss pop-up: up or not, its side names, its marks, its OK.
    bool tossShown = false;
    std::array<std::string, 2> tossNames;
    std::array<bool, 2> tossMarks{false, false};
    bool tossOkShown = false;
    ExpediteState expedite;
    CardsState cards;
    // A break's countdown: the practice before the match's first point, or the interval
    // between two sets as the result panel shows it; neither holds play up.
    bool practice = false;
    std::int64_t breakLeftUs = 0;

    bool operator==(const BoardState&) const = default;
};

// The longest time a snapshot's clocks may hold, in microseconds: 2^53 - 1 (about 285 years),
// more than any app runs and the largest whole number that every reader of the JSON holds
// exactly; so a clock read back can run on for any time without overflowing.
inline constexpr std::int64_t longestClockUs = 9'007'199'254'740'991;

struct MatchSnapshot {
    using Record = std::map<std::string, engine::SettingsStore::Value>;

    struct SideState {
        std::string name;
        std::optional<std::string> partner;  // doubles only
        std::int64_t sets = 0;
        std::int64_t score = 0;
        bool timeOutUsed = false;
        bool operator==(const SideState&) const = default;
    };
    struct Serve {
        Side side = Side::One;
        std::string server;    // in doubles the serving side's player on the right
        std::string receiver;  // the other side's player on the right
        bool operator==(const Serve&) const = default;
    };
    struct FinishedSet {
        int number = 0;
        std::array<std::int64_t, 2> score{};
        std::int64_t seconds = 0;
        std::string duration;  // as the board shows it, "00 : 10 : 14"
        std::array<std::string, 2> history;
        bool operator==(const FinishedSet&) const = default;
    };
    struct RunningTimeOut {
        Side side = Side::One;
        std::int64_t leftUs = 0;
        bool operator==(const RunningTimeOut&) const = default;
    };
    // The expedite system, once in: the set it came in and the points played in it then, and
    // the receiver's good returns in the rally under way.
    struct Expedite {
        std::int64_t set = 0;
        std::int64_t fromPoint = 0;
        std::int64_t returns = 0;
        bool operator==(const Expedite&) const = default;
    };
    struct Toss {
        Side side = Side::One;
        std::string choice;  // "serve", "receive" or "court"
        bool operator==(const Toss&) const = default;
    };

    // The two parts the snapshot is made of.
    Record record;
    BoardState board;

    // The match as a reader sees it, worked out from the two parts.
    std::string type;  // "singles", "doubles", or "" before the setup has said
    std::int64_t setCount = 0;
    std::int64_t set = 0;
    std::array<SideState, 2> sides;
    std::optional<Serve> serve;
    std::vector<FinishedSet> sets;
    std::array<std::string, 2> history;  // of the set in play
    std::int64_t setUs = 0;              // the set clock
    std::optional<RunningTimeOut> timeOut;
    bool deuce = false;
    bool over = false;
    std::optional<Side> winner;
    std::optional<Toss> toss;
    std::optional<Expedite> expedite;
    std::vector<GivenCard> cards;
    // The referee awarded the match to the winner.
    bool awarded = false;

    bool operator==(const MatchSnapshot&) const = default;
};

// The one function that builds a snapshot: from the match record and the board's state.
MatchSnapshot snapshotOf(MatchSnapshot::Record record, BoardState board);

// The snapshot as one JSON object: the reader's fields, then "record" and "board".
std::string toJson(const MatchSnapshot& snapshot);
// The snapshot a JSON text holds, worked out again from its record and board; an error
// that says what is wrong when the text is not one, or when a clock of its board is out of
// range: the set clock and the play clock from 0 to longestClockUs, a time-out's time left from
// -longestClockUs (what a long pause leaves once a time-out is over) to 60 s. A board of an
// earlier build, without the expedite system's fields, reads as one where it is not in.
engine::Result<MatchSnapshot> snapshotFromJson(const std::string& text);

// Whether the snapshot was taken in the moment between a set's deciding point and its record
// (the record step counts the set 0.3 s later): a resume then records the set.
bool awaitingRecord(const MatchSnapshot& snapshot);

// The first move of a resume: the settings store holds the snapshot's record and nothing else.
void writeRecord(const MatchSnapshot& snapshot, engine::SettingsStore& store);

// "ANN 2 - 1 BOB, 7 : 5 in the 4th set": the names, the sets won and the set in play.
std::string scoreLine(const MatchSnapshot& snapshot);

}  // namespace app
