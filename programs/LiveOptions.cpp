#include "programs/LiveOptions.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>

#include "engine/Utf8.h"

namespace programs {

namespace {

constexpr std::size_t longestTopic = 65535;  // bytes, MQTT's limit
constexpr std::size_t longestPassword = 65535;
constexpr const char* configFileName = "live.conf";

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool controlCharacter(std::uint32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// A name as a message shows it: each byte of a control character written \xNN, so that a
// terminal neither acts on it nor hides it.
std::string shown(std::string_view name) {
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        engine::utf8::Character c = engine::utf8::decode(name, at);
        std::size_t length = c.length ? c.length : 1;
        if (c.valid && controlCharacter(c.codePoint)) {
            for (std::size_t i = 0; i < length; ++i) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(name[at + i]));
                out += hex;
            }
        } else {
            out += name.substr(at, length);
        }
        at += length;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

engine::Result<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        bool two = i + 2 < text.size();
        int high = two ? hexDigit(text[i + 1]) : -1;
        int low = two ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return engine::Error{"a \"%\" in the address is not followed by two hex digits"};
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool hostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool validUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        engine::utf8::Character c = engine::utf8::decode(text, at);
        if (!c.valid) return false;
        at += c.length;
    }
    return true;
}

std::string trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The config file's settings, each with where it was written for messages.
struct ConfigValue {
    std::string value;
    std::string where;  // "PATH:LINE"
};
struct Config {
    std::optional<ConfigValue> url, ca, passwordFile;
};

// A path in the config file: "~/" is the home folder, and a relative path is taken from the
// config file's own folder.
std::string configPath(const std::string& value, const LiveEnvironment& env) {
    if (value.rfind("~/", 0) == 0) return env.home + value.substr(1);
    if (!value.empty() && value[0] != '/') return env.configFolder + "/" + value;
    return value;
}

engine::Result<Config> readConfig(const LiveEnvironment& env) {
    Config config;
    if (env.configFolder.empty()) return config;
    const std::string path = env.configFolder + "/" + configFileName;
    std::ifstream in(path);
    if (!in) {
        if (errno == ENOENT) return config;
        return engine::Error{"cannot read " + path + " (" + std::strerror(errno) + ")"};
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            return engine::Error{where + ": a setting is written NAME = VALUE (url, ca or password-file)"};
        std::string name = trim(std::string_view(text).substr(0, equals));
        ConfigValue value{trim(std::string_view(text).substr(equals + 1)), where};
        if (name == "password")
            return engine::Error{where + ": a password is not kept in " + configFileName +
                                 ": name a file of mode 0600 with password-file, or set " +
                                 livePasswordVariable};
        if (value.value.empty()) return engine::Error{where + ": " + name + " has no value"};
        if (name == "url") {
            auto address = parseLiveAddress(value.value);
            if (!address)
                return engine::Error{where + ": url needs " + liveAddressForm + ": " +
                                     address.error().message};
            config.url = value;
        } else if (name == "ca") {
            value.value = configPath(value.value, env);
            config.ca = value;
        } else if (name == "password-file") {
            value.value = configPath(value.value, env);
            config.passwordFile = value;
        } else {
            return engine::Error{where + ": unknown setting " + inQuotes(name) +
                                 " (url, ca or password-file)"};
        }
    }
    return config;
}

}  // namespace

std::string topicLevelProblem(std::string_view what, std::string_view name) {
    const std::string named = std::string(what);
    if (name.empty()) return "the " + named + " is empty";
    if (name.find('\0') != std::string_view::npos)
        return "the " + named + " contains NUL, which no MQTT topic may hold";
    for (auto [c, why] :
         {std::pair{'+', "MQTT keeps for wildcards"}, std::pair{'#', "MQTT keeps for wildcards"},
          std::pair{'/', "separates topic levels"}})
        if (name.find(c) != std::string_view::npos)
            return "the " + named + " " + inQuotes(shown(name)) + " contains \"" + c + "\", which " + why +
                   "; venue and table are one topic level each";
    if (!validUtf8(name)) return "the " + named + " is not valid UTF-8";
    for (std::size_t at = 0; at < name.size();) {
        engine::utf8::Character c = engine::utf8::decode(name, at);
        if (controlCharacter(c.codePoint)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.codePoint));
            return "the " + named + " " + inQuotes(shown(name)) + " contains a control character (" + code +
                   "), which no one can see or type where the names are shown";
        }
        at += c.length;
    }
    return {};
}

engine::Result<LiveAddress> parseLiveAddress(std::string_view url) {
    LiveAddress a;
    auto startsWith = [&](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    std::string_view rest;
    if (startsWith("mqtts://")) {
        a.tls = true;
        a.port = 8883;
        rest = url.substr(8);
    } else if (startsWith("mqtt://")) {
        rest = url.substr(7);
    } else {
        return engine::Error{"it must start with mqtt:// or mqtts://"};
    }

    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);

    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        // Said without repeating any of it: whatever follows the colon is a password.
        if (userInfo.find(':') != std::string_view::npos)
            return engine::Error{std::string("a password does not go in the address: give it in ") +
                                 livePasswordVariable + " or in a file named by --live-password-file"};
        auto user = unescape(userInfo);
        if (!user) return user.error();
        if (user.value().empty()) return engine::Error{"the user before \"@\" is empty"};
        if (user.value().find('\0') != std::string::npos || !validUtf8(user.value()))
            return engine::Error{"the user is not valid UTF-8 text"};
        a.user = user.value();
        authority = authority.substr(at + 1);
    }

    std::optional<std::string_view> port;
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return engine::Error{"the host's \"[\" has no \"]\""};
        a.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return engine::Error{"only \":PORT\" may follow the host's \"]\""};
        if (!after.empty()) port = after.substr(1);
        for (char c : a.host)
            if (hexDigit(c) < 0 && c != ':' && c != '.')
                return engine::Error{inQuotes(a.host) + " is not an IPv6 address"};
    } else {
        std::size_t colon = authority.find(':');
        a.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        for (char c : a.host)
            if (!hostCharacter(c))
                return engine::Error{"the host " + inQuotes(a.host) + " is not a host name or address"};
    }
    if (a.host.empty()) return engine::Error{"it names no host"};
    if (port) {
        int n = 0;
        auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), n);
        if (port->empty() || error != std::errc() || end != port->data() + port->size() || n < 1 || n > 65535)
            return engine::Error{"the port " + inQuotes(*port) + " is not a number from 1 to 65535"};
        a.port = n;
    }

    if (slash == std::string_view::npos || path.empty())
        return engine::Error{"it names no venue and table: .../VENUE/TABLE after the host"};
    if (path.find('?') != std::string_view::npos)
        return engine::Error{
            "it has a query (\"?...\"), which means nothing here; a \"?\" in a name is written %3F"};
    std::size_t between = path.find('/');
    if (between == std::string_view::npos)
        return engine::Error{"it names a venue but no table: .../VENUE/TABLE"};
    if (path.find('/', between + 1) != std::string_view::npos)
        return engine::Error{"after the host come exactly two names, /VENUE/TABLE, and " + inQuotes(path) +
                             " has more"};
    for (auto [what, raw, out] : {std::tuple{"venue", path.substr(0, between), &a.venue},
                                  std::tuple{"table", path.substr(between + 1), &a.table}}) {
        auto name = unescape(raw);
        if (!name) return name.error();
        std::string problem = topicLevelProblem(what, name.value());
        if (!problem.empty()) return engine::Error{problem};
        *out = name.value();
    }
    if (std::string("kestrelmark/").size() + a.venue.size() + a.table.size() +
            std::string("//events").size() >
        longestTopic)
        return engine::Error{"the venue and the table are too long for an MQTT topic"};
    return a;
}

LiveEnvironment takeLiveEnvironment() {
    LiveEnvironment env;
    const char* home = std::getenv("HOME");
    env.home = home ? home : "";
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        env.configFolder = std::string(config) + "/kestrelmark";
    else if (!env.home.empty())
        env.configFolder = env.home + "/.config/kestrelmark";
    if (const char* password = std::getenv(livePasswordVariable)) {
        env.password = password;
        unsetenv(livePasswordVariable);
    }
    return env;
}

engine::Result<std::string> readPasswordFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return engine::Error{"cannot read the password file " + path + " (" + std::strerror(errno) + ")"};
    if (!S_ISREG(info.st_mode)) return engine::Error{"the password file " + path + " is not a file"};
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return engine::Error{"the password file " + path + " may be read by others (mode " + mode +
                             "): make it the owner's alone with chmod 600 " + path};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return engine::Error{"cannot read the password file " + path + " (" + std::strerror(errno) + ")"};
    std::ostringstream text;
    text << in.rdbuf();
    std::string password = text.str();
    if (password.size() > longestPassword + 2)
        return engine::Error{"the password file " + path + " is too large"};
    if (!password.empty() && password.back() == '\n') password.pop_back();
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) return engine::Error{"the password file " + path + " is empty"};
    if (password.find('\n') != std::string::npos)
        return engine::Error{"the password file " + path + " holds more than one line"};
    if (password.find('\0') != std::string::npos)
        return engine::Error{"the password file " + path + " holds a NUL byte"};
    return password;
}

engine::Result<std::optional<LiveSetup>> liveSetup(const AppOptions& o, LiveConfigFile use,
                                                   const LiveEnvironment& env) {
    Config config;
    if (use == LiveConfigFile::Read) {
        auto read = readConfig(env);
        if (!read) return read.error();
        config = read.value();
    }
    const std::string url = !o.live.empty() ? o.live : config.url ? config.url->value : "";
    if (url.empty()) {
        if (!o.liveCa.empty() || !o.livePasswordFile.empty())
            return engine::Error{"--live-ca and --live-password-file need --live"};
        return std::optional<LiveSetup>();
    }
    auto address = parseLiveAddress(url);
    if (!address)
        return engine::Error{"--live needs " + std::string(liveAddressForm) + ": " + address.error().message};

    LiveSetup setup;
    setup.address = address.value();
    setup.keepAliveSeconds = o.liveKeepAliveSeconds;
    setup.caFile = !o.liveCa.empty() ? o.liveCa : config.ca ? config.ca->value : "";
    if (!setup.caFile.empty()) {
        if (!setup.address.tls)
            return engine::Error{"a CA file is for an mqtts:// address, and " +
                                 url.substr(0, url.find("://")) + ":// has no TLS"};
        if (!std::ifstream(setup.caFile)) return engine::Error{"cannot read the CA file " + setup.caFile};
    }
    const std::string passwordFile = !o.livePasswordFile.empty() ? o.livePasswordFile
                                     : config.passwordFile       ? config.passwordFile->value
                                                                 : "";
    std::string from;
    if (!passwordFile.empty()) {
        auto password = readPasswordFile(passwordFile);
        if (!password) return password.error();
        setup.password = password.value();
        from = "the file " + passwordFile;
    } else if (env.password && !env.password->empty()) {
        setup.password = *env.password;
        from = livePasswordVariable;
    }
    if (!setup.password.empty() && setup.address.user.empty())
        return engine::Error{"the address names no user, so the password from " + from +
                             " would go unused: write the scorer's name as mqtt://USER@HOST/..."};
    return std::optional<LiveSetup>(std::move(setup));
}

}  // namespace programs
