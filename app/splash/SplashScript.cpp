#include "app/splash/SplashScript.h"

#include "app/MatchRecord.h"
#include "engine/Runtime.h"

void SplashScript::bind(engine::Binder& b) {
    b.element("myCompany", myCompany_);
    b.element("myLogo", myLogo_);
    b.element("develop", develop_);
    b.element("brought", brought_);
}

void SplashScript::awake() {
    for (auto& child : element().children())
        if (child->kind() == engine::ElementKind::AudioSource) {
            splashSound_ = child.get();
            break;
        }
}

void SplashScript::onEnable() { start(waitForPreload()); }

engine::Step SplashScript::waitForPreload() {
    co_await engine::seconds(1);
    brought_->show();
    co_await engine::seconds(1);
    myCompany_->show();
    if (splashSound_) splashSound_->show();
    co_await engine::seconds(0.8);
    myLogo_->show();
    co_await engine::seconds(1.8);
    develop_->show();
    co_await engine::seconds(1.5);
    app::record::reset(runtime().store());
    runtime().requestSceneLoad("MainMenu");
}
