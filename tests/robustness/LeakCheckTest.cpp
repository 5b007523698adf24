// The desktop app in a real window, run to its end under LeakSanitizer (in the sanitizer build)
// with and without a D-Bus session: it ends cleanly with the project's suppressions, which name
// the D-Bus library alone. In a build without sanitizers the runs only show a clean end.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/desktop/DesktopProcess.h"
#include "tests/robustness/KillHarness.h"

namespace {

using namespace desktop_testing;

struct Bus {
    const char* name;
    bool session;  // started under dbus-run-session
};

void PrintTo(const Bus& b, std::ostream* os) { *os << b.name; }

class LeakCheck : public ::testing::TestWithParam<Bus> {};

TEST_P(LeakCheck, TheDesktopAppEndsCleanWithTheSuppressions) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is needed for a real window (apt-get install xvfb)";
    if (GetParam().session && !onPath("dbus-run-session"))
        GTEST_SKIP() << "dbus-run-session is needed for a session bus (apt-get install dbus)";
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ready()) << "Xvfb did not start";
    Scratch scratch(std::string("leak-check-") + GetParam().name);

    robustness::Launch app =
        robustness::desktopApp(xvfb.display(), scratch.path,
                               {"--scenes", KESTRELMARK_FIXTURES_DIR, "--scene", "Desk", "--screenshot-after",
                                "0.5", (scratch.path / "window.png").string()});
    const char* given = std::getenv("LSAN_OPTIONS");
    app.env["LSAN_OPTIONS"] = (given && *given ? std::string(given) + ":" : std::string()) +
                              "suppressions=" + KESTRELMARK_SOURCE_DIR + "/tests/lsan-suppressions.txt";
    app.env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
    std::vector<std::string> argv;
    if (GetParam().session) argv = {"dbus-run-session", "--"};
    argv.insert(argv.end(), app.argv.begin(), app.argv.end());
    Finished f = runToEnd(argv, app.env, scratch.path, 60);
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_EQ(f.err.find("LeakSanitizer"), std::string::npos) << f.err;
}

INSTANTIATE_TEST_SUITE_P(Buses, LeakCheck,
                         ::testing::Values(Bus{"SessionBus", true}, Bus{"NoSessionBus", false}),
                         [](const ::testing::TestParamInfo<Bus>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
