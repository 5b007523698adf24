#include "programs/LiveOptions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/CaseNames.h"

namespace {

namespace fs = std::filesystem;
using programs::LiveAddress;

struct GoodAddress {
    const char* url;
    LiveAddress expected;
};

class LiveAddresses : public ::testing::TestWithParam<GoodAddress> {};

TEST_P(LiveAddresses, AreReadIntoTheirParts) {
    auto a = programs::parseLiveAddress(GetParam().url);
    ASSERT_TRUE(a.ok()) << a.error().message;
    const LiveAddress& e = GetParam().expected;
    EXPECT_EQ(a.value().tls, e.tls);
    EXPECT_EQ(a.value().user, e.user);
    EXPECT_EQ(a.value().host, e.host);
    EXPECT_EQ(a.value().port, e.port);
    EXPECT_EQ(a.value().venue, e.venue);
    EXPECT_EQ(a.value().table, e.table);
}

INSTANTIATE_TEST_SUITE_P(
    Good, LiveAddresses,
    ::testing::Values(GoodAddress{"mqtt://scorer@127.0.0.1:1883/club-night/table-3",
                                  {false, "scorer", "127.0.0.1", 1883, "club-night", "table-3"}},
                      GoodAddress{"mqtts://table1@scores.example.org/club-night/table-1",
                                  {true, "table1", "scores.example.org", 8883, "club-night", "table-1"}},
                      GoodAddress{"MQTT://broker/v/t", {false, "", "broker", 1883, "v", "t"}},
                      GoodAddress{"mqtt://desk@[::1]:1884/Hall%20B/Tisch%203",
                                  {false, "desk", "::1", 1884, "Hall B", "Tisch 3"}},
                      GoodAddress{"mqtt://h/$court/T%C3%BCr%3F",
                                  {false, "", "h", 1883, "$court", "T\xc3\xbcr?"}},
                      GoodAddress{"mqtt://a%40b@h/v/t", {false, "a@b", "h", 1883, "v", "t"}}),
    [](const auto& info) { return testing_support::caseName(info.index, info.param.expected.host); });

struct BadAddress {
    const char* url;
    const char* error;
};

class BadLiveAddresses : public ::testing::TestWithParam<BadAddress> {};

TEST_P(BadLiveAddresses, AreRefusedWithTheReason) {
    auto a = programs::parseLiveAddress(GetParam().url);
    ASSERT_FALSE(a.ok()) << GetParam().url;
    EXPECT_EQ(a.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Bad, BadLiveAddresses,
    ::testing::Values(
        BadAddress{"ws://h/v/t", "it must start with mqtt:// or mqtts://"},
        BadAddress{"mqtt://scorer:s3cret@h/v/t",
                   "a password does not go in the address: give it in KESTRELMARK_LIVE_PASSWORD or in a file "
                   "named by "
                   "--live-password-file"},
        BadAddress{"mqtt://@h/v/t", "the user before \"@\" is empty"},
        BadAddress{"mqtt:///v/t", "it names no host"},
        BadAddress{"mqtt://h o/v/t", "the host \"h o\" is not a host name or address"},
        BadAddress{"mqtt://[::1/v/t", "the host's \"[\" has no \"]\""},
        BadAddress{"mqtt://h:0/v/t", "the port \"0\" is not a number from 1 to 65535"},
        BadAddress{"mqtt://h:65536/v/t", "the port \"65536\" is not a number from 1 to 65535"},
        BadAddress{"mqtt://h:/v/t", "the port \"\" is not a number from 1 to 65535"},
        BadAddress{"mqtt://h", "it names no venue and table: .../VENUE/TABLE after the host"},
        BadAddress{"mqtt://h/v", "it names a venue but no table: .../VENUE/TABLE"},
        BadAddress{"mqtt://h/v/", "the table is empty"}, BadAddress{"mqtt://h//t", "the venue is empty"},
        BadAddress{"mqtt://h/v/t/x",
                   "after the host come exactly two names, /VENUE/TABLE, and \"v/t/x\" has more"},
        BadAddress{"mqtt://h/v/t?qos=1",
                   "it has a query (\"?...\"), which means nothing here; a \"?\" in a name is written %3F"},
        BadAddress{
            "mqtt://h/v/t+1",
            "the table \"t+1\" contains \"+\", which MQTT keeps for wildcards; venue and table are one topic "
            "level each"},
        BadAddress{
            "mqtt://h/club#2/t",
            "the venue \"club#2\" contains \"#\", which MQTT keeps for wildcards; venue and table are one "
            "topic level each"},
        BadAddress{
            "mqtt://h/v/a%2Fb",
            "the table \"a/b\" contains \"/\", which separates topic levels; venue and table are one topic "
            "level each"},
        BadAddress{"mqtt://h/v/t%00", "the table contains NUL, which no MQTT topic may hold"},
        // Control characters, written \xNN so that the message shows them and a terminal does not act on
        // them.
        BadAddress{
            "mqtt://h/v/t%091",
            "the table \"t\\x091\" contains a control character (U+0009), which no one can see or type "
            "where the names are shown"},
        BadAddress{
            "mqtt://h/hall%1B%5B2J/t",
            "the venue \"hall\\x1B[2J\" contains a control character (U+001B), which no one can see or "
            "type where the names are shown"},
        BadAddress{"mqtt://h/v/t%7F",
                   "the table \"t\\x7F\" contains a control character (U+007F), which no one can see or type "
                   "where the names are shown"},
        BadAddress{"mqtt://h/v/%C2%85t",
                   "the table \"\\xC2\\x85t\" contains a control character (U+0085), which no one can see or "
                   "type where the names are shown"},
        BadAddress{
            "mqtt://h/v/t%0A+",
            "the table \"t\\x0A+\" contains \"+\", which MQTT keeps for wildcards; venue and table are one "
            "topic level each"},
        BadAddress{"mqtt://h/v%FF/t", "the venue is not valid UTF-8"},
        BadAddress{"mqtt://h/v/t%4", "a \"%\" in the address is not followed by two hex digits"}),
    [](const auto& info) { return testing_support::caseName("bad", info.index); });

TEST(LiveAddresses, APasswordInTheAddressIsNeverRepeated) {
    auto o = [] {
        std::vector<const char*> args = {"kestrelmark", "--live", "mqtt://scorer:hunter2@h/v/t"};
        return programs::parseOptions(static_cast<int>(args.size()), args.data());
    }();
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error().message.find("hunter2"), std::string::npos) << o.error().message;
    EXPECT_EQ(
        o.error().message.rfind("--live needs an address mqtt[s]://[USER@]HOST[:PORT]/VENUE/TABLE: ", 0), 0u)
        << o.error().message;
}

// A folder of its own for the config file and password files, gone at the end.
class LiveSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestrelmark-live-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        env.configFolder = (dir / "config").string();
        env.home = (dir / "home").string();
        fs::create_directories(env.configFolder);
        fs::create_directories(env.home);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string write(const fs::path& path, const std::string& text,
                      fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
        std::ofstream(path) << text;
        fs::permissions(path, mode);
        return path.string();
    }
    void config(const std::string& text) { write(fs::path(env.configFolder) / "live.conf", text); }

    engine::Result<std::optional<programs::LiveSetup>> setup(
        std::vector<const char*> args, programs::LiveConfigFile file = programs::LiveConfigFile::Read) {
        args.insert(args.begin(), "kestrelmark");
        auto o = programs::parseOptions(static_cast<int>(args.size()), args.data());
        EXPECT_TRUE(o.ok()) << o.error().message;
        return programs::liveSetup(o.value(), file, env);
    }
    std::string error(std::vector<const char*> args) {
        auto s = setup(std::move(args));
        EXPECT_FALSE(s.ok());
        return s.ok() ? "" : s.error().message;
    }

    fs::path dir;
    programs::LiveEnvironment env;
};

TEST_F(LiveSetupTest, NothingIsPublishedWithoutAnAddress) {
    auto s = setup({});
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_FALSE(s.value().has_value());
    EXPECT_EQ(error({"--live-ca", "ca.pem"}), "--live-ca and --live-password-file need --live");
}

TEST_F(LiveSetupTest, TheDesktopReadsTheConfigFileAndTheCommandLineWins) {
    std::string passwordFile = write(dir / "home/pw", "from the file\n");
    std::string ca = write(dir / "config/venue-ca.pem", "-----BEGIN CERTIFICATE-----\n");
    config(
        "# the club's broker\n\nurl = mqtts://table1@192.168.1.10/club-night/table-1\n"
        "  ca = venue-ca.pem\npassword-file = ~/pw\n");

    auto s = setup({});
    ASSERT_TRUE(s.ok()) << s.error().message;
    ASSERT_TRUE(s.value().has_value());
    EXPECT_EQ(s.value()->address.host, "192.168.1.10");
    EXPECT_EQ(s.value()->address.table, "table-1");
    EXPECT_EQ(s.value()->caFile, ca);
    EXPECT_EQ(s.value()->password, "from the file");

    s = setup({"--live", "mqtts://desk@broker/club-night/court-A"});
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_EQ(s.value()->address.user, "desk");
    EXPECT_EQ(s.value()->address.table, "court-A");
    EXPECT_EQ(s.value()->caFile, ca);

    // The headless driver publishes only when its command line says so.
    s = setup({}, programs::LiveConfigFile::Ignored);
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_FALSE(s.value().has_value());
}

TEST_F(LiveSetupTest, TheConfigFileSaysWhichLineIsWrong) {
    const std::string file = env.configFolder + "/live.conf";
    struct Case {
        const char* text;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {"url = mqtt://h/v/t\npassword = hunter2\n",
              file + ":2: a password is not kept in live.conf: name a file of mode 0600 with password-file, "
                     "or set "
                     "KESTRELMARK_LIVE_PASSWORD"},
             {"url = mqtt://h/v/t+\n",
              file + ":1: url needs mqtt[s]://[USER@]HOST[:PORT]/VENUE/TABLE: the table \"t+\" contains "
                     "\"+\", which "
                     "MQTT keeps for wildcards; venue and table are one topic level each"},
             {"host = h\n", file + ":1: unknown setting \"host\" (url, ca or password-file)"},
             {"url mqtt://h/v/t\n",
              file + ":1: a setting is written NAME = VALUE (url, ca or password-file)"},
             {"ca =\n", file + ":1: ca has no value"},
         }) {
        config(c.text);
        EXPECT_EQ(error({}), c.error) << c.text;
    }
}

TEST_F(LiveSetupTest, ThePasswordComesFromItsFileOrTheEnvironment) {
    env.password = "from the environment";
    auto s = setup({"--live", "mqtt://scorer@h/v/t"});
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_EQ(s.value()->password, "from the environment");

    std::string file = write(dir / "pw", "correct horse battery\r\n");
    s = setup({"--live", "mqtt://scorer@h/v/t", "--live-password-file", file.c_str()});
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_EQ(s.value()->password, "correct horse battery");

    EXPECT_EQ(error({"--live", "mqtt://h/v/t"}),
              "the address names no user, so the password from KESTRELMARK_LIVE_PASSWORD would go unused: "
              "write the "
              "scorer's name as mqtt://USER@HOST/...");
}

TEST_F(LiveSetupTest, APasswordFileOthersMayReadIsRefused) {
    struct Case {
        const char* name;
        std::string text;
        fs::perms mode;
        std::string error;  // after "the password file PATH "
    };
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    for (const Case& c : std::vector<Case>{
             {"shared", "pw\n", own | fs::perms::group_read | fs::perms::others_read,
              "may be read by others (mode 0644): make it the owner's alone with chmod 600 PATH"},
             {"group", "pw\n", own | fs::perms::group_read,
              "may be read by others (mode 0640): make it the owner's "
              "alone with chmod 600 PATH"},
             {"empty", "\n", own, "is empty"},
             {"two lines", "pw\nmore\n", own, "holds more than one line"},
         }) {
        std::string path = write(dir / c.name, c.text, c.mode);
        std::string expected = "the password file " + path + " " + c.error;
        if (std::size_t at = expected.find("PATH"); at != std::string::npos) expected.replace(at, 4, path);
        EXPECT_EQ(error({"--live", "mqtt://u@h/v/t", "--live-password-file", path.c_str()}), expected)
            << c.name;
    }
    std::string readOnly = write(dir / "read-only", "pw", fs::perms::owner_read);
    EXPECT_TRUE(programs::readPasswordFile(readOnly).ok());
    EXPECT_EQ(programs::readPasswordFile(dir.string()).error().message,
              "the password file " + dir.string() + " is not a file");
    EXPECT_EQ(programs::readPasswordFile((dir / "none").string()).error().message,
              "cannot read the password file " + (dir / "none").string() + " (No such file or directory)");
}

TEST_F(LiveSetupTest, ACaFileIsForTlsAndMustBeReadable) {
    std::string ca = write(dir / "ca.pem", "x");
    EXPECT_EQ(error({"--live", "mqtt://h/v/t", "--live-ca", ca.c_str()}),
              "a CA file is for an mqtts:// address, and mqtt:// has no TLS");
    std::string missing = (dir / "missing.pem").string();
    EXPECT_EQ(error({"--live", "mqtts://h/v/t", "--live-ca", missing.c_str()}),
              "cannot read the CA file " + missing);
}

TEST(LiveEnvironment, FollowsTheBaseDirectoryRulesAndTakesThePasswordAway) {
    struct Case {
        const char* xdg;  // null: unset
        std::string folder;
    };
    setenv("HOME", "/home/ann", 1);
    for (const Case& c : std::vector<Case>{{nullptr, "/home/ann/.config/kestrelmark"},
                                           {"/etc/xdg-ann", "/etc/xdg-ann/kestrelmark"},
                                           {"relative/config", "/home/ann/.config/kestrelmark"}}) {
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv(programs::livePasswordVariable, "pw", 1);
        programs::LiveEnvironment env = programs::takeLiveEnvironment();
        EXPECT_EQ(env.configFolder, c.folder);
        EXPECT_EQ(env.home, "/home/ann");
        EXPECT_EQ(env.password, "pw");
        // What the app starts (a browser for a link) does not inherit it.
        EXPECT_EQ(std::getenv(programs::livePasswordVariable), nullptr);
    }
}

TEST(LiveOptions, EachReachesItsField) {
    std::vector<const char*> args = {"kestrelmark", "--live",    "mqtt://u@h/v/t",
                                     "--live-ca",   "ca.pem",    "--live-password-file",
                                     "pw.txt",      "--realtime"};
    auto o = programs::parseOptions(static_cast<int>(args.size()), args.data());
    ASSERT_TRUE(o.ok()) << o.error().message;
    EXPECT_EQ(o.value().live, "mqtt://u@h/v/t");
    EXPECT_EQ(o.value().liveCa, "ca.pem");
    EXPECT_EQ(o.value().livePasswordFile, "pw.txt");
    EXPECT_TRUE(o.value().realtime);
    EXPECT_EQ(o.value().liveKeepAliveSeconds, programs::defaultLiveKeepAliveSeconds);
    EXPECT_FALSE(o.value().liveStrict);

    std::vector<const char*> more = {"kestrelmark",      "--live", "mqtt://u@h/v/t",
                                     "--live-keepalive", "2",      "--live-strict"};
    o = programs::parseOptions(static_cast<int>(more.size()), more.data());
    ASSERT_TRUE(o.ok()) << o.error().message;
    EXPECT_EQ(o.value().liveKeepAliveSeconds, 2);
    EXPECT_TRUE(o.value().liveStrict);
    auto setup = programs::liveSetup(o.value(), programs::LiveConfigFile::Ignored, {});
    ASSERT_TRUE(setup.ok() && setup.value());
    EXPECT_EQ(setup.value()->keepAliveSeconds, 2);

    for (const char* bad : {"0", "3601", "5s", ""}) {
        std::vector<const char*> wrong = {"kestrelmark", "--live-keepalive", bad};
        auto refused = programs::parseOptions(static_cast<int>(wrong.size()), wrong.data());
        ASSERT_FALSE(refused.ok()) << bad;
        EXPECT_EQ(refused.error().message,
                  std::string("--live-keepalive needs a whole number of seconds from 1 to 3600"))
            << bad;
    }
}

}  // namespace
