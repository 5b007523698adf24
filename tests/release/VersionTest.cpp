// One version everywhere: each place that shows it says the VERSION of the top CMakeLists.txt's
// project(), read here from the file itself. (The page's footer, its service worker and the
// browser's first page are compared in tests/web/shell.test.mjs.)

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "app/live/LiveState.h"
#include "tests/release/Release.h"
#include "tests/support/CaseNames.h"

namespace release_tests {
namespace {

struct Place {
    const char* name;
    // What the place says, given the unpacked package's root.
    std::function<std::string(const fs::path& root)> shown;
    // What it says of version V.
    std::function<std::string(const std::string& v)> expected;
};

// The first match of `pattern`'s group 1 in `text`, or what `text` was when there is none.
std::string found(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "(not found in: " + text + ")";
}

std::string firstPageLabel(const fs::path& program) {
    CommandOutput o = runCommand("printf 'wait 6.2\\ndump versionTxt\\n' | " + quoted(program.string()) +
                                 " --headless --date 2026-12-22 2>/dev/null");
    for (const std::string& line : linesOf(o.out)) {
        auto dump = nlohmann::json::parse(line, nullptr, false);
        if (!dump.is_discarded() && dump.contains("elements"))
            return dump["elements"]["versionTxt"].value("text", "");
    }
    return "(no dump in: " + o.out + ")";
}

const Place places[] = {
    {"kestrelmark --version", [](const fs::path&) { return runCommand(KESTRELMARK_BINARY " --version").out; },
     [](const std::string& v) { return "kestrelmark " + v + "\n"; }},
    {"the unpacked kestrelmark --version",
     [](const fs::path& root) {
         return runCommand(quoted((root / "usr/bin/kestrelmark").string()) + " --version").out;
     },
     [](const std::string& v) { return "kestrelmark " + v + "\n"; }},
    {"the first page's label", [](const fs::path&) { return firstPageLabel(KESTRELMARK_BINARY); },
     [](const std::string& v) { return "Kestrelmark " + v; }},
    {"the package's version",
     [](const fs::path&) {
         return runCommand("dpkg-deb -f " + quoted(KESTRELMARK_PACKAGE) + " Version").out;
     },
     [](const std::string& v) { return v + "\n"; }},
    {"the metainfo's release",
     [](const fs::path& root) {
         return found(readText(root / "usr/share/metainfo/com.kestrelmark.Kestrelmark.metainfo.xml"),
                      R"re(<release version="([^"]*)")re");
     },
     [](const std::string& v) { return v; }},
    {"the manual page's title line",
     [](const fs::path& root) {
         return found(gunzipped(root / "usr/share/man/man1/kestrelmark.1.gz"),
                      R"re(^\.TH \S+ 1 "[^"]*" "([^"]*)")re");
     },
     [](const std::string& v) { return "kestrelmark " + v; }},
    {"the live state's client", [](const fs::path&) { return app::live::client(); },
     [](const std::string& v) { return "kestrelmark/" + v; }},
    {"the changelog's latest entry",
     [](const fs::path& root) {
         return found(gunzipped(root / "usr/share/doc/kestrelmark/changelog.gz"),
                      R"(^kestrelmark \(([^)]*)\))");
     },
     [](const std::string& v) { return v; }},
};

class VersionTest : public UnpackedPackage, public ::testing::WithParamInterface<Place> {};

TEST_P(VersionTest, SaysTheVersionOfTheTopCMakeLists) {
    const std::string version = projectVersion();
    ASSERT_FALSE(version.empty()) << "no project(kestrelmark VERSION x.y.z) in the top CMakeLists.txt";
    EXPECT_EQ(GetParam().shown(root()), GetParam().expected(version));
}

INSTANTIATE_TEST_SUITE_P(Places, VersionTest, ::testing::ValuesIn(places),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

}  // namespace
}  // namespace release_tests
