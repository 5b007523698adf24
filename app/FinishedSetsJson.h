#pragma once

// What the match snapshot's JSON and the archive's share: how the finished sets are written,
// and how a whole number is read within its range.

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

}  // namespace app
