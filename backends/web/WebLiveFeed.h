#pragma once

// The browser app's live feed: MQTT 5 over WebSockets, through the page's mqtt client.
// Implements: platform::LiveFeed for one table, as the desktop's MosquittoFeed does: each
// state, event, result and status handed to the page's client (library_live.js, which loads
// the site's live.js the first time), retained but for events, at QoS 1; what the client heard
// (connected, lost, a refusal, an acknowledgement, the table's retained state) taken in once a
// frame by poll(); the broker's refusals as one log line each, and the mark over the
// scoreboard drawn as an overlay, in the desktop's words and colours.
// Does not: parse the page's setup (the program does), keep anything across a reload (the app
// keeps its outbox in the lasting store), or reach a broker an https page may not reach
// (ws:// from https is refused with a line saying so).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backends/shared/Overlay.h"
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
    std::string scorer;  // the device's id for the table, on its status topic
    std::string client;  // NAME/VERSION, in the status messages
    int keepAliveSeconds = 20;
    std::function<void(const std::string&)> log;
    std::function<void()> changed;  // the mark changed: the picture must be drawn again
};

class WebLiveFeed final : public platform::LiveFeed, public shared::Overlay {
public:
    explicit WebLiveFeed(LiveFeedSettings settings);
    WebLiveFeed(const WebLiveFeed&) = delete;
    WebLiveFeed& operator=(const WebLiveFeed&) = delete;

    bool on() const override { return true; }
    platform::LiveStatus status() const override { return status_; }
    std::string table() const override { return settings_.venue + "/" + settings_.table; }
    void publishState(const std::string& json) override;
    void publishEvent(const std::string& json) override;
    // A finished match's result, retained under the venue's results.
    void publishResult(const std::string& matchId, const std::string& json);
    std::int64_t wallClockMs() override;
    void showMark(const std::string& text) override;
    void poll() override;

    const engine::Element* overlayRoot() const override;
    void setLayout(engine::Layout layout) override;

    // The mark's line as it is drawn, for the tests' view of the app.
    const std::string& markText() const { return markText_->text(); }

    // "ws://table-1@192.168.1.10:9001", for log lines: never a password.
    std::string address() const;

    // What the page's client heard, as library_live.js lists it (JSON); exposed for the tests.
    void take(const std::string& newsJson);

private:
    enum class Refusal { None, Login, Publish, Page };
    void refuse(Refusal kind, const std::string& line);
    void logOnce(const std::string& line);

    LiveFeedSettings settings_;
    platform::LiveStatus status_;
    Refusal refusal_ = Refusal::None;
    bool lossLogged_ = false;
    std::string lastLogged_;
    std::unique_ptr<engine::Element> mark_;
    engine::Element* markText_ = nullptr;
    engine::Element* markDot_ = nullptr;
};

}  // namespace web
