#pragma once

// What must hold between any two frames of the app, whatever the user did: the match record
// keeps its keys within their values and its set records in step with the sets played, and
// the scoreboard shows one server at most.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Runtime;
}

namespace probe {

struct Fault {
    std::string check;   // which rule failed, the same words for every failure of that rule
    std::string detail;  // the values that broke it
};

// The first rule that the app's state breaks, or none.
std::optional<Fault> firstFault(engine::Runtime& runtime);

// The same rules, and those that span frames, for a run checked after every frame: a set
// decided on the scoreboard is recorded and counted 0.3 s later; one time-out runs at a time
// and spends its own side's time-out alone; a match that was left writes nothing to the
// record after the leaving (the setup scene opens on the record as the reset leaves it).
class MatchWatch {
public:
    std::optional<Fault> afterFrame(engine::Runtime& runtime);

private:
    std::optional<Fault> timeOuts(engine::Runtime& runtime, bool sameScene);
    std::optional<Fault> leaving(engine::Runtime& runtime);

    struct Decision {
        std::int64_t atUs;
        std::int64_t played;  // the sets counted when it was made
        std::int64_t points;  // the points of the set it decided
    };
    std::optional<Decision> decision_;
    bool resultShown_ = false;
    int framesUndecided_ = 0;
    const void* scene_ = nullptr;  // the scene of the frame before, to tell a scene load
    std::string sceneName_;
    std::array<std::int64_t, 2> timeOutKeys_{};  // timeOutTeam11 and timeOutTeam21 the frame before
};

}  // namespace probe
