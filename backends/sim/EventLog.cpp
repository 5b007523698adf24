/*
 * Builds event and error records, stamps each with the clock's time, and passes them to raw(),
 * which prints and keeps them as the settings ask.
 */
#include "backends/sim/EventLog.h"

#include <cmath>

namespace sim {

Json timeValue(double seconds) {
    double rounded = std::round(seconds * 1e6) / 1e6;
    // A whole number of seconds prints as an integer, 2 and not 2.0.
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
        return static_cast<std::int64_t>(rounded);
    return rounded;
}

void EventLog::raw(const Json& object) {
    // By default dump() throws on invalid UTF-8; here such bytes are replaced.
    if (out_) *out_ << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
    if (keep_) lines_.push_back(object);
}

void EventLog::event(const std::string& kind, Json fields) {
    Json line;
    line["t"] = timeValue(clock_());
    line["event"] = kind;
    for (auto& [k, v] : fields.items()) line[k] = v;
    raw(line);
}

void EventLog::error(const std::string& message, int lineNumber) {
    Json line;
    line["t"] = timeValue(clock_());
    line["error"] = message;
    line["line"] = lineNumber;
    raw(line);
}

std::vector<Json> EventLog::events(const std::string& kind) const {
    std::vector<Json> out;
    for (auto& l : lines_)
        if (l.contains("event") && l["event"] == kind) out.push_back(l);
    return out;
}

}  // namespace sim
