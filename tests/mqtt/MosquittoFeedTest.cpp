// The feed without a broker to reach: what it keeps for the next start, and under which ids.
// Against a broker it is tried through the program (tests/live).

#include "backends/mqtt/MosquittoFeed.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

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

}  // namespace
