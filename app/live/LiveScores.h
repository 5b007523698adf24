#pragma once

// The scoreboard's live scores. Beside the scoreboard's controller, while the app has a
// broker to publish to (platform::LiveFeed): after every change of the match it publishes
// the table's whole state with a seq that only rises, followed by an event for each point,
// take-back, set end, time-out and match end since the last state; after a reconnect it
// publishes the latest state again under a new seq. The state comes from the match's
// snapshot; the table's last seq is kept in the lasting store. It shows how the link stands in the
// platform's mark, and the broker's refusal when there is one. Without a broker it does
// nothing at all.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/live/LiveState.h"
#include "engine/Component.h"
#include "platform/LiveFeed.h"

class gamePlayManager;
namespace app::live {

class LiveScores final : public engine::Component {
public:
    // A scene going takes its components without disabling them: the mark goes with it.
    ~LiveScores() override;
    void bind(engine::Binder& b) override;
    void onEnable() override;
    void onDisable() override;
    void update(double elapsedSeconds) override;

    // The mark's text for a link.
    static std::string markText(const platform::LiveStatus& status);

private:
    app::live::State readMatch() const;
    void publish(const app::live::State& state, std::int64_t timeMs,
                 const std::vector<app::live::Event>& events);

    gamePlayManager* board_ = nullptr;
    engine::Element* finalScreen_ = nullptr;
    // What the last state published said, and when it changed (wall clock, milliseconds).
    std::optional<app::live::State> published_;
    std::int64_t changedMs_ = 0;
    std::uint64_t connectionsSeen_ = 0;
    bool seqsRunOut_ = false;
};

}  // namespace app::live
