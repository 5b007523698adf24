#pragma once

// Where and how the app publishes its live scores: the broker's address, with the venue and
// the table as topic levels, a CA file for TLS and the scorer's password. From the command
// line (--live, --live-ca, --live-password-file), the desktop's config file live.conf, and
// the environment; every mistake is refused at start with a message that says what to do.
// A password never comes from the command line or the config file, and no message repeats it.

#include <optional>
#include <string>
#include <string_view>

#include "engine/Result.h"
#include "programs/AppOptions.h"

namespace programs {

// mqtt://[USER@]HOST[:PORT]/VENUE/TABLE, or mqtts:// for TLS.
struct LiveAddress {
    bool tls = false;
    std::string user;  // empty: no login
    std::string host;  // an IPv6 address without its brackets
    int port = 1883;
    std::string venue;
    std::string table;
};

inline constexpr const char* liveAddressForm = "mqtt[s]://[USER@]HOST[:PORT]/VENUE/TABLE";
inline constexpr const char* livePasswordVariable = "KESTRELMARK_LIVE_PASSWORD";

// Names in the address are written as they are or %-escaped (%20 for a blank).
engine::Result<LiveAddress> parseLiveAddress(std::string_view url);
// Why `name` cannot be one topic level, a venue or a table (empty; "+", "#", "/" or NUL in
// it; not UTF-8; a control character in it), or "" when it can. `what` names it in the
// message, which shows the name with its control characters written \xNN.
std::string topicLevelProblem(std::string_view what, std::string_view name);

// What the process environment says about live scores.
struct LiveEnvironment {
    std::string configFolder;             // $XDG_CONFIG_HOME/kestrelmark, or ~/.config/kestrelmark
    std::string home;                     // for "~/" in the config file
    std::optional<std::string> password;  // KESTRELMARK_LIVE_PASSWORD
};
// Reads it, and takes the password out of the environment, so that no program the app
// starts (a browser for a link) inherits it.
LiveEnvironment takeLiveEnvironment();

struct LiveSetup {
    LiveAddress address;
    std::string caFile;    // mqtts: the CA certificates to trust; empty for the system's
    std::string password;  // empty: none
    int keepAliveSeconds = defaultLiveKeepAliveSeconds;
};

enum class LiveConfigFile { Read, Ignored };

// The live setup from the options, the config file (when read) and the environment: none
// when the app publishes nowhere, or what is wrong. The command line wins over the file.
engine::Result<std::optional<LiveSetup>> liveSetup(const AppOptions& options, LiveConfigFile config,
                                                   const LiveEnvironment& environment);

// A password file: a regular file that only its owner may read or write (mode 0600 or
// 0400). Its first line is the password.
engine::Result<std::string> readPasswordFile(const std::string& path);

}  // namespace programs
