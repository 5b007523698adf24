#pragma once

// The script driver's output: one JSON object per line, events as they happen, each with
// the virtual time "t" first.

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

using Json = nlohmann::ordered_json;

class EventLog {
public:
    using Clock = std::function<double()>;

    explicit EventLog(Clock clock) : clock_(std::move(clock)) {}

    // Lines go to `out` when given; every line is also kept for tests that ask for it.
    void setOutput(std::ostream* out) { out_ = out; }
    void setKeep(bool keep) { keep_ = keep; }

    void event(const std::string& kind, Json fields = Json::object());
    void error(const std::string& message, int line);
    void raw(const Json& object);

    double now() const { return clock_(); }
    const std::vector<Json>& lines() const { return lines_; }
    std::vector<Json> events(const std::string& kind) const;
    void clear() { lines_.clear(); }

private:
    Clock clock_;
    std::ostream* out_ = nullptr;
    bool keep_ = true;
    std::vector<Json> lines_;
};

// Virtual time as the driver prints it: seconds, rounded to the microsecond.
Json timeValue(double seconds);

}  // namespace sim
