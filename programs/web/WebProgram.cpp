// The browser program's composition root: the app's components on the browser's backend. It
// builds the page's services, the store and the runtime, joins them (the advert's overlay to
// the renderer and its click-through to the store page, the screen's size to the canvas, the
// share's state to the input's focus, the live feed when a join link set the page up as a
// table's scorer, its mark to the renderer), opens the splash (or the scene the page's address names
// with ?scene=, as the desktop's --scene), and hands the page's events to the
// part of the backend each is for. The page's loader starts the first frame once the webfont
// is in (kestrelmark_start).

#include <emscripten/emscripten.h>
#include <emscripten/heap.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/AppComponents.h"
#include "app/BuildSettings.h"
#include "app/Preferences.h"
#include "app/SavingNoticeWords.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "backends/shared/StandInAndroidBridge.h"
#include "backends/web/PageEvents.h"
#include "backends/web/PageInput.h"
#include "backends/web/PageLoop.h"
#include "backends/web/PageMirror.h"
#include "backends/web/WebAudio.h"
#include "backends/web/WebDevice.h"
#include "backends/web/WebLastingStore.h"
#include "backends/web/WebLiveFeed.h"
#include "backends/web/WebRenderer.h"
#include "backends/web/WebShareSheet.h"
#include "backends/web/WebStore.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "platform/LiveFeed.h"
#include "programs/web/WebLiveSetup.h"

extern "C" {
// web/loader.js, through library_page.js
void kmPageFirstFrame();
void kmPageFailed(const char* text);
void kmPageListen();
void kmPageScene(char* out, int size);
void kmPageSceneShown(const char* name);
// library_live.js
char* kmLiveSetup();
}

namespace programs {

namespace {

using Json = nlohmann::json;

// The program and version in the live scores' status messages.
constexpr const char* liveClient = "kestrelmark/0.1";

Json rectJson(const engine::Rect& r) { return Json::array({r.x, r.y, r.w, r.h}); }
Json pixelJson(const shared::PixelRect& r) { return Json::array({r.x, r.y, r.w, r.h}); }

class WebApp final : public web::PageListener, private engine::RuntimeObserver {
public:
    WebApp()
        : renderer_(web::WebRenderer::onPage()),
          store_(web::WebStore::open([this](const std::string& line) { device_.log(line); })),
          lasting_(web::WebLastingStore::open([this](const std::string& line) { device_.log(line); })),
          android_("in a browser", [this](const std::string& line) { device_.log(line); }) {
        app::registerAppComponents(registry_);
        startLive();
        platform::LiveFeed& feed = liveFeed_ ? static_cast<platform::LiveFeed&>(*liveFeed_) : noFeed_;
        runtime_ = std::make_unique<engine::Runtime>(
            *store_, platform::Platform{device_, audio_, shareSheet_, android_, ads_, *lasting_, feed},
            registry_, engine::SceneSource{"/scenes"});
        runtime_->setSavingNoticeWords(app::savingNoticeWords());
        // At the start of every frame: the house advert's loads, then what the live feed heard.
        runtime_->addFrameService([this](double now) { ads_.poll(now); });
        if (liveFeed_) runtime_->addFrameService([this](double) { liveFeed_->poll(); });
        runtime_->setRenderer(renderer_.get());
        runtime_->setObserver(this);
        renderer_->addOverlay(&ads_);
        if (liveFeed_) renderer_->addOverlay(liveFeed_.get());
        ads_.setChanged([this] { runtime_->damageWhole(); });
        ads_.setClickThrough([this] { device_.openUrl(settings::storePageUrl); });
        device_.setScreenSize([this] { return renderer_->screenSize(); });
        input_ = std::make_unique<web::PageInput>(*runtime_, *renderer_, ads_, shareSheet_);
        mirror_ = std::make_unique<web::PageMirror>(*runtime_, *renderer_, ads_);
        input_->setMirror(mirror_.get());
        loop_ =
            std::make_unique<web::PageLoop>(*runtime_, *input_, [this] { return device_.quitRequested(); });
        loop_->setAfterEveryFrame([this] { mirror_->follow(); });
        char scene[64] = {};
        kmPageScene(scene, sizeof scene);
        // The sound as the user last chose it, before the first scene plays any.
        app::applySoundPreferences(runtime_->platform());
        engine::Status loaded = runtime_->loadScene(scene);
        if (!loaded.ok()) {
            device_.log(loaded.error().message);
            kmPageFailed(loaded.error().message.c_str());
            return;
        }
        ready_ = true;
        kmPageListen();
    }

    ~WebApp() override {
        // Components release their adverts and steps while the services still stand.
        loop_.reset();
        input_->setMirror(nullptr);
        mirror_.reset();
        input_.reset();
        runtime_.reset();
    }

    void start() override {
        if (!ready_) return;
        loop_->start([this] {
            kmPageFirstFrame();
            audio_.prepare();
        });
    }
    void frame(double nowMs) override { loop_->frame(nowMs); }
    void pointer(web::PointerPhase phase, float x, float y) override {
        input_->pointer(phase, x, y);
        loop_->wake();
    }
    void backKey(web::KeyPhase phase) override {
        input_->backKey(phase);
        loop_->wake();
    }
    void key(const std::string& name, bool down) override {
        input_->key(name, down);
        loop_->wake();
    }
    void typed(const std::string& text) override {
        input_->typed(text);
        loop_->wake();
    }
    void text(const std::string& value, bool composing) override {
        input_->text(value, composing);
        loop_->wake();
    }
    void textDone() override {
        input_->textDone();
        loop_->wake();
    }
    void visibility(bool visible) override {
        input_->visibility(visible);
        loop_->wake();
    }
    void online(bool online) override {
        device_.setOnline(online);
        loop_->wake();
    }
    void layout(engine::Size pixels, engine::Size css) override {
        input_->beforeRelayout();
        renderer_->resize(pixels, css);
        // The scenes and the advert take the layout of the screen's shape, in place.
        shared::fitLayout(pixels, *runtime_, {&ads_});
        if (liveFeed_) liveFeed_->setCanvas(engine::canvasFor(pixels));
        runtime_->damageWhole();
        input_->relayout();
        // Resizing the canvas cleared it: the picture is drawn again before the page shows.
        if (loop_->started()) loop_->wake();
    }
    void fontsChanged() override {
        renderer_->fontsChanged();
        runtime_->damageWhole();
        loop_->wake();
    }
    void shareDone() override {
        shareSheet_.done();
        loop_->wake();
    }
    void activate(const std::string& name) override {
        input_->activate(name);
        loop_->wake();
    }
    void liveNews() override {
        if (loop_) loop_->wake();
    }

    std::string testState() override {
        Json out;
        out["scene"] = runtime_->scene() ? runtime_->scene()->name() : "";
        out["frame"] = runtime_->frameCount();
        out["time"] = runtime_->now();
        out["draws"] = renderer_->drawCount();
        out["wholeDraws"] = renderer_->wholeDrawCount();
        const engine::Element* focused = runtime_->focusedInput();
        out["focusedInput"] = focused ? focused->name() : "";
        out["layout"] = runtime_->layout() == engine::Layout::Tall ? "tall" : "wide";
        out["sceneLoads"] = sceneLoads_;
        out["focusNotices"] = input_->focusNotices();
        out["memory"] = emscripten_get_heap_size();
        const shared::CanvasMapping& m = renderer_->mapping();
        out["view"] = {{"pixels", {m.pixels().width, m.pixels().height}},
                       {"scale", m.scale()},
                       {"canvas", pixelJson(m.canvasPixels())},
                       {"cssCanvas", pixelJson(m.canvasToWindow({0, 0, m.shape().width, m.shape().height}))}};
        // Every named element that is drawn: its rect on the canvas, in pixels and in CSS pixels.
        Json elements = Json::object();
        auto add = [&](const engine::Element& root) {
            root.walk([&](const engine::Element& e) {
                if (!e.visible() || e.destroyed()) return engine::Visit::SkipChildren;
                if (!e.name().empty()) {
                    engine::Rect world = e.worldRect();
                    elements[e.name()] = {{"kind", engine::kindName(e.kind())},
                                          {"canvas", rectJson(world)},
                                          {"pixels", pixelJson(m.toPixels(world))},
                                          {"css", pixelJson(m.canvasToWindow(world))},
                                          {"catchesTaps", e.catchesTaps()},
                                          // As drawn: grown with its box where the text does.
                                          {"fontSize", e.fontSize() * e.textGrowthIn(e.placedRect())}};
                    Json& entry = elements[e.name()];
                    using K = engine::ElementKind;
                    if (e.kind() == K::Label || e.kind() == K::Button || e.kind() == K::TextInput)
                        entry["text"] = e.text();
                    if (e.kind() == K::Button) entry["interactable"] = e.interactable();
                }
                return engine::Visit::Continue;
            });
        };
        if (runtime_->scene()) add(runtime_->scene()->root());
        add(runtime_->survivors().root());
        if (const engine::Element* advert = ads_.overlayRoot()) add(*advert);
        if (const engine::Element* mark = liveFeed_ ? liveFeed_->overlayRoot() : nullptr) add(*mark);
        out["elements"] = elements;
        out["advertShown"] = ads_.covering();
        out["liveMark"] = liveFeed_ ? liveFeed_->markText() : std::string();
        out["store"] = engine::entriesJson<Json>(runtime_->store().entries());
        return out.dump(-1, ' ', false, Json::error_handler_t::replace);
    }

private:
    void sceneLoaded(const std::string& name) override {
        ++sceneLoads_;
        kmPageSceneShown(name.c_str());
    }

    // The page's live setup, from a join link: the feed, or a line saying what is wrong with it.
    void startLive() {
        char* setup = kmLiveSetup();
        if (!setup) return;
        std::string text(setup);
        std::free(setup);
        auto settings = webLiveSettings(text);
        std::fill(text.begin(), text.end(), '\0');
        if (!settings) {
            device_.log("live: " + settings.error().message + "; scoring goes on without live scores");
            return;
        }
        web::LiveFeedSettings s = std::move(settings.value());
        s.client = liveClient;
        s.log = [this](const std::string& line) { device_.log(line); };
        s.changed = [this] {
            if (runtime_) runtime_->damageWhole();
            if (loop_) loop_->wake();
        };
        liveFeed_ = std::make_unique<web::WebLiveFeed>(std::move(s), *lasting_);
    }

    // Declared in the order they are built; the runtime and what uses it go first (see above).
    web::WebDevice device_;
    std::unique_ptr<web::WebRenderer> renderer_;
    std::unique_ptr<web::WebStore> store_;
    std::unique_ptr<web::WebLastingStore> lasting_;
    web::WebAudio audio_;
    shared::HouseAdvertSdk ads_;
    // The live feed when the page is set up as a table's scorer, else the feed of no one.
    std::unique_ptr<web::WebLiveFeed> liveFeed_;
    platform::NoLiveFeed noFeed_;
    web::WebShareSheet shareSheet_;
    shared::StandInAndroidBridge android_;
    engine::ComponentRegistry registry_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<web::PageInput> input_;
    std::unique_ptr<web::PageMirror> mirror_;
    std::unique_ptr<web::PageLoop> loop_;
    bool ready_ = false;
    int sceneLoads_ = 0;
};

}  // namespace

}  // namespace programs

int main() {
    // The app lives as long as the page: it is never torn down.
    web::listenToPage(new programs::WebApp());
    return 0;
}
