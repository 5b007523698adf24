#include "app/rules/Announcement.h"

namespace app::rules {

std::string announcement(const std::array<std::string, 2>& names, const Set& set, Stake won,
                         const CallNotes& notes) {
    auto name = [&](Side side) {
        const std::string& given = names[index(side)];
        return given.empty() ? "side " + std::to_string(number(side)) : given;
    };
    const std::optional<SetResult> result = set.result();
    const std::optional<Side> server = set.server();
    // The side whose points are called first: the set's winner, the side awarded the match,
    // the side due to serve, or side 1 while nobody is known to serve.
    const Side first = result ? result->winner : notes.awarded ? *notes.awarded : server.value_or(Side::One);
    std::string line;
    if (notes.card) {
        const Side offender = notes.card->side;
        const Card card = notes.card->card;
        if (card == Card::Referee) {
            line = name(offender) + " " + cardWords(card) + ". ";
        } else {
            line = std::string(cardWords(card)) + ", " + name(offender);
            line[0] = static_cast<char>(line[0] - 'a' + 'A');
            if (const std::int64_t points = penaltyPoints(card))
                line += ", " + std::to_string(points) + (points == 1 ? " point to " : " points to ") +
                        name(other(offender));
            line += ". ";
        }
    }
    if (notes.expediteStarts) line += "Expedite system. ";
    line += name(first) + " " + std::to_string(set.score(first)) + ", " + name(other(first)) + " " +
            std::to_string(set.score(other(first)));
    if (result)
        return line + ", " + name(result->winner) +
               (won == Stake::Match ? " wins the match" : " wins the set");
    if (notes.awarded) return line + ", the match is awarded to " + name(*notes.awarded);
    if (server) return line + ", " + notes.server.value_or(name(*server)) + " to serve";
    return line;
}

}  // namespace app::rules
