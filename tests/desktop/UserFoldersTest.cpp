#include <gtest/gtest.h>

#include <map>
#include <string>

#include "backends/desktop/UserFolders.h"

namespace {

struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    desktop::UserFolders expected;
};

class UserFoldersTest : public ::testing::TestWithParam<Case> {};

TEST_P(UserFoldersTest, FollowsTheBaseDirectoryRules) {
    const auto& env = GetParam().environment;
    desktop::UserFolders f = desktop::UserFolders::fromEnvironment([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(f.data, GetParam().expected.data);
    EXPECT_EQ(f.cache, GetParam().expected.cache);
    EXPECT_EQ(f.state, GetParam().expected.state);
    EXPECT_EQ(f.pictures, GetParam().expected.pictures);
    EXPECT_EQ(f.documents, GetParam().expected.documents);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserFoldersTest,
    ::testing::Values(
        Case{"HomeOnly",
             {{"HOME", "/home/ann"}},
             {"/home/ann/.local/share/kestrelmark", "/home/ann/.cache/kestrelmark",
              "/home/ann/.local/state/kestrelmark", "/home/ann/Pictures", "/home/ann/Documents"}},
        Case{"XdgFolders",
             {{"HOME", "/home/ann"},
              {"XDG_DATA_HOME", "/d"},
              {"XDG_CACHE_HOME", "/c"},
              {"XDG_STATE_HOME", "/s"},
              {"XDG_PICTURES_DIR", "/home/ann/Bilder"},
              {"XDG_DOCUMENTS_DIR", "/home/ann/Dokumente"}},
             {"/d/kestrelmark", "/c/kestrelmark", "/s/kestrelmark", "/home/ann/Bilder",
              "/home/ann/Dokumente"}},
        Case{"RelativeXdgValuesAreIgnored",
             {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", ""}},
             {"/home/ann/.local/share/kestrelmark", "/home/ann/.cache/kestrelmark",
              "/home/ann/.local/state/kestrelmark", "/home/ann/Pictures", "/home/ann/Documents"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
