#pragma once

// Misbehaviour, as pure functions: a side's first offence in the match is a warning (a yellow
// card), the second gives the other side 1 point and the third 2 points (yellow and red
// together each time), and any offence after that is referred to the referee. In doubles the
// pair is one side: an offence of either player counts for both. The offences count over the
// whole match, so the penalties carry over from one set to the next. A penalty point is a
// point like a rally's: the one that ends a set ends it, and what is left of a penalty of 2
// is given to the other side as the next set begins. Nothing here knows the board or the record.

#include <cstdint>
#include <optional>
#include <string>

#include "app/rules/Side.h"

namespace app::rules {

enum class Card { Yellow, YellowRedOne, YellowRedTwo, Referee };

// The card for a side's offence when it has committed `offencesBefore` in the match already.
Card cardFor(std::int64_t offencesBefore);
// The points the offence gives the other side.
std::int64_t penaltyPoints(Card card);

// The card as the board, the exports and the live state write it: "yellow", "yellowRed1",
// "yellowRed2", "referee"; and back (none for any other text).
const char* cardKey(Card card);
std::optional<Card> cardOfKey(const std::string& key);
// The card as the board shows it: "YELLOW", "YELLOW + RED, 1 POINT", "YELLOW + RED, 2 POINTS",
// "REFEREE".
const char* cardTitle(Card card);
// The card in the umpire's words: "yellow card", "yellow and red card", "referee".
const char* cardWords(Card card);

}  // namespace app::rules
