#include "app/rules/Cards.h"

#include <array>

namespace app::rules {

namespace {

struct CardNames {
    Card card;
    const char* key;
    const char* title;
    const char* words;
    std::int64_t points;
};

constexpr std::array<CardNames, 4> cards = {{
    {Card::Yellow, "yellow", "YELLOW", "yellow card", 0},
    {Card::YellowRedOne, "yellowRed1", "YELLOW + RED, 1 POINT", "yellow and red card", 1},
    {Card::YellowRedTwo, "yellowRed2", "YELLOW + RED, 2 POINTS", "yellow and red card", 2},
    {Card::Referee, "referee", "REFEREE", "referred to the referee", 0},
}};

const CardNames& namesOf(Card card) { return cards[static_cast<std::size_t>(card)]; }

}  // namespace

Card cardFor(std::int64_t offencesBefore) {
    if (offencesBefore <= 0) return Card::Yellow;
    if (offencesBefore == 1) return Card::YellowRedOne;
    if (offencesBefore == 2) return Card::YellowRedTwo;
    return Card::Referee;
}

std::int64_t penaltyPoints(Card card) { return namesOf(card).points; }

const char* cardKey(Card card) { return namesOf(card).key; }

std::optional<Card> cardOfKey(const std::string& key) {
    for (const CardNames& c : cards)
        if (key == c.key) return c.card;
    return std::nullopt;
}

const char* cardTitle(Card card) { return namesOf(card).title; }
const char* cardWords(Card card) { return namesOf(card).words; }

}  // namespace app::rules
