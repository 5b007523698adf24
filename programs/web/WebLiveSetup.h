#pragma once

// The browser app's live setup: what a join link left in the page (the table's address and its
// password, kept by the page's loader), read into the live feed's settings. The address is
// ws[s]://USER@HOST[:PORT]/VENUE/TABLE, names %-escaped as in the desktop's --live address; without a port,
// 80 for ws:// and 443 for wss://, as a browser takes them.

#include <string>

#include "backends/web/WebLiveFeed.h"
#include "engine/Result.h"

namespace programs {

inline constexpr const char* webLiveAddressForm = "ws[s]://USER@HOST[:PORT]/VENUE/TABLE";

// The settings from the page's setup (JSON: address, password, keepalive), or what is wrong with
// it; the message never repeats the password.
engine::Result<web::LiveFeedSettings> webLiveSettings(const std::string& setupJson);

}  // namespace programs
