#pragma once

// What must hold between any two frames of the app, whatever the user did: the match record
// keeps its keys within their values and its set records in step with the sets played, and
// the scoreboard shows one server at most.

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

}  // namespace probe
