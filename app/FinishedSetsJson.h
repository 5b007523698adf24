#pragma once

// How the finished sets are written in the match snapshot's JSON and in the archive's.

#include <nlohmann/json.hpp>
#include <vector>

#include "app/MatchSnapshot.h"

namespace app {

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
