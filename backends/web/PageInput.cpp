#include "backends/web/PageInput.h"

#include "backends/web/PageMirror.h"
#include "backends/web/WebRenderer.h"
#include "backends/web/WebShareSheet.h"

extern "C" {
// library_input.js
void kmInputShow(int left, int top, int width, int height, int fontPx, const char* value);
void kmInputHide();
void kmInputSetValue(const char* value);
}

namespace web {

PageInput::PageInput(engine::Runtime& runtime, WebRenderer& renderer, shared::HouseAdvertSdk& ads,
                     WebShareSheet& shareSheet)
    : runtime_(runtime),
      renderer_(renderer),
      ads_(ads),
      shareSheet_(shareSheet),
      gesture_(runtime, ads, [this](const engine::Element* e) { renderer_.setPressed(e); }),
      back_(runtime) {}

void PageInput::pointer(PointerPhase phase, float cssX, float cssY) {
    engine::Point at = renderer_.mapping().windowToCanvas(cssX, cssY);
    // A phone opens its keyboard only for a field focused within the tap's own event: a tap
    // that will land on a text field puts the page's input over it now, before the frame
    // hears the tap (which then focuses the field, or takes the input away again).
    if (phase == PointerPhase::Down) {
        engine::TapResult hit = runtime_.hitTest(at);
        pressHit_ = hit.outcome == engine::TapOutcome::Handled ? hit.target : nullptr;
    } else if (phase == PointerPhase::Up) {
        engine::TapResult hit = runtime_.hitTest(at);
        if (hit.outcome == engine::TapOutcome::Handled && hit.target == pressHit_ && hit.target &&
            hit.target->kind() == engine::ElementKind::TextInput)
            showInputOver(hit.target);
        pressHit_ = nullptr;
    }
    queue_.push_back(Pointer{phase, at});
}

void PageInput::backKey(KeyPhase phase) { queue_.push_back(Back{phase}); }

void PageInput::key(const std::string& name, bool down) { queue_.push_back(Key{name, down}); }

void PageInput::typed(const std::string& text) { queue_.push_back(TypedOutside{text}); }

void PageInput::text(const std::string& value, bool composing) { queue_.push_back(Typed{value, composing}); }

void PageInput::textDone() { queue_.push_back(Done{}); }

void PageInput::visibility(bool visible) { visible_ = visible; }

void PageInput::activate(const std::string& name) {
    // A field takes the keyboard only within the activation's own event, as a tap's does.
    if (auto item = mirror_ ? mirror_->item(name) : std::nullopt;
        item && item->role == shared::MirrorItem::Role::Field && !ads_.covering())
        showInputOver(runtime_.find(name));
    queue_.push_back(Activate{name});
}

bool PageInput::pending() const { return !queue_.empty() || shareSheet_.noticePending(); }

void PageInput::deliver() {
    deliverFocus();
    // Handlers may queue more (a field let go of): take the queue as it is now.
    std::deque<Event> events;
    events.swap(queue_);
    for (const Event& e : events) std::visit([this](const auto& event) { handle(event); }, e);
    deliverFocus();
}

void PageInput::deliverFocus() {
    auto follow = [this] {
        bool focused = visible_ && !sharing_;
        if (focused == appFocused_) return;
        appFocused_ = focused;
        notices_.push_back(focused);
        runtime_.notifyFocus(focused);
    };
    while (std::optional<bool> notice = shareSheet_.takeFocusNotice()) {
        sharing_ = !*notice;
        follow();
    }
    follow();
}

void PageInput::handle(const Pointer& e) {
    switch (e.phase) {
        case PointerPhase::Down: gesture_.press(e.at); break;
        case PointerPhase::Up:
            gesture_.release(e.at);
            followFocusedInput();
            break;
        case PointerPhase::Cancel: gesture_.cancel(); break;
    }
}

void PageInput::handle(const Back& e) {
    if (e.phase == KeyPhase::Up) return back_.release();
    // The back key closes what covers the app before the app hears it, as on a phone.
    if (ads_.closeShown()) return;
    if (e.phase == KeyPhase::Press)
        back_.tap();
    else
        back_.press();
}

engine::Element* PageInput::editableField() const {
    // A field keeps the keyboard under a shown advert: the typing goes on into it.
    engine::Element* field = runtime_.focusedInput();
    if (!field || !field->visible()) return nullptr;
    return field;
}

void PageInput::handle(const Typed& e) {
    composing_ = e.composing;
    engine::Element* field = editableField();
    if (!field) return;
    if (e.value != field->text()) runtime_.editText(*field, e.value);
    // While a word is being composed the input method owns the input's text; afterwards the
    // input shows what the field kept (the character limit, the name rules).
    if (!composing_ && field->text() != e.value) kmInputSetValue(field->text().c_str());
}

void PageInput::handle(const Done&) {
    if (!runtime_.focusedInput()) return;
    runtime_.releaseInputFocus();
    followFocusedInput();
}

void PageInput::handle(const Key& e) {
    // A share under way has the keys, as the desktop's share sheet has them.
    if (!e.down) return runtime_.releaseKey(e.name);
    if (sharing_) return;
    runtime_.pressKey(e.name);
    followFocusedInput();
}

void PageInput::handle(const TypedOutside& e) {
    if (sharing_) return;
    runtime_.typeText(e.text);
    followFocusedInput();
}

void PageInput::handle(const Activate& e) {
    if (sharing_ || !mirror_) return;
    auto item = mirror_->item(e.name);
    if (!item) return;
    // The advert's buttons are its own: the tap goes to it, through the runtime.
    if (ads_.covering()) {
        runtime_.tap(item->rect.centre());
        return;
    }
    if (engine::Element* element = runtime_.find(e.name)) runtime_.tapCentreOf(*element);
    followFocusedInput();
}

void PageInput::endFrame() {
    back_.endFrame();
    followFocusedInput();
}

void PageInput::showInputOver(const engine::Element* field) {
    shownOver_ = field;
    if (!field) {
        kmInputHide();
        return;
    }
    shared::PixelRect r = renderer_.mapping().canvasToWindow(field->worldRect());
    float cssPerUnit = field->worldRect().w > 0 ? static_cast<float>(r.w) / field->worldRect().w : 1;
    kmInputShow(r.x, r.y, r.w, r.h, static_cast<int>(field->fontSize() * cssPerUnit + 0.5f),
                field->text().c_str());
}

void PageInput::followFocusedInput() {
    const engine::Element* focused = editableField();
    // The runtime draws both fields again as the focus moves; the caret follows here.
    if (focused != typingInto_) {
        typingInto_ = focused;
        renderer_.setFocusedInput(focused);
    }
    if (focused != shownOver_) {
        composing_ = false;
        showInputOver(focused);
    }
}

void PageInput::beforeRelayout() {
    for (Event& e : queue_) {
        auto* p = std::get_if<Pointer>(&e);
        if (!p) continue;
        const engine::TapResult hit = runtime_.hitTest(p->at);
        p->on = hit.target;
        if (!hit.target) continue;
        const engine::Rect r = hit.target->worldRect();
        p->within = {r.w > 0 ? (p->at.x - r.x) / r.w : 0.5f, r.h > 0 ? (p->at.y - r.y) / r.h : 0.5f};
    }
}

void PageInput::relayout() {
    for (Event& e : queue_) {
        auto* p = std::get_if<Pointer>(&e);
        if (!p || !p->on) continue;
        if (runtime_.holds(p->on)) {
            const engine::Rect r = p->on->worldRect();
            p->at = {r.x + p->within.x * r.w, r.y + p->within.y * r.h};
        }
        p->on = nullptr;
    }
    if (shownOver_) showInputOver(shownOver_);
}

}  // namespace web
