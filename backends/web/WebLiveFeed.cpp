#include "backends/web/WebLiveFeed.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

extern "C" {
// library_live.js
void kmLiveStart(const char* setupJson);
void kmLivePublish(int kind, const char* json, const char* match, double id);
char* kmLiveTake();
double kmLiveNow();
}

namespace web {

namespace {

using Json = nlohmann::json;

enum PublishKind { StateKind = 0, EventKind = 1, ResultKind = 2 };

// The device's own id for the status topics, kept in the lasting store as the desktop keeps
// it (backends/mqtt/MosquittoFeed.cpp), so that a reload writes over its own status.
constexpr const char* scorerShelf = "live scorer";
constexpr platform::LastingStore::Id scorerEntry = 1;

std::string scorerId(platform::LastingStore& lasting) {
    std::optional<std::string> kept = lasting.find(scorerShelf, scorerEntry);
    if (kept && kept->size() == 16 && kept->find_first_not_of("0123456789abcdef") == std::string::npos)
        return *kept;
    std::string id = platform::newLiveId();
    lasting.put(scorerShelf, scorerEntry, id);
    return id;
}

constexpr int firstFailingReasonCode = 0x80;
constexpr std::int64_t largestSeq = 9'007'199'254'740'991;  // 2^53 - 1

// The page's mqtt client says a reason code as MQTT 5 names it.
std::string reasonText(int code) {
    const char* name = "Refused";
    switch (code) {
        case 128: name = "Unspecified error"; break;
        case 133: name = "Client identifier not valid"; break;
        case 134: name = "Bad user name or password"; break;
        case 135: name = "Not authorized"; break;
        case 136: name = "Server unavailable"; break;
        case 137: name = "Server busy"; break;
        case 138: name = "Banned"; break;
        case 144: name = "Topic Name invalid"; break;
        case 149: name = "Packet too large"; break;
        case 151: name = "Quota exceeded"; break;
        default: break;
    }
    return std::string(name) + " (reason code " + std::to_string(code) + ")";
}

}  // namespace

WebLiveFeed::WebLiveFeed(LiveFeedSettings settings, platform::LastingStore& lasting)
    : settings_(std::move(settings)), lasting_(lasting), outbox_(lasting, table(), settings_.maxEvents) {
    status_.link = platform::LiveLink::Connecting;

    std::string host =
        settings_.host.find(':') != std::string::npos ? "[" + settings_.host + "]" : settings_.host;
    Json setup = {{"url", std::string(settings_.tls ? "wss://" : "ws://") + host + ":" +
                              std::to_string(settings_.port)},
                  {"user", settings_.user},
                  {"password", settings_.password},
                  {"venue", settings_.venue},
                  {"table", settings_.table},
                  {"scorer", scorerId(lasting_)},
                  {"client", settings_.client},
                  {"keepalive", settings_.keepAliveSeconds}};
    std::string text = setup.dump(-1, ' ', false, Json::error_handler_t::replace);
    kmLiveStart(text.c_str());
    // The page's client keeps its own copy for every reconnect.
    std::fill(text.begin(), text.end(), '\0');
    std::fill(settings_.password.begin(), settings_.password.end(), '\0');
    settings_.password.clear();
}

std::string WebLiveFeed::address() const {
    std::string host =
        settings_.host.find(':') != std::string::npos ? "[" + settings_.host + "]" : settings_.host;
    return std::string(settings_.tls ? "wss://" : "ws://") +
           (settings_.user.empty() ? "" : settings_.user + "@") + host + ":" + std::to_string(settings_.port);
}

// Each goes out at once while the connection can take it.
void WebLiveFeed::publishState(const std::string& json) {
    // Stamped above the table's retained state, which it now replaces.
    status_.tableSeq = 0;
    outbox_.putState(json);
    send();
}

void WebLiveFeed::publishEvent(const std::string& json) {
    outbox_.putEvent(json);
    send();
}

void WebLiveFeed::publishResult(const std::string& match, const std::string& json) {
    outbox_.putResult(match, json);
    send();
}

std::int64_t WebLiveFeed::wallClockMs() { return static_cast<std::int64_t>(kmLiveNow()); }

void WebLiveFeed::poll() {
    if (char* news = kmLiveTake()) {
        std::string text(news);
        std::free(news);
        take(text);
    }
    send();
    if (auto dropped = outbox_.droppedLine(tableRead_)) settings_.log(*dropped);
}

void WebLiveFeed::send() {
    // Nothing goes before the table's retained state has been read on this connection.
    if (!tableRead_) return;
    while (const shared::LiveOutbox::Message* m = outbox_.next()) {
        const int kind = m->kind == shared::LiveOutbox::Kind::State   ? StateKind
                         : m->kind == shared::LiveOutbox::Kind::Event ? EventKind
                                                                      : ResultKind;
        kmLivePublish(kind, m->json.c_str(), m->match.c_str(), static_cast<double>(m->id));
        // The page's client keeps it through a lost connection and sends it on the next one.
        outbox_.handed(m->id);
    }
}

void WebLiveFeed::acknowledged(platform::LastingStore::Id id, int code) {
    if (!outbox_.kindOf(id)) return;
    outbox_.settle(id);
    // One line for the table, whether its state, its events or a result were refused.
    if (code >= firstFailingReasonCode)
        refuse(Refusal::Publish, "live: the broker refused the messages for kestrelmark/" + table() + ": " +
                                     reasonText(code) + "; scoring goes on");
    else if (refusal_ == Refusal::Publish)
        refuse(Refusal::None, "");
}

void WebLiveFeed::take(const std::string& newsJson) {
    Json news = Json::parse(newsJson, nullptr, false);
    if (!news.is_array()) return;
    for (const Json& n : news) {
        if (!n.is_object() || !n.contains("kind") || !n["kind"].is_string()) continue;
        const std::string kind = n["kind"].get<std::string>();
        auto number = [&](const char* key) {
            return n.contains(key) && n[key].is_number_integer() ? n[key].get<std::int64_t>() : 0;
        };
        auto text = [&](const char* key) {
            return n.contains(key) && n[key].is_string() ? n[key].get<std::string>() : std::string();
        };
        if (kind == "connected") {
            // The page's client says so once "online" is acknowledged: the table's retained
            // state, if any, has come before it.
            lossLogged_ = false;
            if (refusal_ == Refusal::Login) refuse(Refusal::None, "");
            settings_.log("live: connected to " + address() + " as " + table() +
                          (status_.connections ? " again" : ""));
            ++status_.connections;
            status_.link = platform::LiveLink::Connected;
            tableRead_ = true;
            // The table's latest state goes first, above whatever the broker kept; its result
            // too after a reconnect, when the broker may have lost it. With no state to send
            // again, the app's next one goes above the broker's.
            const bool above = outbox_.sendLatestAgain(tableSeqNow_, status_.connections > 1);
            status_.tableSeq = above ? 0 : tableSeqNow_;
            tableSeqNow_ = 0;
        } else if (kind == "refused") {
            status_.link = platform::LiveLink::Reconnecting;
            refuse(Refusal::Login, "live: the broker at " + address() +
                                       " refused the login: " + reasonText(static_cast<int>(number("code"))) +
                                       "; scoring goes on without live scores");
        } else if (kind == "lost") {
            const bool wasConnected = status_.link == platform::LiveLink::Connected;
            if (!lossLogged_ && refusal_ != Refusal::Login && refusal_ != Refusal::Page) {
                settings_.log(
                    "live: " + std::string(wasConnected ? "lost the connection to " : "cannot reach ") +
                    address() + " (" + text("text") +
                    "); scoring goes on, and the latest state is sent once the broker is back");
                lossLogged_ = true;
            }
            status_.link = platform::LiveLink::Reconnecting;
            tableRead_ = false;
            tableSeqNow_ = 0;
        } else if (kind == "failed") {
            status_.link = platform::LiveLink::Reconnecting;
            refuse(Refusal::Page, "live: cannot publish to " + address() + ": " + text("text") +
                                      "; scoring goes on without live scores");
        } else if (kind == "acked") {
            acknowledged(number("id"), static_cast<int>(number("code")));
        } else if (kind == "online") {
            const int code = static_cast<int>(number("code"));
            if (code >= firstFailingReasonCode)
                logOnce("live: the broker refused the status of kestrelmark/" + table() + ": " +
                        reasonText(code) + "; boards cannot tell whether this scorer is connected");
        } else if (kind == "table") {
            const std::int64_t seq = number("seq");
            if (seq >= 1 && seq <= largestSeq) tableSeqNow_ = std::max(tableSeqNow_, seq);
        } else if (kind == "clearedState") {
            outbox_.clearedState();
        } else if (kind == "clearedResult") {
            outbox_.clearedResult(text("match"));
        }
    }
    if (settings_.changed) settings_.changed();
}

void WebLiveFeed::refuse(Refusal kind, const std::string& line) {
    if (kind == refusal_ && line == status_.refusal) return;
    refusal_ = kind;
    status_.refusal = line;
    if (!line.empty()) logOnce(line);
}

void WebLiveFeed::logOnce(const std::string& line) {
    if (line == lastLogged_) return;
    lastLogged_ = line;
    settings_.log(line);
}

void WebLiveFeed::showMark(const std::string& text) {
    using Tone = shared::LiveMark::Tone;
    const Tone tone = refusal_ != Refusal::None                       ? Tone::Refused
                      : status_.link == platform::LiveLink::Connected ? Tone::Connected
                                                                      : Tone::Waiting;
    if (mark_.show(text, tone) && settings_.changed) settings_.changed();
}

const engine::Element* WebLiveFeed::overlayRoot() const { return mark_.root(); }

void WebLiveFeed::setCanvas(engine::CanvasShape canvas) { mark_.setCanvas(canvas); }

}  // namespace web
