#include "backends/mqtt/MosquittoFeed.h"

#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "backends/mqtt/Libmosquitto.h"

namespace mqtt {

namespace {

constexpr int loopTimeoutMs = 500;
constexpr int longestRetrySeconds = 8;
// A refused login stays refused until someone changes the broker: ask again, but seldom.
constexpr int refusedRetrySeconds = 30;
// Larger than any state the app writes; a retained message beyond it is not read for its seq.
constexpr int largestStateRead = 16 * 1024;
constexpr std::int64_t largestSeq = 9'007'199'254'740'991;  // 2^53 - 1
constexpr int firstFailingReasonCode = 0x80;

// The device's own id for the status topics, kept in the lasting store so that a restart
// writes over its own status.
constexpr const char* scorerShelf = "live scorer";
constexpr platform::LastingStore::Id scorerEntry = 1;

std::string scorerId(platform::LastingStore& lasting) {
    std::optional<std::string> kept = lasting.find(scorerShelf, scorerEntry);
    bool usable =
        kept && kept->size() == 16 && kept->find_first_not_of("0123456789abcdef") == std::string::npos;
    if (usable) return *kept;
    std::string id = platform::newLiveId();
    lasting.put(scorerShelf, scorerEntry, id);
    return id;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string clientId(const std::string& table) {
    // Letters and digits of the table only, so the id reads well in the broker's log.
    std::string id = "kestrelmark-";
    for (char c : table)
        if (id.size() < 32 &&
            ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            id += c;
    std::random_device random;
    static constexpr char hex[] = "0123456789abcdef";
    id += '-';
    for (int i = 0; i < 16; ++i) id += hex[random() % 16];
    return id;
}

std::string reasonText(const Libmosquitto& lib, int code) {
    return std::string(lib.reasonString(code)) + " (reason code " + std::to_string(code) + ")";
}

}  // namespace

std::string stateTopic(const std::string& venue, const std::string& table) {
    return "kestrelmark/" + venue + "/" + table + "/state";
}

std::string eventsTopic(const std::string& venue, const std::string& table) {
    return "kestrelmark/" + venue + "/" + table + "/events";
}

std::string statusTopic(const std::string& venue, const std::string& table, const std::string& scorer) {
    return "kestrelmark/" + venue + "/" + table + "/status/" + scorer;
}

std::string resultTopic(const std::string& venue, const std::string& table, const std::string& match) {
    return "kestrelmark/" + venue + "/results/" + table + "/" + match;
}

engine::Result<std::unique_ptr<MosquittoFeed>> MosquittoFeed::start(FeedSettings settings) {
    engine::Result<const Libmosquitto*> lib = loadLibmosquitto(settings.library);
    if (!lib) return lib.error();
    std::unique_ptr<MosquittoFeed> feed(new MosquittoFeed(std::move(settings)));
    feed->lib_ = lib.value();
    engine::Status ready = feed->setUp();
    if (!ready.ok()) return ready.error();
    feed->network_ = std::thread([f = feed.get()] { f->networkLoop(); });
    return feed;
}

MosquittoFeed::MosquittoFeed(FeedSettings settings)
    : settings_(std::move(settings)),
      lasting_(settings_.lasting ? *settings_.lasting : ownLasting_),
      stateTopic_(stateTopic(settings_.venue, settings_.table)),
      eventsTopic_(eventsTopic(settings_.venue, settings_.table)),
      statusTopic_(statusTopic(settings_.venue, settings_.table, scorerId(lasting_))),
      resultsPrefix_(resultTopic(settings_.venue, settings_.table, "")),
      outbox_(lasting_, table(), settings_.maxEvents) {
    status_.link = platform::LiveLink::Connecting;
}

void MosquittoFeed::setCanvas(engine::CanvasShape canvas) { mark_.setCanvas(canvas); }

MosquittoFeed::~MosquittoFeed() {
    stopNetwork();
    if (mosq_) lib_->destroy(mosq_);
}

engine::Status MosquittoFeed::setUp() {
    mosq_ = lib_->newClient(clientId(settings_.table).c_str(), true, this);
    if (!mosq_)
        return engine::Error{"live scores: cannot make an MQTT client (" + std::string(std::strerror(errno)) +
                             ")"};
    lib_->intOption(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    lib_->threadedSet(mosq_, true);
    lib_->connectV5CallbackSet(mosq_, onConnect);
    lib_->publishV5CallbackSet(mosq_, onPublish);
    lib_->messageV5CallbackSet(mosq_, onMessage);
    lib_->logCallbackSet(mosq_, onLog);
    setWill();
    if (!settings_.user.empty()) {
        const char* password = settings_.password.empty() ? nullptr : settings_.password.c_str();
        lib_->usernamePwSet(mosq_, settings_.user.c_str(), password);
    }
    // libmosquitto keeps its own copy for every reconnect; this one is no longer needed.
    std::fill(settings_.password.begin(), settings_.password.end(), '\0');
    settings_.password.clear();
    if (settings_.tls) {
        int rc = settings_.caFile.empty()
                     ? lib_->intOption(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                     : lib_->tlsSet(mosq_, settings_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return engine::Error{"live scores: cannot use the CA file " + settings_.caFile + " (" +
                                 lib_->strerror(rc) + ")"};
    }
    return engine::success();
}

std::string MosquittoFeed::address() const {
    std::string host =
        settings_.host.find(':') != std::string::npos ? "[" + settings_.host + "]" : settings_.host;
    return std::string(settings_.tls ? "mqtts://" : "mqtt://") +
           (settings_.user.empty() ? "" : settings_.user + "@") + host + ":" + std::to_string(settings_.port);
}

// ---- The network thread ----

std::string MosquittoFeed::statusJson(bool online) const {
    nlohmann::ordered_json j = {
        {"v", 2}, {"status", online ? "online" : "offline"}, {"time", nowMs()}, {"client", settings_.client}};
    return j.dump();
}

void MosquittoFeed::setWill() {
    // The will carries the time of the connection it outlives.
    const std::string offline = statusJson(false);
    lib_->willSetV5(mosq_, statusTopic_.c_str(), static_cast<int>(offline.size()), offline.data(), 1, true,
                    nullptr);
}

void MosquittoFeed::networkLoop() {
    int rc = lib_->connectAsync(mosq_, settings_.host.c_str(), settings_.port, settings_.keepAliveSeconds);
    for (;;) {
        while (rc == MOSQ_ERR_SUCCESS) {
            {
                std::lock_guard<std::mutex> held(lock_);
                if (stopping_) return;
            }
            rc = lib_->loop(mosq_, loopTimeoutMs, 1);
        }
        // The connection failed, was refused or was lost: the main thread hears why, and the
        // next attempt waits a while.
        std::string why = lib_->strerror(rc);
        int wait = retrySeconds_;
        {
            std::unique_lock<std::mutex> held(lock_);
            if (stopping_) return;
            if (!lastError_.empty()) why += ": " + lastError_;
            lastError_.clear();
            notices_.emplace_back(Notice::Kind::Lost, rc, 0, 0, why);
            wake_.wait_for(held, std::chrono::seconds(wait), [this] { return stopping_; });
            if (stopping_) return;
        }
        if (retrySeconds_ < refusedRetrySeconds)
            retrySeconds_ = std::min(retrySeconds_ * 2, longestRetrySeconds);
        setWill();
        rc = lib_->reconnectAsync(mosq_);
    }
}

void MosquittoFeed::post(Notice notice) {
    std::lock_guard<std::mutex> held(lock_);
    notices_.push_back(std::move(notice));
}

void MosquittoFeed::onConnect(mosquitto* mosq, void* self, int rc, int, const mosquitto_property*) {
    auto* feed = static_cast<MosquittoFeed*>(self);
    if (rc != 0) {
        feed->retrySeconds_ = refusedRetrySeconds;
        feed->post(Notice(Notice::Kind::Refused, rc));
        return;
    }
    feed->retrySeconds_ = 1;
    // The table's retained state, for its seq, and the organiser clearing the table or its
    // results. No Local: this client's own messages do not come back while it is connected.
    feed->lib_->subscribeV5(mosq, nullptr, feed->stateTopic_.c_str(), 1, MQTT_SUB_OPT_NO_LOCAL, nullptr);
    const std::string results = feed->resultsPrefix_ + "+";
    feed->lib_->subscribeV5(mosq, nullptr, results.c_str(), 1, MQTT_SUB_OPT_NO_LOCAL, nullptr);
    // The broker answers in order: once "online" is acknowledged, the retained state has come.
    const std::string online = feed->statusJson(true);
    int mid = 0;
    feed->lib_->publishV5(mosq, &mid, feed->statusTopic_.c_str(), static_cast<int>(online.size()),
                          online.data(), 1, true, nullptr);
    feed->post(Notice(Notice::Kind::Connected, 0, mid));
}

void MosquittoFeed::onPublish(mosquitto*, void* self, int mid, int rc, const mosquitto_property*) {
    static_cast<MosquittoFeed*>(self)->post(Notice(Notice::Kind::Acked, rc, mid));
}

void MosquittoFeed::onMessage(mosquitto*, void* self, const mosquitto_message* message,
                              const mosquitto_property*) {
    auto* feed = static_cast<MosquittoFeed*>(self);
    const std::string topic = message->topic;
    // An empty message while connected: the organiser cleared the table or one of its results.
    if (!message->retain && message->payloadlen == 0) {
        if (topic == feed->stateTopic_)
            feed->post(Notice(Notice::Kind::ClearedState));
        else if (topic.rfind(feed->resultsPrefix_, 0) == 0)
            feed->post(
                Notice(Notice::Kind::ClearedResult, 0, 0, 0, topic.substr(feed->resultsPrefix_.size())));
        return;
    }
    // Only the state the broker kept; a live message of another device raises nothing here.
    if (!message->retain || message->payloadlen <= 0 || message->payloadlen > largestStateRead) return;
    if (topic != feed->stateTopic_) return;
    const char* text = static_cast<const char*>(message->payload);
    auto state = nlohmann::json::parse(text, text + message->payloadlen, nullptr, false);
    if (!state.is_object() || !state.contains("seq") || !state["seq"].is_number_integer()) return;
    std::int64_t seq = state["seq"].get<std::int64_t>();
    if (seq >= 1 && seq <= largestSeq) feed->post(Notice(Notice::Kind::TableSeq, 0, 0, seq));
}

void MosquittoFeed::onLog(mosquitto*, void* self, int level, const char* text) {
    // libmosquitto says what went wrong with TLS only here.
    if (level != MOSQ_LOG_ERR || !text) return;
    auto* feed = static_cast<MosquittoFeed*>(self);
    std::lock_guard<std::mutex> held(feed->lock_);
    feed->lastError_ = text;
}

void MosquittoFeed::stopNetwork() {
    {
        std::lock_guard<std::mutex> held(lock_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (mosq_) lib_->disconnect(mosq_);
    if (network_.joinable()) network_.join();
}

// ---- The main thread ----

// Each goes out at once while the connection can take it.
void MosquittoFeed::publishState(const std::string& json) {
    // Stamped above the table's retained state, which it now replaces.
    status_.tableSeq = 0;
    outbox_.putState(json);
    send();
}

void MosquittoFeed::publishEvent(const std::string& json) {
    outbox_.putEvent(json);
    send();
}

void MosquittoFeed::publishResult(const std::string& match, const std::string& json) {
    outbox_.putResult(match, json);
    send();
}

std::int64_t MosquittoFeed::wallClockMs() { return nowMs(); }

void MosquittoFeed::poll() {
    std::vector<Notice> notices;
    {
        std::lock_guard<std::mutex> held(lock_);
        notices.swap(notices_);
    }
    for (const Notice& n : notices) take(n);
    send();
    if (auto dropped = outbox_.droppedLine(connected_)) settings_.log(*dropped);
}

void MosquittoFeed::take(const Notice& n) {
    switch (n.kind) {
        case Notice::Kind::Connected:
            connected_ = true;
            onlineMid_ = n.mid;
            tableRead_ = false;
            tableSeqNow_ = 0;
            lossLogged_ = false;
            if (refusal_ == Refusal::Login) refuse(Refusal::None, "");
            settings_.log("live: connected to " + address() + " as " + table() +
                          (status_.connections ? " again" : ""));
            ++status_.connections;
            status_.link = platform::LiveLink::Connected;
            break;
        case Notice::Kind::Refused:
            connected_ = false;
            status_.link = platform::LiveLink::Reconnecting;
            // Mosquitto 2.0 answers a wrong name or password with 135, other brokers with 134.
            refuse(Refusal::Login, "live: the broker at " + address() + " refused the login: " +
                                       reasonText(*lib_, n.code) + "; scoring goes on without live scores");
            break;
        case Notice::Kind::Lost:
            if (connected_ || status_.link == platform::LiveLink::Connecting) {
                if (!lossLogged_ && refusal_ != Refusal::Login) {
                    const char* what = connected_ ? "lost the connection to " : "cannot reach ";
                    settings_.log("live: " + std::string(what) + address() + " (" + n.text +
                                  "); scoring goes on, and the latest state is sent once the broker is back");
                }
                lossLogged_ = true;
            }
            connected_ = false;
            tableRead_ = false;
            status_.link = platform::LiveLink::Reconnecting;
            break;
        case Notice::Kind::Acked: acknowledged(n); break;
        case Notice::Kind::TableSeq:
            if (n.seq > tableSeqNow_) tableSeqNow_ = n.seq;
            break;
        case Notice::Kind::ClearedState: outbox_.clearedState(); break;
        case Notice::Kind::ClearedResult: outbox_.clearedResult(n.text); break;
    }
}

void MosquittoFeed::acknowledged(const Notice& n) {
    const bool refused = n.code >= firstFailingReasonCode;
    if (n.mid == onlineMid_ && connected_ && !tableRead_) {
        tableRead_ = true;
        // The table's latest state goes first, above whatever the broker kept; its result too
        // after a reconnect, when the broker may have lost it. With no state to send again, the
        // app's next one goes above the broker's.
        bool above = outbox_.sendLatestAgain(tableSeqNow_, status_.connections > 1);
        status_.tableSeq = above ? 0 : tableSeqNow_;
    } else {
        auto at = unacknowledged_.find(n.mid);
        if (at == unacknowledged_.end()) return;
        outbox_.settle(at->second);
        unacknowledged_.erase(at);
    }
    // One line for the table, whether its state, its events, its status or a result were refused.
    if (refused)
        refuse(Refusal::Publish, "live: the broker refused the messages for kestrelmark/" + table() + ": " +
                                     reasonText(*lib_, n.code) + "; scoring goes on");
    else if (refusal_ == Refusal::Publish)
        refuse(Refusal::None, "");
}

void MosquittoFeed::send() {
    // Nothing goes before the table's retained state has been read on this connection.
    if (!connected_ || !tableRead_) return;
    while (const shared::LiveOutbox::Message* m = outbox_.next()) {
        const bool retained = m->kind != shared::LiveOutbox::Kind::Event;
        const std::string topic = m->kind == shared::LiveOutbox::Kind::State   ? stateTopic_
                                  : m->kind == shared::LiveOutbox::Kind::Event ? eventsTopic_
                                                                               : resultsPrefix_ + m->match;
        const platform::LastingStore::Id id = m->id;
        int mid = 0;
        int rc = lib_->publishV5(mosq_, &mid, topic.c_str(), static_cast<int>(m->json.size()), m->json.data(),
                                 1, retained, nullptr);
        // Without a connection libmosquitto still keeps a QoS 1 message and sends it on the
        // next one, so the message is on its way either way.
        if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN) {
            outbox_.handed(id);
            unacknowledged_[mid] = id;
            if (rc == MOSQ_ERR_NO_CONN) break;
            continue;
        }
        outbox_.settle(id);
        logOnce("live: a message for " + topic + " cannot be sent (" + lib_->strerror(rc) +
                ") and is dropped");
    }
}

void MosquittoFeed::refuse(Refusal kind, const std::string& line) {
    if (kind == refusal_ && line == status_.refusal) return;
    refusal_ = kind;
    status_.refusal = line;
    if (!line.empty()) logOnce(line);
    if (settings_.changed) settings_.changed();
}

void MosquittoFeed::logOnce(const std::string& line) {
    if (line == lastLogged_) return;
    lastLogged_ = line;
    settings_.log(line);
}

std::size_t MosquittoFeed::finish(int boundMs) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        poll();
        if (outbox_.empty() || refusal_ == Refusal::Login || Clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::size_t left = outbox_.size();
    // A scorer that quits is offline at once: the broker publishes the will.
    lib_->disconnectV5(mosq_, MQTT_RC_DISCONNECT_WITH_WILL_MSG, nullptr);
    stopNetwork();
    // What was acknowledged while the driver waited is gone from the store, the rest kept.
    engine::Status committed = lasting_.commit();
    if (!committed.ok()) settings_.log("live: " + committed.error().message);
    return left;
}

// ---- The mark ----

void MosquittoFeed::showMark(const std::string& text) {
    using Tone = shared::LiveMark::Tone;
    const Tone tone = refusal_ != Refusal::None                       ? Tone::Refused
                      : status_.link == platform::LiveLink::Connected ? Tone::Connected
                                                                      : Tone::Waiting;
    if (mark_.show(text, tone) && settings_.changed) settings_.changed();
}

const engine::Element* MosquittoFeed::overlayRoot() const { return mark_.root(); }

}  // namespace mqtt
