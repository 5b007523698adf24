#pragma once

// The browser app's live feed: MQTT 5 over WebSockets, through the page's mqtt client.
// Implements: platform::LiveFeed for one table, as the desktop's MosquittoFeed does: what the
// broker has not acknowledged kept in the lasting store (shared::LiveOutbox), so a reload or a
// killed tab loses none of it, and handed to the page's client (library_live.js, which loads
// the site's live.js the first time) once the table's retained state has been read on the
// connection, the table's latest state (and after a reconnect its result) first; states and
// results retained, events not, all at QoS 1; the scorer's status topic with its Last Will, under
// the device's own id from the lasting store; the organiser's clearing of the table or a result
// noticed; what the client heard taken in once a frame by poll(); the broker's refusals as one
// log line each, and the mark over the scoreboard drawn as an overlay, in the desktop's words
// and colours.
// Does not: parse the page's setup (the program does), or reach a broker an https page may not
// reach (ws:// from https is refused with a line saying so).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backends/shared/LiveMark.h"
#include "backends/shared/LiveOutbox.h"
#include "backends/shared/Overlay.h"
#include "platform/LastingStore.h"
#include "platform/LiveFeed.h"

namespace web {

struct LiveFeedSettings {
    bool tls = false;  // wss://
    std::string host;
    int port = 0;
    std::string user;
    std::string password;  // handed to the page's client at start, then wiped from here
    std::string venue;
    std::string table;
    std::string client;  // NAME/VERSION, in the status messages
    // A packet at least this often, in seconds: a cut is noticed within two of them.
    int keepAliveSeconds = 5;
    std::size_t maxEvents = 256;
    std::function<void(const std::string&)> log;
    std::function<void()> changed;  // the mark changed: the picture must be drawn again
};

class WebLiveFeed final : public platform::LiveFeed, public shared::Overlay {
public:
    // What the broker has not acknowledged, and the device's scorer id, are kept in `lasting`.
    WebLiveFeed(LiveFeedSettings settings, platform::LastingStore& lasting);
    WebLiveFeed(const WebLiveFeed&) = delete;
    WebLiveFeed& operator=(const WebLiveFeed&) = delete;

    bool on() const override { return true; }
    platform::LiveStatus status() const override { return status_; }
    std::string table() const override { return settings_.venue + "/" + settings_.table; }
    void publishState(const std::string& json) override;
    void publishEvent(const std::string& json) override;
    void publishResult(const std::string& match, const std::string& json) override;
    std::int64_t wallClockMs() override;
    void showMark(const std::string& text) override;
    void poll() override;

    const engine::Element* overlayRoot() const override;
    void setCanvas(engine::CanvasShape canvas) override;

    // The mark's line as it is drawn, for the tests' view of the app.
    const std::string& markText() const { return mark_.text(); }

    // "ws://table-1@192.168.1.10:9001", for log lines: never a password.
    std::string address() const;

    // What the page's client heard, as library_live.js lists it (JSON); exposed for the tests.
    void take(const std::string& newsJson);

private:
    enum class Refusal { None, Login, Publish, Page };
    void send();
    void acknowledged(platform::LastingStore::Id id, int code);
    void refuse(Refusal kind, const std::string& line);
    void logOnce(const std::string& line);

    LiveFeedSettings settings_;
    platform::LastingStore& lasting_;
    shared::LiveOutbox outbox_;
    platform::LiveStatus status_;
    // On this connection: the table's retained state read (its seq), so that messages may go.
    bool tableRead_ = false;
    std::int64_t tableSeqNow_ = 0;
    Refusal refusal_ = Refusal::None;
    bool lossLogged_ = false;
    std::string lastLogged_;
    shared::LiveMark mark_;
};

}  // namespace web
