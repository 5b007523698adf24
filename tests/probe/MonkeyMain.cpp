// kestrelmark_monkey: the monkey tester's command line.
//
//   kestrelmark_monkey [--seed N] [--seeds COUNT] [--steps N] [--no-draw] [--shrink REPLAYS] [--out DIR]
//   kestrelmark_monkey --replay FILE [--no-draw]
//
// Runs COUNT seeds from N, each for N steps, and prints what each reached. A seed that breaks
// a rule prints the rule and a script that replays it (shortened by up to REPLAYS replays,
// 300 unless told), also saved in DIR when given, and the program exits 1. A crash prints
// the script of the run so far. --replay runs a script file with the checks after every frame.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/probe/Monkey.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The test for Clang
// sits in an #if of its own because a compiler without __has_feature could not parse the call.
#define KESTRELMARK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KESTRELMARK_SANITIZED 1
#endif
#endif
#if defined(KESTRELMARK_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The script of the run under way, for the crash report; written with write(2) alone.
const std::vector<std::string>* liveScript = nullptr;
// Set before each run starts, so the crash report can name the seed without reaching into the loop
// in main.
std::uint64_t liveSeed = 0;

// write may take only part of the text, so the loop goes on from where it stopped. On an error or
// a zero return it gives up, since a dying process has nowhere else to report to.
void say(const char* text, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Prints the live script line by line. A sanitizer's death callback and a signal handler may both
// get here for one crash, so the flag lets only the first print. With no run under way there is no
// script, and nothing is printed.
void reportCrash() {
    static bool reported = false;
    if (reported || !liveScript) return;
    reported = true;
    char head[160];
    // The text with a seed of 20 digits stays well below 160 bytes, so n is the count of bytes
    // really in head and can go to say as it is.
    int n =
        std::snprintf(head, sizeof head,
                      "\nmonkey: the app crashed (seed %llu); the script that led to it, from the splash:\n",
                      static_cast<unsigned long long>(liveSeed));
    say(head, static_cast<std::size_t>(n));
    for (const std::string& line : *liveScript) {
        say(line.data(), line.size());
        say("\n", 1);
    }
    const char end[] = "monkey: end of the script\n";
    // sizeof counts the closing NUL of the array, which must not be written.
    say(end, sizeof end - 1);
}

// After the report the default action is put back and the signal raised again, so the process
// still ends by that signal and the shell sees a crash, not a normal exit.
extern "C" void onFatalSignal(int signal) {
    reportCrash();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int usage() {
    std::cerr
        << "usage: kestrelmark_monkey [--seed N] [--seeds COUNT] [--steps N] [--no-draw] [--shrink REPLAYS] "
           "[--out DIR]\n"
           "       kestrelmark_monkey --replay FILE [--no-draw]\n";
    // Exit status 2 means the command could not be carried out; 1 is kept for a broken rule.
    return 2;
}

// Takes a whole decimal number or nothing: "12x" stops at the x and is refused, and so is an empty
// text. `out` is written only on success, so a default stays in place otherwise.
bool number(const char* text, std::uint64_t& out) {
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(text, &end, 10);
    // strtoull accepts a minus sign and wraps, turning -1 into 18446744073709551615, hence the
    // test of the first character. ERANGE catches numbers too large for 64 bits.
    if (!*text || *end || errno == ERANGE || text[0] == '-') return false;
    out = n;
    return true;
}

void printStats(std::uint64_t seed, const probe::MonkeyStats& s) {
    std::cout << "seed " << seed << ": " << s.steps << " steps, " << s.frames << " frames, " << s.runs
              << " run(s) of the app; scenes";
    for (const auto& [name, n] : s.scenes) std::cout << " " << name << " x" << n;
    std::cout << " (steps";
    for (const auto& [name, n] : s.stepsIn) std::cout << " " << name << " " << n;
    std::cout << ")";
    std::cout << "; " << s.setsDecided << " sets and " << s.matchesDecided << " matches decided, set "
              << s.deepestSet << " the deepest; lines";
    for (const auto& [command, n] : s.actions) std::cout << " " << command << " x" << n;
    std::cout << "; texts";
    for (const auto& [kind, n] : s.texts) std::cout << " [" << kind << "] x" << n;
    std::cout << "\n";
}

// `ok` tells a file that could not be opened from an empty one, as both give no lines. Blank lines
// are kept, so that a line number in a report is also the line number in the file.
std::vector<std::string> readScript(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // A file saved with CRLF line ends leaves a '\r' on each line, which would otherwise
        // become part of the command.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1, seeds = 1, steps = 2000, replays = 300;
    probe::Drawing drawing = probe::Drawing::On;
    std::string out, replayPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument by moving i on, so the loop does not read the number as an
        // option. It gives false when no argument is left.
        auto value = [&](std::uint64_t& into) { return i + 1 < argc && number(argv[++i], into); };
        if (a == "--seed") {
            if (!value(seed)) return usage();
        } else if (a == "--seeds") {
            // Zero seeds would run nothing and still exit 0, which would look like a pass.
            if (!value(seeds) || seeds == 0) return usage();
        } else if (a == "--steps") {
            if (!value(steps)) return usage();
        } else if (a == "--shrink") {
            if (!value(replays)) return usage();
        } else if (a == "--no-draw") {
            drawing = probe::Drawing::Off;
        } else if (a == "--out" && i + 1 < argc) {
            // When --out or --replay is the last argument, the test of i + 1 fails and the option
            // falls through to the usage text.
            out = argv[++i];
        } else if (a == "--replay" && i + 1 < argc) {
            replayPath = argv[++i];
        } else {
            return usage();
        }
    }

    // A replay returns from inside this block: 0 when the rules hold, 1 when one breaks, 2 when
    // the file cannot be read. The options for seeds, steps and shrinking play no part in it.
    if (!replayPath.empty()) {
        bool ok = false;
        std::vector<std::string> script = readScript(replayPath, ok);
        if (!ok) {
            std::cerr << "kestrelmark_monkey: cannot read " << replayPath << "\n";
            return 2;
        }
        auto failure = probe::replay(script, drawing);
        if (!failure) {
            std::cout << replayPath << ": every rule holds after every frame\n";
            return 0;
        }
        std::cout << replayPath << ": " << failure->fault.check << " (" << failure->fault.detail
                  << "), at frame " << failure->frame << ", t = " << failure->seconds << " s, line "
                  << failure->line << "\n";
        return 1;
    }

    // Set after the replay branch, so the crash report belongs to monkey runs alone; a replayed
    // script is already in a file.
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onFatalSignal);
#if defined(KESTRELMARK_SANITIZED)
    __sanitizer_set_death_callback(reportCrash);
#endif

    int failed = 0;
    for (std::uint64_t n = 0; n < seeds; ++n) {
        probe::MonkeyOptions options;
        // Seeds are consecutive: --seed 5 --seeds 3 runs 5, 6 and 7, and each can be run again
        // alone with --seed.
        options.seed = seed + n;
        options.steps = static_cast<std::int64_t>(steps);
        options.drawing = drawing;
        liveSeed = options.seed;
        // The lambda captures nothing and writes the global, because a signal handler takes no
        // context. The null passed at the end of a run clears the pointer before the script goes
        // away.
        options.watch = [](const std::vector<std::string>* script) { liveScript = script; };
        probe::MonkeyRun run = probe::runMonkey(options);
        printStats(options.seed, run.stats);
        if (!run.failure) continue;
        ++failed;
        const probe::Failure& f = *run.failure;
        std::cout << "seed " << options.seed << " FAILED: " << f.fault.check << " (" << f.fault.detail
                  << ") at frame " << f.frame << ", line " << f.line << " of " << run.script.size() << "\n";
        std::vector<std::string> script = run.script;
        // Frame and line in the report must fit the script printed with it. After shrinking, the
        // failure is therefore taken from a new replay of the short script; the first failure
        // stands if that replay finds none. With --shrink 0 the full script is kept.
        probe::Failure shown = f;
        if (replays > 0) {
            script = probe::shrink(script, f.fault, drawing, static_cast<int>(replays));
            if (auto again = probe::replay(script, drawing)) shown = *again;
        }
        std::string file = probe::replayFile(script, shown, options.seed);
        if (!out.empty()) {
            std::filesystem::create_directories(out);
            std::string path = out + "/monkey-seed-" + std::to_string(options.seed) + ".txt";
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the path is printed.
            std::ofstream(path, std::ios::binary) << file;
            std::cout << "the script is in " << path << "\n";
        }
        std::cout << "---- script (" << script.size() << " lines) ----\n"
                  << file << "---- end of script ----\n";
    }
    // A failing seed does not stop the loop; one failure among the seeds is enough for status 1.
    return failed ? 1 : 0;
}
