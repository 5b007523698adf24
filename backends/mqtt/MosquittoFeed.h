#pragma once

// The live feed over MQTT 5 with libmosquitto: one client, publishing one table.
// Implements: platform::LiveFeed: states retained at QoS 1 on kestrelmark/VENUE/TABLE/state,
// events at QoS 1 on .../events, results retained on kestrelmark/VENUE/results/TABLE/MATCH,
// under a client id of its own; a Last Will, "offline", retained on the scorer's own status
// topic .../status/SCORER, and "online" there on every connection; the connection made and
// made again in a network thread of the feed's own (name look-up and TCP connect included),
// so that no call on the main thread waits for the network; libmosquitto's callbacks become
// notices in a locked queue that poll() takes in once a frame; what the broker has not
// acknowledged kept in the lasting store (shared::LiveOutbox), handed over once the table's retained
// state has been read on the connection, and the table's latest state (and, on a reconnect,
// its latest result) sent again first; the organiser's clearing of the table or its result
// noticed; the broker's refusals (MQTT 5 reason codes) and losses as one log line each; TLS
// against the system's CAs or a given CA file; the scoreboard's mark, drawn by the renderer
// as an overlay.
// Does not: read addresses, passwords or files of its own (the program hands them over), or
// retry faster than once a second.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/shared/LiveMark.h"
#include "backends/shared/LiveOutbox.h"
#include "backends/shared/Overlay.h"
#include "engine/Result.h"
#include "platform/LastingStore.h"
#include "platform/LiveFeed.h"

struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

namespace mqtt {

struct Libmosquitto;

struct FeedSettings {
    bool tls = false;
    std::string host;
    int port = 1883;
    std::string user;      // empty: no login
    std::string password;  // empty: none; wiped from here once handed to libmosquitto
    std::string caFile;    // with tls: the CA certificates (PEM) to trust; empty for the system's
    std::string venue;
    std::string table;
    std::size_t maxEvents = 256;
    // A packet at least this often, in seconds: a cut is noticed within two of them, and the
    // broker publishes the Last Will after one and a half.
    int keepAliveSeconds = 5;
    // "NAME/VERSION", in the status messages.
    std::string client;
    // Where what the broker has not acknowledged is kept, and the table's shelf; none: in memory.
    platform::LastingStore* lasting = nullptr;
    std::function<void(const std::string&)> log;
    std::function<void()> changed;  // the mark changed: the picture must be drawn again
    // libmosquitto's file, loaded when the first feed starts: the name under which the dynamic
    // loader finds libmosquitto 1.6 and later (MQTT 5).
    std::string library = "libmosquitto.so.1";
};

class MosquittoFeed final : public platform::LiveFeed, public shared::Overlay {
public:
    // Loads libmosquitto, sets the client up and starts connecting; fails only when the library
    // cannot be loaded or the settings cannot work (a CA file libmosquitto cannot use), never
    // because of the network.
    static engine::Result<std::unique_ptr<MosquittoFeed>> start(FeedSettings settings);
    ~MosquittoFeed() override;
    MosquittoFeed(const MosquittoFeed&) = delete;
    MosquittoFeed& operator=(const MosquittoFeed&) = delete;

    bool on() const override { return true; }
    platform::LiveStatus status() const override { return status_; }
    std::string table() const override { return settings_.venue + "/" + settings_.table; }
    void publishState(const std::string& json) override;
    void publishEvent(const std::string& json) override;
    void publishResult(const std::string& match, const std::string& json) override;
    std::int64_t wallClockMs() override;
    void showMark(const std::string& text) override;
    void poll() override;

    // Sends what waits and waits for the broker to take it, at most `boundMs` (not at all
    // once the login is refused), then disconnects, the Last Will saying the scorer is offline,
    // and commits the lasting store. Returns how many messages the broker has not acknowledged,
    // which the lasting store keeps for the next start.
    std::size_t finish(int boundMs);

    const engine::Element* overlayRoot() const override;
    void setCanvas(engine::CanvasShape canvas) override;

    // "mqtt://scorer@127.0.0.1:1883", for log lines: never a password.
    std::string address() const;

private:
    struct Notice {
        enum class Kind { Connected, Refused, Lost, Acked, TableSeq, ClearedState, ClearedResult };
        explicit Notice(Kind k, int c = 0, int m = 0, std::int64_t s = 0, std::string t = {})
            : kind(k), code(c), mid(m), seq(s), text(std::move(t)) {}
        Kind kind;
        int code;          // Refused, Acked: the reason code; Lost: libmosquitto's error
        int mid;           // Acked: the message; Connected: the status "online"
        std::int64_t seq;  // TableSeq
        std::string text;  // Lost: why; ClearedResult: the match
    };
    enum class Refusal { None, Login, Publish };

    explicit MosquittoFeed(FeedSettings settings);
    engine::Status setUp();
    void stopNetwork();
    void networkLoop();
    void post(Notice notice);
    void take(const Notice& notice);
    void acknowledged(const Notice& notice);
    void send();
    // The status message, "online" or "offline", at this moment.
    std::string statusJson(bool online) const;
    void setWill();
    void refuse(Refusal kind, const std::string& line);
    void logOnce(const std::string& line);

    static void onConnect(mosquitto*, void* self, int rc, int flags, const mosquitto_property*);
    static void onPublish(mosquitto*, void* self, int mid, int rc, const mosquitto_property*);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message,
                          const mosquitto_property*);
    static void onLog(mosquitto*, void* self, int level, const char* text);

    FeedSettings settings_;
    platform::MemoryLastingStore ownLasting_;  // when the program gives none
    platform::LastingStore& lasting_;
    std::string stateTopic_;
    std::string eventsTopic_;
    std::string statusTopic_;
    std::string resultsPrefix_;  // kestrelmark/VENUE/results/TABLE/
    const Libmosquitto* lib_ = nullptr;
    mosquitto* mosq_ = nullptr;

    // Shared with the network thread, under the lock.
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<Notice> notices_;
    std::string lastError_;  // libmosquitto's last error line, for the next loss
    // Network thread only.
    int retrySeconds_ = 1;
    std::thread network_;

    // Main thread only.
    platform::LiveStatus status_;
    shared::LiveOutbox outbox_;
    bool connected_ = false;
    // On this connection: the status "online", acknowledged once the retained state has come.
    int onlineMid_ = 0;
    bool tableRead_ = false;
    std::int64_t tableSeqNow_ = 0;
    std::map<int, platform::LastingStore::Id> unacknowledged_;  // message id: the outbox's
    Refusal refusal_ = Refusal::None;
    std::string lastLogged_;
    bool lossLogged_ = false;
    shared::LiveMark mark_;
};

// The topics of a table.
std::string stateTopic(const std::string& venue, const std::string& table);
std::string eventsTopic(const std::string& venue, const std::string& table);
std::string statusTopic(const std::string& venue, const std::string& table, const std::string& scorer);
std::string resultTopic(const std::string& venue, const std::string& table, const std::string& match);

}  // namespace mqtt
