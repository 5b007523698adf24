#pragma once

// Today's date and the time of day where the program runs, in the local time zone (the
// browser's, in a page).

#include <ctime>

#include "platform/Device.h"

namespace shared {

inline std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

inline platform::LocalDate today() {
    std::tm local = localNow();
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

inline platform::LocalTime timeOfDay() {
    std::tm local = localNow();
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace shared
