/*
 * Plays a text script against the app, one command per line; a line that cannot be carried out is
 * logged and the next one runs. run() takes lines from nextLine(), which serves those
 * screenshotAhead() has already read before reading on, and hands each to runLine(). Frames, waits
 * and key presses go through frame(), which passes on waiting focus notices, runs the runtime,
 * then lets go of keys pressed for that frame only. dump() describes the elements and the store as
 * one JSON object.
 */
#include "backends/sim/ScriptDriver.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>

#include "engine/Component.h"
#include "engine/KeyNames.h"

namespace sim {

namespace {

// Splits "command rest": the rest is everything after the one blank that follows.
std::pair<std::string, std::string> head(const std::string& line) {
    std::size_t blank = line.find(' ');
    if (blank == std::string::npos) return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

// The most a script may ask for at once: enough for any match, little enough that a typo
// cannot run for ever or carry the clock past what its microseconds can count.
constexpr std::int64_t maxFrames = 10'000'000;
constexpr std::int64_t maxWaitSeconds = 1'000'000;

// The number must take up the whole text, so "1.5x" fails. The check for a finite value turns away
// "inf", "nan" and numbers too large for a double.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// A whole number that fits 64 bits; one past either end is not read as that end.
bool parseInteger(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would reject a valid number.
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' && errno != ERANGE;
}

Json colourJson(const engine::Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

// A line without its leading blanks; empty for a blank line or a comment.
std::string commandLine(const std::string& raw) {
    std::size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos || raw[start] == '#') return {};
    // Trailing blanks stay: they may belong to a typed text. After a number they make it invalid,
    // so "frames 3 " is an error.
    return raw.substr(start);
}

// The frames that `frames N` runs, and the time that `wait S` waits; nothing when not valid.
std::optional<std::int64_t> frameCount(const std::string& rest) {
    std::int64_t n = 0;
    if (!parseInteger(rest, n) || n < 0 || n > maxFrames) return std::nullopt;
    return n;
}
std::optional<std::int64_t> waitMicroseconds(const std::string& rest) {
    double s = 0;
    if (!parseNumber(rest, s) || s < 0 || s > static_cast<double>(maxWaitSeconds)) return std::nullopt;
    return engine::toMicroseconds(s);
}

// Whether a line runs at least one frame, whatever the app does.
bool runsAFrame(const std::string& line) {
    // Lines that are not valid, "frames 0" and "wait 0" count as running none. Other key presses
    // may run a frame too, but are not counted; screenshotAhead() then just reads further, and at
    // worst reports a screenshot that a later frame overtakes.
    auto [command, rest] = head(line);
    if (command == "frames") return frameCount(rest).value_or(0) > 0;
    if (command == "wait") return waitMicroseconds(rest).value_or(0) > 0;
    return command == "key" && rest == "back";
}

}  // namespace

ScriptDriver::ScriptDriver(engine::Runtime& runtime, SimPlatform& platform, EventLog& log,
                           std::int64_t frameUs)
    : runtime_(runtime), platform_(platform), log_(log), frameUs_(frameUs) {}

// Returns true when the script was played to its end, false when quit() holds. Errors in lines go
// to the log only and do not change the result.
bool ScriptDriver::run(std::istream& script) {
    script_ = &script;
    ahead_.clear();
    number_ = 0;
    std::string line;
    while (!quit() && nextLine(line)) {
        int number = number_ - static_cast<int>(ahead_.size());
        // Before the frames of a line: may the picture of its last frame be read, by a
        // screenshot line that comes before the next frame? If not, it need not be drawn.
        std::string command = head(commandLine(line)).first;
        if (command == "frames" || command == "wait" || command == "key")
            runtime_.setPictureReadBetweenFrames(screenshotAhead());
        runLine(line, number);
    }
    // The stream belongs to the caller, so the pointer is not kept past this call; readLine()
    // treats null as the end.
    script_ = nullptr;
    return !quit();
}

bool ScriptDriver::readLine(std::string& line) {
    if (!script_ || !std::getline(*script_, line)) return false;
    ++number_;
    // A script with CRLF line ends would otherwise leave "3\r" as a number, which parseInteger()
    // refuses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool ScriptDriver::nextLine(std::string& line) {
    if (ahead_.empty()) return readLine(line);
    line = std::move(ahead_.front());
    ahead_.pop_front();
    return true;
}

// After "frames 5", the lines "dump" and "screenshot a.png" give true; with "frames 1" before the
// screenshot the answer is false, as it is at the end of the script. Lines read here stay in
// ahead_ and are run later in their order.
bool ScriptDriver::screenshotAhead() {
    // Reads on only as far as it must: to the first line that surely runs a frame.
    for (std::size_t i = 0;; ++i) {
        // Lines buffered by an earlier call are looked at again first; the stream is read only
        // once they run out.
        if (i == ahead_.size()) {
            std::string line;
            if (!readLine(line)) return false;
            ahead_.push_back(std::move(line));
        }
        std::string line = commandLine(ahead_[i]);
        if (head(line).first == "screenshot") return true;
        if (runsAFrame(line)) return false;
    }
}

void ScriptDriver::frame() {
    // What the platform has to tell the app arrives between frames.
    while (auto focused = platform_.shareSheet.takeFocusNotice()) runtime_.notifyFocus(*focused);
    runtime_.runFrame(frameUs_);
    // The back key was down during the whole frame above and goes up here, before the afterFrame_
    // hook; named keys go up after the hook.
    if (releaseBackAfterFrame_) {
        runtime_.setBackKeyDown(false);
        releaseBackAfterFrame_ = false;
    }
    if (afterFrame_) afterFrame_();
    // The list is emptied afterwards, so that a key is let go once and a later "key NAME down" is
    // not undone by the next frame.
    for (const std::string& name : releaseAfterFrame_) runtime_.releaseKey(name);
    releaseAfterFrame_.clear();
}

void ScriptDriver::runFrames(std::int64_t count) {
    // quit() is asked before each frame, so if the app quits in the third of 100 frames the other
    // 97 do not run.
    for (std::int64_t i = 0; i < count && !quit(); ++i) frame();
}

// Runs one line. Each failed check returns through bad(), which logs the message with the line's
// number; blank lines and comments do nothing.
void ScriptDriver::runLine(const std::string& raw, int number) {
    std::string line = commandLine(raw);
    if (line.empty()) return;
    auto [command, rest] = head(line);
    auto bad = [&](const std::string& what) { log_.error(what, number); };

    if (command == "frames") {
        std::optional<std::int64_t> n = frameCount(rest);
        if (!n)
            return bad("frames takes a whole number from 0 to " + std::to_string(maxFrames) + ": " + line);
        runFrames(*n);
    } else if (command == "wait") {
        std::optional<std::int64_t> us = waitMicroseconds(rest);
        if (!us)
            return bad("wait takes a number of seconds from 0 to " + std::to_string(maxWaitSeconds) + ": " +
                       line);
        // Only whole frames run, so a wait can end late: if each frame moves the clock by 20,000
        // microseconds, "wait 0.05" takes three and ends at 60,000. The next wait counts from
        // there.
        std::int64_t until = runtime_.nowUs() + *us;
        while (runtime_.nowUs() < until && !quit()) frame();
    } else if (command == "tap") {
        if (rest.empty()) return bad("tap takes an element name");
        tap(rest, number);
    } else if (command == "type") {
        // The name ends at the first blank and the rest is the text, with its own blanks kept.
        // "type NAME" alone passes an empty text. A tap, in contrast, takes the whole rest of the
        // line as the name.
        auto [name, text] = head(rest);
        if (name.empty()) return bad("type takes an element name");
        engine::Element* e = runtime_.find(name);
        if (!e) return bad("no element " + name + " in the scene");
        if (e->kind() != engine::ElementKind::TextInput) return bad(name + " is not a text input");
        if (!e->visible()) return bad(name + " is hidden");
        runtime_.editText(*e, text);
    } else if (command == "key") {
        if (!key(rest)) return bad("unknown key command: " + line);
    } else if (command == "focus") {
        if (rest == "lost")
            runtime_.notifyFocus(false);
        else if (rest == "gained")
            runtime_.notifyFocus(true);
        else
            return bad("focus takes lost or gained: " + line);
    } else if (command == "network") {
        if (rest == "off")
            platform_.device.setNetwork(false);
        else if (rest == "on")
            platform_.device.setNetwork(true);
        else
            return bad("network takes off or on: " + line);
    } else if (command == "store") {
        auto [type, kv] = head(rest);
        if (type == "clear" && kv.empty()) {
            runtime_.store().clear();
            return;
        }
        // The line is split one blank at a time: "str greeting hello there" gives the type "str",
        // the key "greeting" and the value "hello there". A str without a value stores an empty
        // text, while an int without one is an error.
        auto [key, value] = head(kv);
        if (key.empty()) return bad("store takes int KEY N, str KEY TEXT or clear: " + line);
        if (type == "int") {
            std::int64_t n = 0;
            if (!parseInteger(value, n)) return bad("store int takes a whole number: " + line);
            runtime_.store().setInt(key, n);
        } else if (type == "str") {
            runtime_.store().setString(key, value);
        } else {
            return bad("store takes int KEY N, str KEY TEXT or clear: " + line);
        }
    } else if (command == "load") {
        if (rest.empty()) return bad("load takes a scene name");
        runtime_.requestSceneLoad(rest);
    } else if (command == "ads") {
        auto [what, text] = head(rest);
        bool acted = false;
        if (what == "fill" && text.empty())
            acted = platform_.ads.fill();
        else if (what == "fail")
            acted = platform_.ads.fail(text);
        else if (what == "click" && text.empty())
            acted = platform_.ads.click();
        else if (what == "close" && text.empty())
            acted = platform_.ads.close();
        else if (what == "destroy" && text.empty())
            acted = platform_.ads.destroyActivity();
        else
            return bad("unknown ads command: " + line);
        // The commands were understood but found no advert in the state they need: fill and fail
        // want one that is loading, the others one that is shown.
        if (!acted)
            return bad(what == "fill" || what == "fail" ? "no advert is loading" : "no advert is shown");
    } else if (command == "share") {
        if (rest != "close") return bad("unknown share command: " + line);
        if (!platform_.shareSheet.close()) return bad("no share sheet is open");
    } else if (command == "dump") {
        // All names are looked up before anything is printed, so one unknown name gives an error
        // and no partial dump. Without names the whole scene is dumped.
        std::vector<std::string> names;
        std::istringstream words(rest);
        for (std::string w; words >> w;) {
            if (!runtime_.find(w)) return bad("no element " + w + " in the scene");
            names.push_back(w);
        }
        log_.raw(dump(names));
    } else if (command == "screenshot") {
        if (rest.empty()) return bad("screenshot takes a path");
        if (!runtime_.renderer()) return bad("nothing is drawn: no renderer");
        if (!pngWriter_) return bad("no PNG writer");
        engine::Status saved = pngWriter_(runtime_.readScreen(), rest);
        if (!saved.ok()) return bad(saved.error().message);
    } else {
        bad("unknown command: " + command);
    }
}

// Aims at the element's centre through the runtime's hit test, so something lying over the element
// takes the tap, and the log says what. A tap that gets through logs nothing here.
void ScriptDriver::tap(const std::string& name, int number) {
    engine::Element* e = runtime_.find(name);
    if (!e) return log_.error("no element " + name + " in the scene", number);
    if (!e->visible()) return log_.error(name + " is hidden", number);
    engine::ElementTap tapped = runtime_.tapCentreOf(*e);
    const engine::TapResult& hit = tapped.hit;
    if (hit.outcome == engine::TapOutcome::Advert)
        return log_.error(name + " is covered by an advert", number);
    // This comes before the NotInteractable check, because that outcome may belong to another
    // element lying on top; only when the tap reaches the named one does it speak of that one.
    if (!tapped.reaches) {
        std::string by = hit.target ? (hit.target->name().empty() ? "an unnamed element" : hit.target->name())
                                    : "nothing that catches taps";
        return log_.error(name + " is covered by " + by, number);
    }
    if (hit.outcome == engine::TapOutcome::NotInteractable)
        return log_.error(name + " is not interactable", number);
}

// Returns false only for a name that is not a key. A plain press holds the key for one frame;
// "down" holds it until a matching "up".
bool ScriptDriver::key(const std::string& what) {
    // "NAME", "NAME down" or "NAME up"; a name may hold blanks ("Keypad Enter").
    enum class Move { Press, Down, Up } move = Move::Press;
    std::string name = what;
    for (auto [suffix, m] :
         {std::pair{std::string_view(" down"), Move::Down}, std::pair{std::string_view(" up"), Move::Up}})
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // Just one suffix is taken off: "Keypad Enter down" leaves "Keypad Enter". The suffix
            // must be shorter than the text, so the name is never left empty.
            name.erase(name.size() - suffix.size());
            move = m;
            break;
        }
    // On this platform, as on a desktop, Escape is the back key.
    if (name == "back" || name == "Escape") {
        if (move == Move::Up) {
            runtime_.setBackKeyDown(false);
        } else {
            runtime_.setBackKeyDown(true);
            if (move == Move::Press) {
                // Set before the frame runs, since frame() reads it at its end; set afterwards,
                // the key would stay down for one more frame.
                releaseBackAfterFrame_ = true;
                runFrames(1);
            }
        }
        return true;
    }
    if (!engine::isKeyName(name)) return false;
    if (move == Move::Up) {
        runtime_.releaseKey(name);
    } else {
        runtime_.pressKey(name);
        if (move == Move::Press) {
            // The name must be in the list before the frame runs, because frame() lets go of what
            // it finds there.
            releaseAfterFrame_.push_back(name);
            runFrames(1);
        }
    }
    return true;
}

// Fields print in the order they are set here, as Json keeps insertion order. Some appear for
// certain kinds only; for an image, "enabled" tells whether its mark is drawn.
Json ScriptDriver::describe(const engine::Element& e) const {
    using engine::ElementKind;
    Json d;
    d["shown"] = e.shown();
    d["visible"] = e.visible();
    d["kind"] = engine::kindName(e.kind());
    if (e.kind() == ElementKind::Label || e.kind() == ElementKind::Button ||
        e.kind() == ElementKind::TextInput)
        d["text"] = e.text();
    if (e.kind() == ElementKind::Button) d["interactable"] = e.interactable();
    if (e.kind() == ElementKind::Image) d["enabled"] = e.markDrawn();
    d["scale"] = Json::array({e.scale().x, e.scale().y, e.scale().z});
    if (e.kind() == ElementKind::Button) d["outline"] = colourJson(e.outline());
    return d;
}

Json ScriptDriver::dump(const std::vector<std::string>& names) const {
    Json out;
    out["t"] = timeValue(runtime_.now());
    out["frame"] = runtime_.frameCount();
    out["scene"] = runtime_.scene() ? runtime_.scene()->name() : "";
    Json elements = Json::object();
    if (!names.empty()) {
        // Names that find no element are left out without an error; runLine() has already reported
        // them.
        for (auto& n : names)
            if (auto* e = runtime_.find(n)) elements[n] = describe(*e);
    } else {
        // An unnamed child is keyed by its parent's key and its index: the third child of "Menu"
        // is "Menu.2", and that one's first unnamed child "Menu.2.0". Under a parent without a key
        // it gets none.
        std::function<void(const engine::Element&, const std::string&)> walk = [&](const engine::Element& e,
                                                                                   const std::string& key) {
            // An element without a key is not listed, but its children are still visited. When two
            // elements share a key, the later one replaces the earlier.
            if (!key.empty()) elements[key] = describe(e);
            for (std::size_t i = 0; i < e.childCount(); ++i) {
                const engine::Element& c = *e.child(i);
                std::string childKey = !c.name().empty() ? c.name()
                                       : key.empty()     ? ""
                                                         : key + "." + std::to_string(i);
                walk(c, childKey);
            }
        };
        if (runtime_.scene()) walk(runtime_.scene()->root(), runtime_.scene()->root().name());
        // The survivors' root starts without a key, so only what lies below it can be listed.
        // Coming second, a survivor replaces a scene element of the same name.
        walk(runtime_.survivors().root(), "");
    }
    out["elements"] = elements;
    out["store"] = engine::entriesJson<Json>(runtime_.store().entries());
    return out;
}

}  // namespace sim
