#pragma once

// The monkey tester: from the splash on, random but possible user actions (taps on visible
// elements that a tap can reach, several taps within one frame, text of every kind, the back
// key, focus and network changes, advert and share events), written as script lines and run
// by the script driver, with the match record checked after every frame. A failing run
// hands back the script that replays it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/probe/MatchChecks.h"
#include "tests/probe/Session.h"

namespace probe {

struct MonkeyStats {
    std::int64_t steps = 0;
    std::int64_t frames = 0;
    int runs = 0;                        // the app quits on the user's word: a new run of it starts
    std::map<std::string, int> scenes;   // loads of each scene
    std::map<std::string, int> stepsIn;  // steps taken in each scene
    std::map<std::string, int> actions;  // lines of each command
    std::map<std::string, int> texts;    // typed texts of each kind
    int setsDecided = 0;
    int matchesDecided = 0;
    std::int64_t deepestSet = 0;
};

// Where a run broke a rule: the fault, the frame and the script line it appeared in.
struct Failure {
    Fault fault;
    std::int64_t frame = 0;
    double seconds = 0;
    std::size_t line = 0;  // 1-based, in `script`
};

struct MonkeyRun {
    std::optional<Failure> failure;
    // The script of the app's run that failed (the last run when none failed).
    std::vector<std::string> script;
    MonkeyStats stats;
};

struct MonkeyOptions {
    std::uint64_t seed = 1;
    std::int64_t steps = 2000;
    Drawing drawing = Drawing::On;
    // Told of the script of each run of the app as it starts (null once the monkey is done),
    // so that a crash handler can print the lines that led to the crash.
    std::function<void(const std::vector<std::string>*)> watch;
};

MonkeyRun runMonkey(const MonkeyOptions& options);

// Runs a script from the splash with the same checks after every frame.
std::optional<Failure> replay(const std::vector<std::string>& script, Drawing drawing);

// A shorter script that still breaks the same rule: whole stretches of lines are left out
// while the fault stays, within `replays` replays.
std::vector<std::string> shrink(std::vector<std::string> script, const Fault& fault, Drawing drawing,
                                int replays);

// The script as a file: a header that says how to replay it and what it broke, then the
// lines, then a dump of the state.
std::string replayFile(const std::vector<std::string>& script, const Failure& failure, std::uint64_t seed);

}  // namespace probe
