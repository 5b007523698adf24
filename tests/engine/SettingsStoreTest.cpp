/*
 * Exercises the journal of writes that engine::SettingsStore holds between commits, what the store
 * reports when saving fails, and the digest of its contents. Writes collect in the journal,
 * commit() passes it to persist(), and a failure keeps it for the next commit. Flaky plays the
 * disk: the tests write while it fails, clear its flag, commit once more and read what landed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/SettingsStore.h"
#include "tests/support/StoreSemantics.h"

namespace {

TEST(SettingsStore, MemoryStoreSemantics) {
    engine::MemoryStore store;
    testing_support::checkSemantics(store);
}

// A store whose commits fail until told otherwise, and that records the journal of the
// commit that lands as "clear" and "key=value" words.
struct Flaky final : engine::SettingsStore {
    // Starts true, so a test must clear it before it expects a commit to succeed.
    bool failing = true;
    std::string landed;
    engine::Status persist(const std::vector<Write>& journal) override {
        if (failing) return engine::Error{"disk full"};
        // Emptied first, so it holds the latest successful commit alone; a failed one returns
        // earlier and leaves it as it was.
        landed.clear();
        for (const Write& w : journal) {
            if (!landed.empty()) landed += ' ';
            // A clear is told apart before the value is read. std::get throws for a text value, so
            // only integers may be written to this store.
            landed += w.op == Write::Op::ClearAll
                          ? "clear"
                          : w.key + "=" + std::to_string(std::get<std::int64_t>(w.value));
        }
        return engine::success();
    }
};

TEST(SettingsStore, FailedCommitKeepsTheJournalForTheNextFrame) {
    Flaky store;
    store.setInt("a", 1);
    EXPECT_FALSE(store.commit().ok());
    store.failing = false;
    store.setInt("b", 2);
    EXPECT_TRUE(store.commit().ok());
    // a=1 comes from the commit that failed and b=2 from after it: one commit writes both, oldest
    // first.
    EXPECT_EQ(store.landed, "a=1 b=2");
    EXPECT_FALSE(store.dirty());
}

struct JournalCase {
    const char* name;
    const char* frames;  // words as Flaky records them; "|" ends a frame whose commit fails
    const char* landed;  // what the first commit that succeeds writes
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreJournal : public ::testing::TestWithParam<JournalCase> {};

// What a run of failed frames leaves to the commit that lands: the last write of each key,
// in the order of those writes, after the clear that came before them.
TEST_P(SettingsStoreJournal, KeepsTheLastWriteOfEachKeyAndTheClearFirst) {
    Flaky store;
    std::istringstream words(GetParam().frames);
    // Words are split at spaces, so "|" must stand alone. Anything but "|" and "clear" must be
    // key=integer, as stoll throws otherwise.
    for (std::string w; words >> w;) {
        if (w == "|")
            EXPECT_FALSE(store.commit().ok());
        else if (w == "clear")
            store.clear();
        else
            store.setInt(w.substr(0, w.find('=')), std::stoll(w.substr(w.find('=') + 1)));
    }
    // The last frame has no "|" after it; the commit below ends it and is the one that lands.
    store.failing = false;
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.landed, GetParam().landed);
}

// In AcrossFailedFrames the journal goes from a=1 b=1 to b=1 a=2, then a=2 b=2 c=1, then b=2 c=1
// a=3: rewriting a key moves it to the end.
INSTANTIATE_TEST_SUITE_P(
    Frames, SettingsStoreJournal,
    ::testing::Values(JournalCase{"OneFrame", "a=1 b=2 a=3", "b=2 a=3"},
                      JournalCase{"AcrossFailedFrames", "a=1 b=1 | a=2 | b=2 c=1 | a=3", "b=2 c=1 a=3"},
                      JournalCase{"ClearDropsWhatCameBefore", "a=1 | b=1 clear | a=2", "clear a=2"},
                      JournalCase{"WritesAfterAClearStayAfterIt", "clear a=1 | a=2 b=1 | a=3",
                                  "clear b=1 a=3"},
                      JournalCase{"ClearAfterWritesOfTheSameFrame", "a=1 b=1 clear", "clear"}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

TEST(SettingsStore, AJournalHeldBackForManyFramesStaysAsSmallAsItsKeys) {
    Flaky store;
    // A set clock written every frame of an hour while the disk is full.
    for (int frame = 1; frame <= 360'000; frame += 100) {
        // One pass stands for a second of 100 frames. The last frame is 359901, giving second 3599
        // % 60 = 59 and minute 359901 / 6000 = 59. Of 7200 writes only two may remain.
        store.setInt("sec11", frame / 100 % 60);
        store.setInt("min11", frame / 6000);
        EXPECT_FALSE(store.commit(frame).ok());
    }
    store.failing = false;
    ASSERT_TRUE(store.commit().ok());
    EXPECT_EQ(store.landed, "sec11=59 min11=59");
}

TEST(SettingsStore, SaysWhyItsWritesDoNotLast) {
    engine::MemoryStore asked;
    EXPECT_TRUE(asked.saving()) << "a store in memory by choice keeps what it was asked to keep";

    engine::MemoryStore fallback(
        "settings store /x/settings.db cannot be opened: unable to open database file");
    fallback.setInt("a", 1);
    // The commit succeeds although nothing will last, so its result alone does not tell whether
    // the store is saving.
    EXPECT_TRUE(fallback.commit().ok());
    EXPECT_FALSE(fallback.saving());
    EXPECT_EQ(fallback.notSavingReason(),
              "settings store /x/settings.db cannot be opened: unable to open database file");

    Flaky flaky;
    // Still true with failing set: only a commit that fails changes the answer.
    EXPECT_TRUE(flaky.saving());
    flaky.setInt("a", 1);
    EXPECT_FALSE(flaky.commit().ok());
    EXPECT_FALSE(flaky.saving());
    EXPECT_EQ(flaky.notSavingReason(), "disk full");
    // Nothing new was written, so this failure comes from the write still in the journal.
    EXPECT_FALSE(flaky.commit().ok()) << "still pending: the next frame tries again";
    EXPECT_FALSE(flaky.saving());
    flaky.failing = false;
    EXPECT_TRUE(flaky.commit().ok());
    EXPECT_TRUE(flaky.saving()) << "writing works again";
    EXPECT_EQ(flaky.notSavingReason(), "");
}

TEST(SettingsStore, DigestStandsForTheContentsAlone) {
    engine::MemoryStore a, b;
    a.setInt("Set", 3);
    a.setString("Team1Name", "ANN");
    b.setString("Team1Name", "BOB");
    b.setInt("Set", 3);
    // Replaces BOB, leaving b with the same contents as a by another route.
    b.setString("Team1Name", "ANN");
    EXPECT_EQ(a.digest(), b.digest()) << "the order and history of writes do not count";
    EXPECT_EQ(a.digest().size(), 16u);

    // Contents that would run together as plain bytes.
    auto digestOf = [](auto fill) {
        engine::MemoryStore s;
        fill(s);
        return s.digest();
    };
    // The number 1 and the text "1" differ only in type, "ab" with "c" and "a" with "bc" only in
    // where the key ends, and an empty text must differ from no entry.
    std::vector<std::string> distinct = {
        digestOf([](auto&) {}),
        digestOf([](auto& s) { s.setInt("n", 1); }),
        digestOf([](auto& s) { s.setString("n", "1"); }),
        digestOf([](auto& s) { s.setString("n", ""); }),
        digestOf([](auto& s) { s.setString("ab", "c"); }),
        digestOf([](auto& s) { s.setString("a", "bc"); }),
        digestOf([](auto& s) { s.setInt("n", -1); }),
    };
    // Starting j after i compares each of the 21 pairs once and no digest with itself.
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = i + 1; j < distinct.size(); ++j)
            EXPECT_NE(distinct[i], distinct[j]) << i << " and " << j;
}

}  // namespace
