#include "backends/shared/SharedFile.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedFile, IsNamedAndTypedByItsPath) {
    struct Case {
        const char* path;
        const char* name;
        const char* type;
        bool picture;
    };
    const Case cases[] = {
        {"/tmp/kestrelmark/matches.csv", "matches.csv", "text/csv", false},
        {"/home/ann/.cache/kestrelmark/score.png", "score.png", "image/png", true},
        {"/tmp/a folder/SCORE.PNG", "SCORE.PNG", "image/png", true},
        {"matches.json", "matches.json", "application/json", false},
        {"/tmp/notes", "notes", "application/octet-stream", false},
        {"/tmp/archive.tar.gz", "archive.tar.gz", "application/octet-stream", false},
    };
    for (const Case& c : cases) {
        shared::SharedFile f = shared::sharedFileOf(c.path);
        EXPECT_EQ(f.name, c.name) << c.path;
        EXPECT_EQ(f.type, c.type) << c.path;
        EXPECT_EQ(f.picture, c.picture) << c.path;
    }
}

}  // namespace
