// The feed without a broker to reach: what it keeps for the next start, and under which ids;
// and without libmosquitto to load. Against a broker it is tried through the program
// (tests/live).

#include "backends/mqtt/MosquittoFeed.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backends/mqtt/Libmosquitto.h"
#include "backends/shared/LiveOutbox.h"

namespace {

// A loopback port that nothing listens on: a connection to it is refused at once.
int closedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    close(s);
    return ntohs(a.sin_port);
}

std::unique_ptr<mqtt::MosquittoFeed> feedOn(platform::LastingStore& lasting, std::vector<std::string>& log) {
    mqtt::FeedSettings s;
    s.host = "127.0.0.1";
    s.port = closedPort();
    s.venue = "club";
    s.table = "t1";
    s.client = "kestrelmark/test";
    s.lasting = &lasting;
    s.log = [&log](const std::string& line) { log.push_back(line); };
    auto started = mqtt::MosquittoFeed::start(std::move(s));
    EXPECT_TRUE(started.ok());
    return std::move(started.value());
}

TEST(MosquittoFeed, WhatNoBrokerTookIsKeptInTheStoreForTheNextStart) {
    platform::MemoryLastingStore lasting;
    std::vector<std::string> log;
    {
        auto feed = feedOn(lasting, log);
        feed->publishState(R"({"v":2,"seq":1})");
        feed->publishEvent(R"({"v":2,"seq":1,"kind":"point"})");
        feed->publishResult("m1", R"({"v":2,"seq":1,"over":true})");
        feed->poll();
        EXPECT_EQ(feed->finish(0), 3u);
    }
    EXPECT_EQ(lasting.entries(shared::LiveOutbox::shelfOf("club/t1")).size(), 3u);
    EXPECT_FALSE(lasting.dirty()) << "finish commits what the store keeps";

    // The next start has them waiting again, first of all, and the same scorer id.
    const std::string scorer = *lasting.find("live scorer", 1);
    EXPECT_EQ(scorer.size(), 16u);
    auto again = feedOn(lasting, log);
    again->publishEvent(R"({"v":2,"seq":2,"kind":"point"})");
    EXPECT_EQ(again->finish(0), 4u);
    EXPECT_EQ(*lasting.find("live scorer", 1), scorer);
}

// libmosquitto is loaded when a feed starts; a file that is not there, or is not libmosquitto,
// is an error that says which and what to install, and the feed does not start.
struct UnusableLibrary {
    const char* name;
    const char* file;
    const char* why;  // in the error, after the file and the package
};

const UnusableLibrary unusableLibraries[] = {
    {"Missing", "libmosquitto-not-here.so.1", "libmosquitto-not-here.so.1: cannot open shared object file"},
    {"NotLibmosquitto", "libz.so.1", "it has no mosquitto_lib_init"},
};

class LibmosquittoLoad : public ::testing::TestWithParam<UnusableLibrary> {};

TEST_P(LibmosquittoLoad, AnUnusableLibraryIsAnErrorAndTheFeedDoesNotStart) {
    const UnusableLibrary& c = GetParam();
    auto loaded = mqtt::loadLibmosquitto(c.file);
    ASSERT_FALSE(loaded.ok());
    const std::string& message = loaded.error().message;
    EXPECT_EQ(message.rfind(std::string("live scores: cannot load ") + c.file +
                                ", the MQTT library (Debian package libmosquitto1, version 1.6 or later): ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
    EXPECT_EQ(mqtt::loadLibmosquitto(c.file).error().message, message) << "the same answer every time";

    platform::MemoryLastingStore lasting;
    mqtt::FeedSettings s;
    s.host = "127.0.0.1";
    s.venue = "club";
    s.table = "t1";
    s.lasting = &lasting;
    s.library = c.file;
    auto started = mqtt::MosquittoFeed::start(std::move(s));
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().message, message);
    EXPECT_FALSE(lasting.find("live scorer", 1)) << "nothing is kept for a feed that never started";
}

INSTANTIATE_TEST_SUITE_P(Unusable, LibmosquittoLoad, ::testing::ValuesIn(unusableLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibmosquittoLoad, TheDefaultFileIsLoadedOnceForEveryFeed) {
    const std::string file = mqtt::FeedSettings{}.library;
    auto first = mqtt::loadLibmosquitto(file);
    ASSERT_TRUE(first.ok()) << first.error().message;
    auto second = mqtt::loadLibmosquitto(file);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first.value(), second.value());
}

}  // namespace
