#pragma once

// The first page's offer to resume the match that the app last had on the scoreboard, when
// that match was neither finished nor left: the button resumeMatch, with the names and the
// score. Its step opens the scoreboard on the match as it stood (the scoreboard's keeper
// does the rest). A match to resume that cannot be read is not offered; it is said once in
// the log and stays in the store until a new match takes its place. The offer is one of the
// first page's ways on, with READY and MATCHES: the first of them tapped decides.

#include <memory>

#include "app/AppSession.h"
#include "app/ButtonSteps.h"
#include "engine/Component.h"
namespace app::setup {

class ResumeOffer final : public engine::Component {
public:
    explicit ResumeOffer(std::shared_ptr<app::Session> session) : session_(std::move(session)) {}

    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;
    void awake() override;
    void onEnable() override;

    void resumeMatch();

private:
    engine::Step waitForResumeMatch();

    std::shared_ptr<app::Session> session_;
    engine::Element* resumeMatch_ = nullptr;
    engine::Element* btnClickSound_ = nullptr;
    app::ButtonSteps buttons_{*this, btnClickSound_};
    // The setup scene's page latch, shared with its other page changes; a latch of its own
    // in a scene without the setup controller.
    app::StepLatch* pageChange_ = nullptr;
    app::StepLatch ownLatch_;
};

}  // namespace app::setup
