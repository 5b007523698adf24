#include "tests/probe/Monkey.h"

#include <functional>
#include <memory>
#include <sstream>

#include "app/MatchRecord.h"
#include "engine/Element.h"
#include "tests/probe/TypedTexts.h"

namespace probe {

namespace {

using engine::Element;
using engine::ElementKind;

// Elements that a tap on their centre reaches, by the names that script lines give them.
struct Target {
    std::string name;
    ElementKind kind;
};

// As the driver decides it: the tap lands on the element, inside it, or on what holds it.
bool reaches(const Element* hit, const Element* e) {
    for (const Element* up = hit; up; up = up->parent())
        if (up == e) return true;
    for (const Element* up = e; up; up = up->parent())
        if (up == hit) return true;
    return false;
}

std::vector<Target> reachable(engine::Runtime& runtime) {
    std::vector<Target> out;
    if (runtime.platform().ads.covering()) return out;
    std::function<void(const Element&, const std::string&)> visit = [&](const Element& e,
                                                                        const std::string& key) {
        if (!e.visible() || e.destroyed()) return;
        bool usable =
            (e.kind() == ElementKind::Button && e.interactable()) || e.kind() == ElementKind::TextInput;
        if (usable && !key.empty() && runtime.find(key) == &e) {
            engine::TapResult hit = runtime.hitTest(e.worldRect().centre());
            if (hit.outcome == engine::TapOutcome::Handled && reaches(hit.target, &e))
                out.push_back({key, e.kind()});
        }
        for (std::size_t i = 0; i < e.childCount(); ++i) {
            const Element& c = *e.child(i);
            visit(c, !c.name().empty() ? c.name() : key.empty() ? "" : key + "." + std::to_string(i));
        }
    };
    if (runtime.scene()) visit(runtime.scene()->root(), runtime.scene()->root().name());
    visit(runtime.survivors().root(), "");
    return out;
}

// How much more often than any other button a user presses these: the pages' OKs, the point
// buttons and the result's OK carry a match forward; the links lead away from the app; the
// buttons that quit the app or leave the match would otherwise end most runs before a match
// gets going.
double weightOf(const std::string& name) {
    static const std::map<std::string, double> weights = {
        {"OnReadyClick", 3},
        {"matchOkBtn", 3},
        {"doublePlayerOkBtn", 3},
        {"team1PositionOkbtn", 3},
        {"team2PositionOkbtn", 3},
        {"tossOkBtn", 3},
        {"choice1OkBtn", 3},
        {"choice2OkBtn", 3},
        {"team1Add", 6},
        {"team2Add", 6},
        {"resultOKBtn", 3},
        {"mainMenuBtn", 0.2},
        {"tOut1Team1", 0.3},
        {"tOut1Team2", 0.3},
        {"confirmationYesBtn", 0.3},
        {"confirmationYesClick", 0.05},
        {"mainMenuBtnOnFinal", 1.5},
        {"OnRateClick", 0.2},
        {"MoreGamesClick", 0.2},
        {"facebookClick", 0.2},
        {"TwitterClick", 0.2},
        {"instagramClick", 0.2},
        {"GooglePlusClick", 0.2},
        {"shareClick", 0.3},
        {"rotationDetailsdata", 0.3},
    };
    auto it = weights.find(name);
    return it == weights.end() ? 1.0 : it->second;
}

std::string fixed(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

class Monkey {
public:
    explicit Monkey(const MonkeyOptions& options) : options_(options), random_(options.seed) {}

    MonkeyRun run() {
        MonkeyRun out;
        while (stats_.steps < options_.steps && !failure_) {
            startRun();
            while (!session_->quit() && stats_.steps < options_.steps && !failure_) step();
            ++stats_.runs;
        }
        if (options_.watch) options_.watch(nullptr);
        out.failure = failure_;
        out.script = script_;
        out.stats = stats_;
        session_.reset();
        return out;
    }

private:
    void startRun() {
        script_.clear();
        if (options_.watch) options_.watch(&script_);
        session_.reset();
        session_ = std::make_unique<Session>(options_.drawing);
        ++stats_.scenes["Splash"];
        session_->takeOutput();
        watch_ = MatchWatch();
        played_ = 0;
        decided_ = false;
        backHeld_ = false;
        focusLost_ = false;
        networkOff_ = false;
        session_->setAfterFrame([this] { afterFrame(); });
    }

    void afterFrame() {
        ++stats_.frames;
        engine::Runtime& runtime = session_->runtime();
        if (!failure_)
            if (auto fault = watch_.afterFrame(runtime))
                failure_ = Failure{*fault, runtime.frameCount(), runtime.now(), script_.size()};
        const engine::SettingsStore& store = runtime.store();
        std::int64_t played =
            store.getInt(app::record::key::ownTeamA) + store.getInt(app::record::key::ownTeamB);
        if (played > played_) stats_.setsDecided += static_cast<int>(played - played_);
        played_ = played;
        std::int64_t wins = (store.getInt(app::record::key::Set) + 1) / 2;
        bool decided = wins > 0 && (store.getInt(app::record::key::ownTeamA) == wins ||
                                    store.getInt(app::record::key::ownTeamB) == wins);
        if (decided && !decided_) ++stats_.matchesDecided;
        decided_ = decided;
        stats_.deepestSet = std::max(stats_.deepestSet, store.getInt(app::record::key::CurrentSet));
    }

    // One line, as a script would hold it; the driver must be able to carry out every line
    // the monkey finds possible.
    void emit(const std::string& line) {
        if (failure_ || session_->quit()) return;
        script_.push_back(line);
        ++stats_.actions[line.substr(0, line.find(' '))];
        session_->runLine(line);
        for (const sim::Json& out : session_->takeOutput()) {
            if (out.contains("error") && !failure_)
                failure_ = Failure{{"every line the monkey finds possible can be carried out",
                                    out["error"].get<std::string>()},
                                   session_->runtime().frameCount(),
                                   session_->runtime().now(),
                                   script_.size()};
            if (out.value("event", "") == "scene") ++stats_.scenes[out.value("name", "")];
        }
    }

    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
    bool chance(double p) { return static_cast<double>(random_() % 1'000'000) < p * 1'000'000; }

    // A target by the weights above; with `idle` the user may also leave the screen alone, as
    // one does while a time-out runs and only the buttons that leave the match can be pressed.
    std::optional<Target> pickTarget(ElementKind only = ElementKind::Object, double idle = 0) {
        std::vector<Target> targets = reachable(session_->runtime());
        if (only != ElementKind::Object)
            std::erase_if(targets, [&](const Target& t) { return t.kind != only; });
        if (targets.empty()) return std::nullopt;
        double total = idle;
        for (const Target& t : targets) total += weightOf(t.name);
        double at = static_cast<double>(random_() % 1'000'000) / 1'000'000 * total;
        for (const Target& t : targets) {
            at -= weightOf(t.name);
            if (at < 0) return t;
        }
        return idle > 0 ? std::nullopt : std::optional<Target>(targets.back());
    }

    void step() {
        ++stats_.steps;
        if (const engine::Scene* scene = session_->runtime().scene()) ++stats_.stepsIn[scene->name()];
        sim::SimPlatform& platform = session_->platform();
        if (platform.shareSheet.open() && chance(0.7)) {
            emit("share close");
        } else if (platform.ads.covering() && chance(0.7)) {
            static const char* const answers[] = {"ads close", "ads close", "ads close", "ads click",
                                                  "ads destroy"};
            emit(answers[below(5)]);
        } else if (platform.shareSheet.open() || platform.ads.covering()) {
            aside();
        } else if (networkOff_ && chance(0.35)) {
            // The network comes back after a while, as a phone's does.
            emit("network on");
            networkOff_ = false;
        } else {
            std::size_t r = below(100);
            if (r < 45)
                tapOnce();
            else if (r < 55)
                tapsInOneFrame();
            else if (r < 63)
                typeText();
            else if (r < 85)
                aside();
        }
        passTime();
    }

    // A tap on a text input is mostly followed by typing, as a keyboard comes up.
    void tapOnce() {
        auto t = pickTarget(ElementKind::Object, 1.5);
        if (!t) return;
        emit("tap " + t->name);
        if (t->kind == ElementKind::TextInput && chance(0.7)) typeInto(t->name);
    }

    // A bouncy click on one button, or fingers on several: every tap lands before the frame runs.
    // The fingers land as often on the buttons a user seldom presses (both time-outs, the two
    // answers of a confirmation, a page's ways on) as on any other, so that those races come up.
    void tapsInOneFrame() {
        const bool even = chance(0.5);
        auto first = even ? anyTarget() : pickTarget();
        if (!first) return;
        emit("tap " + first->name);
        bool same = chance(0.5);
        for (std::size_t n = 1 + below(3); n > 0; --n) {
            std::vector<Target> now = reachable(session_->runtime());
            if (same) {
                bool still = std::any_of(now.begin(), now.end(),
                                         [&](const Target& t) { return t.name == first->name; });
                if (!still) return;
                emit("tap " + first->name);
            } else if (auto t = even ? anyTarget() : pickTarget()) {
                emit("tap " + t->name);
            }
        }
    }

    // Any reachable button or input, each as likely as another.
    std::optional<Target> anyTarget() {
        std::vector<Target> targets = reachable(session_->runtime());
        if (targets.empty()) return std::nullopt;
        return targets[below(targets.size())];
    }

    void typeText() {
        auto input = pickTarget(ElementKind::TextInput);
        if (!input) return tapOnce();
        emit("tap " + input->name);
        typeInto(input->name);
    }

    void typeInto(const std::string& input) {
        TypedText typed = randomText(random_);
        ++stats_.texts[typed.kind];
        emit("type " + input + " " + typed.text);
    }

    // What happens beside the app's own buttons: the back key, the focus, the network, adverts.
    void aside() {
        std::size_t r = below(100);
        sim::SimPlatform& platform = session_->platform();
        if (backHeld_) {
            emit("key back up");
            backHeld_ = false;
        } else if (r < 10) {
            emit("key back");
        } else if (r < 13) {
            emit("key back down");
            backHeld_ = true;
        } else if (r < 43) {
            emit(focusLost_ ? "focus gained" : "focus lost");
            focusLost_ = !focusLost_;
        } else if (r < 53) {
            emit(networkOff_ ? "network on" : "network off");
            networkOff_ = !networkOff_;
        } else if (platform.ads.loading()) {
            if (chance(0.7))
                emit("ads fill");
            else
                emit("ads fail " + randomText(random_).text);
        }
    }

    void passTime() {
        std::size_t r = below(100);
        if (r < 45) {
            emit("frames " + std::to_string(1 + below(3)));
        } else if (r < 80) {
            emit("frames " + std::to_string(4 + below(37)));
        } else if (r < 98) {
            static const double waits[] = {0.3, 0.5, 0.6, 1, 2.1};
            emit("wait " + fixed(waits[below(5)]));
        } else {
            emit(chance(0.5) ? "wait 6.2" : "wait 61");
        }
    }

    MonkeyOptions options_;
    Random random_;
    std::unique_ptr<Session> session_;
    std::vector<std::string> script_;
    std::optional<Failure> failure_;
    MatchWatch watch_;
    MonkeyStats stats_;
    std::int64_t played_ = 0;
    bool decided_ = false;
    bool backHeld_ = false;
    bool focusLost_ = false;
    bool networkOff_ = false;
};

}  // namespace

MonkeyRun runMonkey(const MonkeyOptions& options) { return Monkey(options).run(); }

std::optional<Failure> replay(const std::vector<std::string>& script, Drawing drawing) {
    Session session(drawing);
    std::optional<Failure> failure;
    std::size_t line = 0;
    MatchWatch watch;
    session.setAfterFrame([&] {
        if (failure) return;
        if (auto fault = watch.afterFrame(session.runtime()))
            failure = Failure{*fault, session.runtime().frameCount(), session.runtime().now(), line};
    });
    for (const std::string& l : script) {
        ++line;
        session.runLine(l);
        session.takeOutput();
        if (failure || session.quit()) break;
    }
    return failure;
}

std::vector<std::string> shrink(std::vector<std::string> script, const Fault& fault, Drawing drawing,
                                int replays) {
    auto stillFails = [&](const std::vector<std::string>& candidate) -> std::optional<Failure> {
        if (replays-- <= 0) return std::nullopt;
        auto failure = replay(candidate, drawing);
        if (failure && failure->fault.check == fault.check) return failure;
        return std::nullopt;
    };
    for (std::size_t chunk = script.size() / 2; chunk >= 1 && replays > 0; chunk /= 2) {
        for (std::size_t at = 0; at < script.size() && replays > 0;) {
            std::vector<std::string> candidate = script;
            candidate.erase(
                candidate.begin() + static_cast<std::ptrdiff_t>(at),
                candidate.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, candidate.size())));
            if (auto failure = stillFails(candidate)) {
                candidate.resize(failure->line);
                script = std::move(candidate);
            } else {
                at += chunk;
            }
        }
    }
    return script;
}

std::string replayFile(const std::vector<std::string>& script, const Failure& failure, std::uint64_t seed) {
    std::ostringstream out;
    out << "# A fault the monkey tester found (seed " << seed << "): " << failure.fault.check << " ("
        << failure.fault.detail << "), at frame " << failure.frame << ", t = " << failure.seconds
        << " s, line " << failure.line << ".\n"
        << "# Replay it with: kestrelmark " << Session::replayOptions() << " --script FILE\n"
        << "# or with the checks after every frame: kestrelmark_monkey --replay FILE\n";
    for (const std::string& line : script) out << line << "\n";
    out << "dump\n";
    return out.str();
}

}  // namespace probe
