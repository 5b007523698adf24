#include "programs/LivePublishing.h"

#include "app/live/LiveState.h"

namespace programs {

engine::Result<std::unique_ptr<mqtt::MosquittoFeed>> startLiveFeed(
    const LiveSetup& setup, platform::LastingStore& lasting, std::function<void(const std::string&)> log,
    std::function<void()> changed) {
    mqtt::FeedSettings s;
    s.tls = setup.address.tls;
    s.host = setup.address.host;
    s.port = setup.address.port;
    s.user = setup.address.user;
    s.password = setup.password;
    s.caFile = setup.caFile;
    s.venue = setup.address.venue;
    s.table = setup.address.table;
    s.keepAliveSeconds = setup.keepAliveSeconds;
    s.client = app::live::client();
    s.lasting = &lasting;
    s.log = std::move(log);
    s.changed = std::move(changed);
    return mqtt::MosquittoFeed::start(std::move(s));
}

std::size_t finishLiveFeed(mqtt::MosquittoFeed& feed, int boundMs, LastingKept kept,
                           const std::function<void(const std::string&)>& log) {
    std::size_t left = feed.finish(boundMs);
    // A refusal has said already that nothing goes through.
    if (left && feed.status().refusal.empty())
        log("live: " + std::to_string(left) + (left == 1 ? " message" : " messages") + " for " +
            feed.address() + " not taken by the broker before the end" +
            (kept == LastingKept::InFile ? "; the store keeps them for the next start"
                                         : "; they are lost with the store in memory (--store keeps them)"));
    return left;
}

}  // namespace programs
