#include "backends/web/PageEvents.h"

#include <emscripten/emscripten.h>

#include <string>

#include "backends/web/WebAudio.h"

namespace web {

namespace {

PageListener* listener = nullptr;
std::string lastState;

}  // namespace

void listenToPage(PageListener* l) { listener = l; }

}  // namespace web

// Called by the page's JavaScript (backends/web/library_*.js and web/loader.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE void kestrelmark_start() {
    if (web::listener) web::listener->start();
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_frame(double nowMs) {
    if (web::listener) web::listener->frame(nowMs);
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_pointer(int phase, float x, float y) {
    if (web::listener) web::listener->pointer(static_cast<web::PointerPhase>(phase), x, y);
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_back_key(int phase) {
    if (web::listener) web::listener->backKey(static_cast<web::KeyPhase>(phase));
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_key(const char* name, int down) {
    if (web::listener && name) web::listener->key(name, down != 0);
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_typed(const char* text) {
    if (web::listener && text) web::listener->typed(text);
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_text(const char* value, int composing) {
    if (web::listener) web::listener->text(value ? value : "", composing != 0);
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_text_done() {
    if (web::listener) web::listener->textDone();
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_visibility(int visible) {
    if (web::listener) web::listener->visibility(visible != 0);
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_online(int online) {
    if (web::listener) web::listener->online(online != 0);
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_layout(int pixelWidth, int pixelHeight, int cssWidth, int cssHeight) {
    if (web::listener) web::listener->layout({pixelWidth, pixelHeight}, {cssWidth, cssHeight});
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_fonts_changed() {
    if (web::listener) web::listener->fontsChanged();
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_share_done() {
    if (web::listener) web::listener->shareDone();
}
EMSCRIPTEN_KEEPALIVE void kestrelmark_activate(const char* name) {
    if (web::listener && name) web::listener->activate(name);
}
// A clip to synthesise now, its index in shared::clipNames(): in a worker of the page's, or in the
// page's idle time (library_audio.js). It needs no app: the worker's module runs none.
EMSCRIPTEN_KEEPALIVE void kestrelmark_synthesise(int clip) { web::WebAudio::synthesise(clip); }
EMSCRIPTEN_KEEPALIVE void kestrelmark_live_news() {
    if (web::listener) web::listener->liveNews();
}
EMSCRIPTEN_KEEPALIVE const char* kestrelmark_test_state() {
    web::lastState = web::listener ? web::listener->testState() : std::string("{}");
    return web::lastState.c_str();
}

}  // extern "C"
