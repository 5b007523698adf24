#pragma once

// What the match snapshot's JSON and the archive's share: how the finished sets and the cards
// are written, and how a whole number is read within its range.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/MatchSnapshot.h"

namespace app {

// The value as a whole number from `least` to `most`, or none (the JSON reader keeps a number
// above 2^63 - 1 as an unsigned one).
template <typename Json>
std::optional<std::int64_t> wholeNumberIn(const Json& j, std::int64_t least, std::int64_t most) {
    if (j.is_number_unsigned()) {
        const auto u = j.template get<std::uint64_t>();
        if (most < 0 || u > static_cast<std::uint64_t>(most)) return std::nullopt;
        const auto n = static_cast<std::int64_t>(u);
        return n >= least ? std::optional(n) : std::nullopt;
    }
    if (!j.is_number_integer()) return std::nullopt;
    const auto n = j.template get<std::int64_t>();
    return n >= least && n <= most ? std::optional(n) : std::nullopt;
}

inline nlohmann::ordered_json finishedSetsJson(const std::vector<MatchSnapshot::FinishedSet>& sets) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& set : sets)
        out.push_back({{"set", set.number},
                       {"score", set.score},
                       {"seconds", set.seconds},
                       {"duration", set.duration},
                       {"history", set.history}});
    return out;
}

// The cards as a list of {"side":1,"card":"yellow","set":2,"score":[3,5],"seconds":252}.
inline nlohmann::ordered_json givenCardsJson(const std::vector<GivenCard>& cards) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const GivenCard& c : cards)
        out.push_back({{"side", rules::number(c.side)},
                       {"card", rules::cardKey(c.card)},
                       {"set", c.set},
                       {"score", c.score},
                       {"seconds", c.seconds}});
    return out;
}

// The cards such a list holds; none when it is not one (a side, a card, a set from 1 to 7, a
// score and a time of a set clock).
template <typename Json>
std::optional<std::vector<GivenCard>> givenCardsFromJson(const Json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<GivenCard> cards;
    for (const Json& c : j) {
        if (!c.is_object() || !c.contains("side") || (c["side"] != 1 && c["side"] != 2) ||
            !c.contains("card") || !c["card"].is_string() || !c.contains("set") || !c.contains("score") ||
            !c["score"].is_array() || c["score"].size() != 2 || !c.contains("seconds"))
            return std::nullopt;
        const auto card = rules::cardOfKey(c["card"].template get<std::string>());
        const auto set = wholeNumberIn(c["set"], 1, 7);
        const auto a = wholeNumberIn(c["score"][0], 0, longestClockUs);
        const auto b = wholeNumberIn(c["score"][1], 0, longestClockUs);
        const auto seconds = wholeNumberIn(c["seconds"], 0, longestClockUs / 1'000'000);
        if (!card || !set || !a || !b || !seconds) return std::nullopt;
        cards.push_back(
            {c["side"] == 1 ? rules::Side::One : rules::Side::Two, *card, *set, {*a, *b}, *seconds});
    }
    return cards;
}

}  // namespace app
