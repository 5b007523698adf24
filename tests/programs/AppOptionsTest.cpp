#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/AppOptions.h"
#include "tests/support/CaseNames.h"

namespace {

using programs::AppOptions;

engine::Result<AppOptions> parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kestrelmark");
    return programs::parseOptions(static_cast<int>(args.size()), args.data());
}

struct DateCase {
    const char* text;
    int year, month, day;  // 0: refused
    const char* error;
};

class DateParser : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateParser, TakesRealDatesOnly) {
    const DateCase& c = GetParam();
    auto date = programs::parseDate(c.text);
    if (c.year == 0) {
        ASSERT_FALSE(date.ok()) << c.text;
        EXPECT_EQ(date.error().message, c.error);
        return;
    }
    ASSERT_TRUE(date.ok()) << date.error().message;
    EXPECT_EQ(date.value().year, c.year);
    EXPECT_EQ(date.value().month, c.month);
    EXPECT_EQ(date.value().day, c.day);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateParser,
    ::testing::Values(DateCase{"2026-12-22", 2026, 12, 22, ""}, DateCase{"1970-01-01", 1970, 1, 1, ""},
                      DateCase{"9999-12-31", 9999, 12, 31, ""}, DateCase{"2024-02-29", 2024, 2, 29, ""},
                      DateCase{"2000-02-29", 2000, 2, 29, ""}, DateCase{"2026-04-30", 2026, 4, 30, ""},
                      DateCase{"2026-02-29", 0, 0, 0, "February 2026 has no day 29"},
                      DateCase{"2100-02-29", 0, 0, 0, "February 2100 has no day 29"},
                      DateCase{"2026-04-31", 0, 0, 0, "April 2026 has no day 31"},
                      DateCase{"2026-01-00", 0, 0, 0, "January 2026 has no day 0"},
                      DateCase{"2026-13-01", 0, 0, 0, "there is no month 13"},
                      DateCase{"2026-00-10", 0, 0, 0, "there is no month 0"},
                      DateCase{"1969-12-31", 0, 0, 0, "the year 1969 is not from 1970 to 9999"},
                      DateCase{"2026-1-5", 0, 0, 0, "\"2026-1-5\" is not in that form"},
                      DateCase{"2026/12/22", 0, 0, 0, "\"2026/12/22\" is not in that form"},
                      DateCase{"2026-12-2x", 0, 0, 0, "\"2026-12-2x\" is not in that form"},
                      DateCase{"+026-12-22", 0, 0, 0, "\"+026-12-22\" is not in that form"},
                      DateCase{"2026-12-22 ", 0, 0, 0, "\"2026-12-22 \" is not in that form"},
                      DateCase{"", 0, 0, 0, "\"\" is not in that form"}),
    [](const auto& info) { return testing_support::caseName(info.param.year ? "good" : "bad", info.index); });

TEST(AppOptions, DefaultsAreThoseTheHelpGives) {
    auto o = parse({});
    ASSERT_TRUE(o.ok()) << o.error().message;
    const AppOptions& v = o.value();
    EXPECT_FALSE(v.headless);
    EXPECT_FALSE(v.version);
    EXPECT_EQ(v.script, "");
    EXPECT_EQ(v.scene, "Splash");
    EXPECT_EQ(v.store, "");
    EXPECT_EQ(v.frameMs, 10);
    EXPECT_FALSE(v.date.has_value());
    EXPECT_EQ(v.size.width, 1280);
    EXPECT_EQ(v.size.height, 720);
    EXPECT_EQ(v.cache, "");
    EXPECT_FALSE(v.device);
    EXPECT_EQ(v.scenes, KESTRELMARK_SCENES_DIR);
    EXPECT_EQ(v.network, programs::NetworkSetting::Machine);
    EXPECT_FALSE(v.alwaysRedraw);
    EXPECT_FALSE(v.screenshotAfter.has_value());
}

TEST(AppOptions, EveryOptionReachesItsField) {
    auto o = parse({"--headless",
                    "--script",
                    "s.txt",
                    "--scene",
                    "GamePlay",
                    "--store",
                    "k.db",
                    "--frame",
                    "16",
                    "--date",
                    "2024-02-29",
                    "--size",
                    "960x540",
                    "--cache",
                    "/tmp/c",
                    "--device",
                    "--scenes",
                    "/s",
                    "--network",
                    "off",
                    "--always-redraw",
                    "--screenshot-after",
                    "4.8",
                    "shot.png",
                    "--version",
                    "-h"});
    ASSERT_TRUE(o.ok()) << o.error().message;
    const AppOptions& v = o.value();
    EXPECT_TRUE(v.headless);
    EXPECT_EQ(v.script, "s.txt");
    EXPECT_EQ(v.scene, "GamePlay");
    EXPECT_EQ(v.store, "k.db");
    EXPECT_EQ(v.frameMs, 16);
    ASSERT_TRUE(v.date.has_value());
    EXPECT_EQ(v.date->year * 10000 + v.date->month * 100 + v.date->day, 20240229);
    EXPECT_EQ(v.size.width, 960);
    EXPECT_EQ(v.size.height, 540);
    EXPECT_EQ(v.cache, "/tmp/c");
    EXPECT_TRUE(v.device);
    EXPECT_EQ(v.scenes, "/s");
    EXPECT_EQ(v.network, programs::NetworkSetting::Off);
    EXPECT_TRUE(v.alwaysRedraw);
    ASSERT_TRUE(v.screenshotAfter.has_value());
    EXPECT_DOUBLE_EQ(*v.screenshotAfter, 4.8);
    EXPECT_EQ(v.screenshotPath, "shot.png");
    EXPECT_TRUE(v.help);
    EXPECT_TRUE(v.version);
    EXPECT_EQ(parse({"--network", "on"}).value().network, programs::NetworkSetting::On);
}

struct RefusedCase {
    std::vector<const char*> args;
    const char* error;
};

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, SayWhatIsWrong) {
    auto o = parse(GetParam().args);
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedOptions,
    ::testing::Values(
        RefusedCase{{"--script"}, "--script needs a file"},
        RefusedCase{{"--cache"}, "--cache needs a folder"},
        RefusedCase{{"--frame", "0"}, "--frame needs a whole number of milliseconds from 1 to 10000"},
        RefusedCase{{"--frame", "10001"}, "--frame needs a whole number of milliseconds from 1 to 10000"},
        RefusedCase{{"--frame", "1.5"}, "--frame needs a whole number of milliseconds from 1 to 10000"},
        RefusedCase{{"--date", "2026-02-30"}, "--date needs YYYY-MM-DD: February 2026 has no day 30"},
        RefusedCase{{"--date"}, "--date needs YYYY-MM-DD"},
        RefusedCase{{"--size", "1280*720"}, "--size needs WxH, such as 1280x720"},
        RefusedCase{{"--size", "1280x"}, "--size needs WxH, such as 1280x720"},
        RefusedCase{{"--size", "8193x720"},
                    "--size needs WxH, such as 1280x720: each side from 16 to 8192 pixels"},
        RefusedCase{{"--size", "1280x15"},
                    "--size needs WxH, such as 1280x720: each side from 16 to 8192 pixels"},
        RefusedCase{{"--network", "maybe"}, "--network needs on or off"},
        RefusedCase{{"--screenshot-after", "-1", "a.png"}, "--screenshot-after needs seconds and a path"},
        RefusedCase{{"--screenshot-after", "nan", "a.png"}, "--screenshot-after needs seconds and a path"},
        RefusedCase{{"--screenshot-after", "2"}, "--screenshot-after needs seconds and a path"},
        RefusedCase{{"--headless", "--window"}, "unknown option --window"}),
    [](const auto& info) { return testing_support::caseName(info.param.args[0], info.index); });

}  // namespace
