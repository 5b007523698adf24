#pragma once

// The controller of the scene "MatchResult": one archived match's result, read only, laid out
// as the final result screen lays out a match just won: the names and sets won, the kind of
// match, the set count, the date and time, the result, the toss, and every set's score,
// duration, point history and score-flow chart. SHARE shares the screen as the final result
// screen does (the scene's shareAppScore); BACK, or the back key, returns to the setup
// scene's MATCHES page.
// Nothing here reads or writes the match record or the match to resume.

#include <array>
#include <memory>

#include "app/AppSession.h"
#include "app/ButtonSteps.h"
#include "app/scoreboard/ScoreFlowChart.h"
#include "engine/Component.h"
namespace app::matchresult {

class MatchResultView final : public engine::Component {
public:
    explicit MatchResultView(std::shared_ptr<app::Session> session) : session_(std::move(session)) {}

    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;
    void onEnable() override;
    void update(double elapsedSeconds) override;

    void closeMatch();
    void shareMatch();

private:
    struct SetRow {
        engine::Element* row = nullptr;
        engine::Element* score = nullptr;
        engine::Element* duration = nullptr;
        std::array<engine::Element*, 2> history{};
    };

    engine::Step waitForCloseMatch();
    engine::Step waitForShareMatch();
    engine::Step waitForBackKey();

    std::shared_ptr<app::Session> session_;
    engine::Element* btnClickSound_ = nullptr;
    engine::Element* matchBetween_ = nullptr;
    engine::Element* matchSingleOrDouble_ = nullptr;
    engine::Element* finalResultScreen_ = nullptr;
    engine::Element* setAndDate_ = nullptr;
    engine::Element* finalResult_ = nullptr;
    engine::Element* tossOwnBy_ = nullptr;
    engine::Element* cards_ = nullptr;  // cardsOnFinal
    engine::Element* closeMatch_ = nullptr;
    engine::Element* shareMatch_ = nullptr;
    engine::Element* shareDetails_ = nullptr;
    std::array<SetRow, 7> sets_{};
    app::scoreboard::ScoreFlowCharts charts_;
    bool backKeyHeld_ = false;
    app::ButtonSteps buttons_{*this, btnClickSound_};
    // BACK and SHARE are one choice: tapped together, the first one acts.
    app::StepLatch waiting_;
};

}  // namespace app::matchresult
