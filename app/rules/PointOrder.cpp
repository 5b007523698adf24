#include "app/rules/PointOrder.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

namespace app::rules {

namespace {

// The row's words, between blanks. Split by hand: a string stream would bring the whole
// stream library into the browser's build.
std::vector<std::string> items(const std::string& row) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    std::vector<std::string> out;
    for (std::size_t start = row.find_first_not_of(blanks); start != std::string::npos;) {
        std::size_t end = row.find_first_of(blanks, start);
        out.push_back(row.substr(start, end - start));
        start = end == std::string::npos ? end : row.find_first_not_of(blanks, end);
    }
    return out;
}

// A count of points: a whole number from 1 on, digits only.
bool count(const std::string& item, std::int64_t& out) {
    if (item.empty() || item[0] == '0') return false;
    auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), out);
    return error == std::errc() && end == item.data() + item.size();
}

}  // namespace

std::vector<PlayedPoint> playedPoints(const std::string& rowA, const std::string& rowB) {
    std::vector<std::string> a = items(rowA), b = items(rowB);
    std::vector<PlayedPoint> out;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        std::int64_t n = 0;
        if (b[i] == "-" && count(a[i], n))
            out.push_back({Side::One, n});
        else if (a[i] == "-" && count(b[i], n))
            out.push_back({Side::Two, n});
        else
            break;
    }
    return out;
}

std::vector<Side> standingPoints(const std::vector<PlayedPoint>& played, std::int64_t a, std::int64_t b) {
    // From the last point back: the first point met for each count is the latest one.
    std::set<std::int64_t> taken[2];
    std::vector<Side> out;
    for (auto it = played.rbegin(); it != played.rend(); ++it) {
        int i = it->side == Side::One ? 0 : 1;
        std::int64_t score = i == 0 ? a : b;
        if (it->count > score || !taken[i].insert(it->count).second) continue;
        out.push_back(it->side);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

Set setOfRows(SetRules rules, const std::string& rowA, const std::string& rowB,
              std::array<std::int64_t, 2> score) {
    return Set(rules, score, standingPoints(playedPoints(rowA, rowB), score[0], score[1]));
}

Rows rowsAfterPoint(Rows rows, Side side, std::int64_t count) {
    rows[index(side)] += " " + std::to_string(count);
    rows[index(other(side))] += " -";
    return rows;
}

Rows rowsAfterTakeBack(Rows rows, Side side, std::int64_t count) {
    const std::string item = " " + std::to_string(count), otherItem = " -";
    std::string& mine = rows[index(side)];
    std::string& theirs = rows[index(other(side))];
    if (!mine.ends_with(item) || !theirs.ends_with(otherItem)) return rows;
    mine.resize(mine.size() - item.size());
    theirs.resize(theirs.size() - otherItem.size());
    return rows;
}

}  // namespace app::rules
