#pragma once

// The rules' reminders on the board, for a busy umpire:
// - change of ends: the result panel of a set that leaves the match going on says so; in the
//   last possible set, when a side first reaches 5 points, a banner says CHANGE ENDS for a
//   few seconds with a sound. In doubles the pair due to receive next then changes its order
//   of receiving: its players change places once, a take-back that leaves both sides below 5
//   changes them back, and the banner names the pair;
// - set point and match point: a marker beside the score of a side that wins the set, or the
//   match, with its next point;
// - a running time-out: a banner across the board with the side's name and a large countdown;
// - doubles: beside the serve marker, "server → receiver" by name, from the places shown (the
//   server stands right on the serving side, and serves to the right player of the other).
// What it shows comes from the rules of the set in play (app/rules), which the board holds,
// and from the match record; it writes only its own elements.

#include <cstdint>
#include <optional>

#include "app/MatchRecord.h"
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Component.h"
namespace app::scoreboard {

class TableReminders final : public engine::Component, private gamePlayManager::PointListener {
public:
    using Side = app::record::Side;

    void bind(engine::Binder& b) override;
    void onEnable() override;
    void onDisable() override;
    void update(double elapsedSeconds) override;

    static constexpr double changeEndsSeconds = 4.0;

private:
    struct SideElements {
        engine::Element* pointMark = nullptr;     // pointMarkTeam1
        engine::Element* pointMarkTxt = nullptr;  // pointMarkTeam1Txt
        engine::Element* serviceTxt = nullptr;    // serviceTeam1Txt
    };

    void pointAdded(Side side) override;
    void pointTakenBack(Side side) override;
    void boardResumed() override;

    std::string sideName(Side side) const;
    void showPointMarks();
    void showTimeOut();
    void showService();
    engine::Step waitForChangeEndsBanner(std::uint64_t shownAs);
    void hideChangeEndsBanner();

    SideElements& of(Side side) { return sides_[side == Side::One ? 0 : 1]; }
    const SideElements& of(Side side) const { return sides_[side == Side::One ? 0 : 1]; }

    gamePlayManager* board_ = nullptr;
    engine::Element* resultDisplay_ = nullptr;
    engine::Element* changeEndsHint_ = nullptr;
    engine::Element* changeEndsBanner_ = nullptr;
    engine::Element* changeEndsNote_ = nullptr;
    engine::Element* changeEndsSound_ = nullptr;
    engine::Element* timeOutBanner_ = nullptr;
    engine::Element* timeOutBannerName_ = nullptr;
    engine::Element* timeOutBannerCount_ = nullptr;
    SideElements sides_[2];
    std::uint64_t bannerShown_ = 0;
};

}  // namespace app::scoreboard
