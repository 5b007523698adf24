#include "app/sharing/shareAppScore.h"

void shareAppScore::bind(engine::Binder& b) {
    b.element("mainMenuBtn", mainMenuBtn_);
    b.element("shareBtn", shareBtn_);
}

void shareAppScore::beforeHiding() {
    mainMenuBtn_->show();
    shareBtn_->show();
}

void app::sharing::startResultShare(engine::Element& panel, engine::Element& mainMenuBtn,
                                    engine::Element& shareBtn) {
    panel.show();
    mainMenuBtn.hide();
    shareBtn.hide();
}
