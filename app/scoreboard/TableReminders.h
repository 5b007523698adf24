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
// It reads the board and the match record and writes only its own elements, apart from the
// receiving order, which the board changes for it.

#include <cstdint>
#include <optional>

#include "app/MatchRecord.h"
#include "engine/Component.h"
#include "app/scoreboard/gamePlayManager.h"

class TableReminders final : public engine::Component, private gamePlayManager::PointListener {
public:
    using Side = record::Side;

    void bind(engine::Binder& b) override;
    void onEnable() override;
    void onDisable() override;
    void update(double elapsedSeconds) override;

    static constexpr double changeEndsSeconds = 4.0;

private:
    struct SideElements {
        engine::Element* serveTxt = nullptr;      // serveTxtA
        engine::Element* nameLeft = nullptr;      // team1nameLeft
        engine::Element* nameRight = nullptr;     // team1nameRight
        engine::Element* pointMark = nullptr;     // pointMarkTeam1
        engine::Element* pointMarkTxt = nullptr;  // pointMarkTeam1Txt
        engine::Element* serviceTxt = nullptr;    // serviceTeam1Txt
    };

    void pointAdded(Side side) override;
    void pointTakenBack(Side side) override;
    void boardResumed() override;

    bool lastPossibleSet() const;
    std::optional<Side> server() const;
    std::int64_t score(Side side) const;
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

    // The ends were changed in this set (the board keeps which pair changed its order of
    // receiving then).
    bool endsChanged_ = false;
    std::uint64_t bannerShown_ = 0;
};
