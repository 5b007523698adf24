#pragma once

// The scoreboard's live scores. Beside the scoreboard's controller, while the app has a
// broker to publish to (platform::LiveFeed): after every change of the match it publishes
// the table's whole state, followed by an event for each point, take-back, set end, undone set,
// time-out and match end since the last state; once the match is final (its final result screen
// is up, or the next match starts at the table) it publishes its result. The state comes from
// the match's snapshot. The table's latest state and result are kept on the table's shelf of
// the lasting store (platform::liveTableShelf): the next state's seq goes on from there, in the
// same match (a new set, a resume, a restart) or in a new one, which the scoreboard tells from
// the match it opens with. It shows how the link stands in the platform's mark, and the broker's
// refusal when there is one. Without a broker it does nothing at all.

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
    // At the frame's end, once its steps have run: a change goes out in the frame that made it.
    void lateUpdate() override;

    // The mark's text for a link.
    static std::string markText(const platform::LiveStatus& status);

    // Whether the match on the scoreboard as it opens is another than the table's latest: played
    // by others or another way, at its start while the latest was under way, or under way while
    // the latest was decided.
    static bool startsAnotherMatch(const State& latest, const State& opening);

private:
    State readMatch() const;
    // The table's latest state message as kept on its shelf, read back.
    std::optional<Published> latest() const;
    void publish(const State& state, std::int64_t timeMs, const std::vector<Event>& events);
    // The latest state is the final result of its match: kept and published once.
    void finishMatch();

    gamePlayManager* board_ = nullptr;
    engine::Element* finalScreen_ = nullptr;
    // What the last state published said.
    std::optional<State> published_;
    // The first state this scene publishes starts a new match at the table.
    bool startsMatch_ = false;
    // The latest state's result is kept: nothing to look up again until the next change.
    bool resultKept_ = false;
};

}  // namespace app::live
