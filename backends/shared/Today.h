#pragma once

// Today's date where the program runs, in the local time zone (the browser's, in a page).

#include <ctime>

#include "platform/Device.h"

namespace shared {

inline platform::LocalDate today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace shared
