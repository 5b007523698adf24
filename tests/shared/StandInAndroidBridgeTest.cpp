// The Android bridge of the desktop and the browser: what it answers the share's calls with,
// and the one line it logs in place of opening a chooser.

#include "backends/shared/StandInAndroidBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shared::StandInAndroidBridge;

// The calls the share makes, in its order.
std::string share(platform::AndroidBridge& android, const std::string& path) {
    platform::AndroidIntent intent;
    intent.setAction(android.actionSend());
    std::string uri = android.parseUri(android.fileProviderUri(path));
    intent.putExtra(android.extraStream(), uri);
    intent.setType("image/png");
    android.startActivity(android.createChooser(intent, "Share your high score"));
    return uri;
}

TEST(StandInAndroidBridge, GivesTheFilesOwnAddressAndLogsTheChooserItDoesNotOpen) {
    std::vector<std::string> logged;
    StandInAndroidBridge desktop(
        "on a desktop", [&](const std::string& line) { logged.push_back(line); },
        [](const std::string& path) { return "file://" + path; });
    EXPECT_EQ(share(desktop, "/cache/shared img.png"), "file:///cache/shared img.png");

    StandInAndroidBridge browser("in a browser", [&](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(share(browser, "/cache/shared img.png"), "/cache/shared img.png")
        << "without a file address of its own, the path itself";

    EXPECT_EQ(logged, (std::vector<std::string>{
                          "no Android activity on a desktop: the chooser \"Share your high score\" for "
                          "android.intent.action.SEND (image/png) is not opened",
                          "no Android activity in a browser: the chooser \"Share your high score\" for "
                          "android.intent.action.SEND (image/png) is not opened",
                      }));
}

TEST(StandInAndroidBridge, WithoutALogItStillAnswers) {
    StandInAndroidBridge quiet("on a desktop", nullptr);
    EXPECT_EQ(share(quiet, "/a.png"), "/a.png");
}

}  // namespace
