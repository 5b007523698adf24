#pragma once

// What the board says in words after each point, for whoever cannot see it (a screen reader's
// live region) and as the umpire calls it (shown on the board, and said aloud when asked for).
// One line: the score, the points of the side due to serve next first, then who serves the next
// rally; at the end of a set its winner's points first, then what the point won.
//   "ANN 5, BOB 3, ANN to serve"          "BOB 3, ANN 5, BOB to serve"
//   "ANN 11, BOB 9, ANN wins the set"     "BOB 11, ANN 9, BOB wins the match"
// In doubles the server is named by the player who serves ("ANN 5, BOB 3, CLARA to serve").
// A card just given, or the expedite system just come in, opens the line:
//   "Yellow card, ANN. BOB 3, ANN 5, BOB to serve"
//   "Yellow and red card, ANN, 1 point to BOB. BOB 4, ANN 5, ANN to serve"
//   "Expedite system. BOB 3, ANN 5, BOB to serve"
// and a match the referee has awarded ends it ("ANN 5, BOB 3, the match is awarded to ANN").
// Nothing here knows the board or the record.

#include <array>
#include <optional>
#include <string>

#include "app/rules/Cards.h"
#include "app/rules/Match.h"
#include "app/rules/Set.h"

namespace app::rules {

// What the call says beside the score, where it matters.
struct CallNotes {
    // Doubles: the player who serves the next rally (without it, the serving side's name).
    std::optional<std::string> server;
    // A card given since the last call; its points, if any, are in the score already.
    struct CardGiven {
        Side side;
        Card card;
    };
    std::optional<CardGiven> card;
    // The expedite system has just come in.
    bool expediteStarts = false;
    // The referee has awarded the match to this side.
    std::optional<Side> awarded;
};

// `names` are the sides' names, side 1 first ("side 1" and "side 2" stand in for an empty
// one); `won` is what the set's last point won once the set is over (the set or the match).
std::string announcement(const std::array<std::string, 2>& names, const Set& set, Stake won = Stake::Set,
                         const CallNotes& notes = {});

}  // namespace app::rules
