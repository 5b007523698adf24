#include "app/sharing/socialShare.h"

#include "app/BuildSettings.h"
#include "engine/Runtime.h"

namespace {

constexpr double pressDelaySeconds = 0.5;

}  // namespace

void socialShare::bind(engine::Binder& b) {
    b.audio("btnClickSound", btnClickSound_);
    b.element("shareImage", shareImage_);
}

void socialShare::handlers(engine::HandlerTable& t) {
    t.add("OnRateClick", [this] { OnRateClick(); });
    t.add("MoreGamesClick", [this] { MoreGamesClick(); });
    t.add("facebookClick", [this] { facebookClick(); });
    t.add("TwitterClick", [this] { TwitterClick(); });
    t.add("instagramClick", [this] { instagramClick(); });
    t.add("GooglePlusClick", [this] { GooglePlusClick(); });
    t.add("shareClick", [this] { shareClick(); });
}

void socialShare::OnRateClick() { buttons_.press(waitForRateClick()); }
void socialShare::MoreGamesClick() { buttons_.press(waitForMoreGamesClick()); }
void socialShare::facebookClick() { buttons_.press(waitForfacebookClick()); }
void socialShare::TwitterClick() { buttons_.press(waitForTwitterClick()); }
void socialShare::instagramClick() { buttons_.press(waitForinstagramClick()); }
void socialShare::GooglePlusClick() { buttons_.press(waitForGooglePlusClick()); }
void socialShare::shareClick() { buttons_.press(waitForShareClick()); }

engine::Step socialShare::openAfterWait(std::string url) {
    co_await engine::seconds(pressDelaySeconds);
    runtime().platform().device.openUrl(url);
}

engine::Step socialShare::waitForRateClick() { return openAfterWait(settings::storePageUrl); }
engine::Step socialShare::waitForMoreGamesClick() { return openAfterWait(settings::storeSearchUrl); }
engine::Step socialShare::waitForfacebookClick() { return openAfterWait(settings::facebookPageUrl); }
engine::Step socialShare::waitForTwitterClick() { return openAfterWait(settings::twitterPageUrl); }
engine::Step socialShare::waitForinstagramClick() { return openAfterWait(settings::instagramPageUrl); }
engine::Step socialShare::waitForGooglePlusClick() { return openAfterWait(settings::googlePlusPageUrl); }

engine::Step socialShare::waitForShareClick() {
    co_await engine::seconds(pressDelaySeconds);
    shareImage_->show();
}
