#include "programs/web/WebLiveSetup.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "programs/LiveOptions.h"

namespace programs {

namespace {

using Json = nlohmann::json;

std::string field(const Json& setup, const char* name) {
    return setup.contains(name) && setup[name].is_string() ? setup[name].get<std::string>() : std::string();
}

}  // namespace

engine::Result<web::LiveFeedSettings> webLiveSettings(const std::string& setupJson) {
    const Json setup = Json::parse(setupJson, nullptr, false);
    if (!setup.is_object())
        return engine::Error{"the page's live setup is not readable; open the join link again"};
    const std::string address = field(setup, "address");
    std::string_view rest(address);
    bool tls = false;
    if (rest.substr(0, 6) == "wss://") {
        tls = true;
        rest.remove_prefix(6);
    } else if (rest.substr(0, 5) == "ws://") {
        rest.remove_prefix(5);
    } else {
        return engine::Error{std::string("the join link's address must be ") + webLiveAddressForm};
    }
    // The desktop's address rules, names and all; only the scheme and the default port differ.
    auto parsed = parseLiveAddress(std::string(tls ? "mqtts://" : "mqtt://") + std::string(rest));
    if (!parsed)
        return engine::Error{std::string("the join link's address must be ") + webLiveAddressForm + ": " +
                             parsed.error().message};
    LiveAddress a = parsed.value();
    const std::string_view authority = rest.substr(0, rest.find('/'));
    const std::size_t colon = authority.rfind(':');
    const bool hasPort =
        colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos;
    if (!hasPort) a.port = tls ? 443 : 80;
    if (a.user.empty())
        return engine::Error{"the join link's address names no scorer account (USER@ before the host)"};

    web::LiveFeedSettings s;
    s.tls = tls;
    s.host = a.host;
    s.port = a.port;
    s.user = a.user;
    s.password = field(setup, "password");
    s.venue = a.venue;
    s.table = a.table;
    if (setup.contains("keepalive")) {
        const Json& k = setup["keepalive"];
        if (!k.is_number_integer() || k.get<std::int64_t>() < 1 || k.get<std::int64_t>() > 3600)
            return engine::Error{"the join link's keep-alive must be 1 to 3600 seconds"};
        s.keepAliveSeconds = static_cast<int>(k.get<std::int64_t>());
    }
    return s;
}

}  // namespace programs
