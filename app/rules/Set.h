#pragma once

// One set by the rules of table tennis, as a value. From how the set is played (the points
// that win it, singles or doubles, its first server, whether it is the last the match can
// need) and the points that stand, in the order they were played, follows everything the
// board shows of it: the score, who serves to whom, where the doubles players stand, the
// deuce stage, whether and how the set has ended, set point, and the change of ends.
//
// The rules, as the board keeps them:
// - the first side to 11 points with a lead of two wins; the record keeps a cap of 21
//   points, so from 20 : 20 the next point wins. Played to any other number of points, no
//   set ends and there is no deuce stage.
// - the deuce stage is on while both sides have at least 10 points and the set goes on.
// - the service changes hands after every two points, and after every point from 10 : 10.
// - in doubles, when the service changes hands the side that has just served changes the
//   places of its two players, so the receiver becomes the server (the server stands on the
//   right of the serving side and serves to the right player of the other side).
// - in the last set the match can need, the ends are changed when a side first reaches 5
//   points, and in doubles the pair due to receive next then changes its order of
//   receiving: its players change places once more.
// A take-back removes the side's last standing point; the set is then what the standing
// points make, whatever came before them. Reopening an ended set takes back its deciding
// point the same way. Nothing here knows the board or the record.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/rules/Side.h"

namespace app::rules {

inline constexpr std::int64_t winningPoints = 11;
inline constexpr std::int64_t pointCap = 21;
inline constexpr std::int64_t changeOfEndsAt = 5;

// The expedite system in a set: the points played when it came in (0 in a set it was on from
// the start), and the times the service had changed hands then, counting the hand-over to the
// server it restarted with.
struct ExpediteStart {
    std::int64_t from = 0;
    std::int64_t handOvers = 0;

    bool operator==(const ExpediteStart&) const = default;
};

struct SetRules {
    std::int64_t pointsToWin = winningPoints;
    bool doubles = false;
    // None when the match never said who serves: then nobody is shown serving.
    std::optional<Side> firstServer;
    bool lastPossibleSet = false;
    // None while the expedite system is not in operation.
    std::optional<ExpediteStart> expedite;

    bool operator==(const SetRules&) const = default;
};

// How a set ended: a lead of two (11 : 9, 12 : 10 ...), or the cap one point ahead (21 : 20).
enum class SetEnd { Regular, Cap };

struct SetResult {
    Side winner = Side::One;
    SetEnd end = SetEnd::Regular;

    bool operator==(const SetResult&) const = default;
};

// Whether a score ends a set played to `pointsToWin`, and how; any two counts, also ones no
// set reaches.
std::optional<SetResult> setResult(std::int64_t a, std::int64_t b, std::int64_t pointsToWin = winningPoints);

struct Service {
    std::int64_t handOvers = 0;  // times the service has changed hands since the set began
    std::int64_t serveDo = 0;    // the record's service counter: 0 or 1, and 0 from 10 : 10 on
                                 // and under the expedite system
};

// The service after `points` points of a set; `deuceRule` says whether it changes every
// point from 10 : 10 on (it does when the set is played to 11); under the expedite system it
// changes every point from the system's start on.
Service serviceAfter(std::int64_t points, bool deuceRule = true,
                     const std::optional<ExpediteStart>& expedite = std::nullopt);

class Set {
public:
    Set() = default;
    explicit Set(SetRules rules) : rules_(rules) {}
    // A set that stands at `score` with `standing` the last of its points, in order (the
    // points before those were played in an order nobody knows any more).
    Set(SetRules rules, std::array<std::int64_t, 2> score, std::vector<Side> standing);

    const SetRules& rules() const { return rules_; }
    // The points whose order is known, in order; the score counts these on top of the ones before.
    const std::vector<Side>& points() const { return points_; }

    void add(Side side);
    // Takes back the side's last standing point; false when the side has no point.
    bool takeBack(Side side);
    // Takes back the point that ended the set, the winner's (always the set's last), so that
    // the set goes on from the score before it, with its service, its deuce stage and its
    // change of ends as they stood; false when the set is not over.
    bool reopen();
    // Rises with every point and take-back, so that a reader can tell the set has changed.
    std::uint64_t revision() const { return revision_; }

    std::int64_t score(Side side) const;
    std::int64_t pointsPlayed() const;
    // The side that won the last standing point, when its order is known.
    std::optional<Side> lastPoint() const;

    std::optional<SetResult> result() const;
    bool over() const { return result().has_value(); }
    bool deuce() const;
    // Whether the side wins the set with its next point.
    bool setPoint(Side side) const;

    Service service() const;
    std::optional<Side> server() const;
    std::optional<Side> receiver() const;
    // Doubles: whether the side's two players stand the other way round from the set's start.
    bool placesSwapped(Side side) const;

    // The last possible set: how many points had been played when the ends were changed.
    std::optional<std::int64_t> endsChangedAt() const;
    // Doubles: the pair that changed its order of receiving at the change of ends.
    std::optional<Side> receivingOrderChanged() const;

    bool operator==(const Set& o) const {
        return rules_ == o.rules_ && before_ == o.before_ && points_ == o.points_;
    }

private:
    bool rulesApply() const { return rules_.pointsToWin == winningPoints; }
    Service serviceAt(std::int64_t points) const {
        return serviceAfter(points, rulesApply(), rules_.expedite);
    }

    SetRules rules_;
    std::array<std::int64_t, 2> before_{};  // points won before the known ones
    std::vector<Side> points_;
    std::uint64_t revision_ = 0;
};

}  // namespace app::rules
