#include "app/scoreboard/ScoreFlowChart.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "app/MatchRecord.h"
#include "app/rules/PointOrder.h"
#include "engine/ElementBuilders.h"
#include "engine/Runtime.h"

namespace app::scoreboard {

using app::record::Side;
namespace key = app::record::key;

namespace {

constexpr engine::Color lineColour{0xa9, 0xb8, 0xcc, 255};
// A lead of this many points fills half the chart's height; a bigger one scales it down.
constexpr std::int64_t fullLead = 5;

// "11 : 7" as the set records write it.
bool parseScore(const std::string& text, std::int64_t& a, std::int64_t& b) {
    std::size_t colon = text.find(" : ");
    if (colon == std::string::npos) return false;
    auto number = [](const std::string& s, std::int64_t& out) {
        auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
        return error == std::errc() && end == s.data() + s.size() && out >= 0;
    };
    return number(text.substr(0, colon), a) && number(text.substr(colon + 3), b);
}

void drawChart(engine::Element& chart, const std::string& rowA, const std::string& rowB,
               const std::string& score);

}  // namespace

void ScoreFlowCharts::bind(engine::Binder& b) {
    for (int k = 1; k <= 7; ++k) {
        const std::string n = std::to_string(k);
        b.element("flowChart" + n, charts_[k - 1]);
        b.label("finalSet" + n + "AScore", rowsA_[k - 1]);
        b.label("finalSet" + n + "BScore", rowsB_[k - 1]);
        b.label("scoreShare" + n, scores_[k - 1]);
    }
    b.label("flowLegend1", legendOne_);
    b.label("flowLegend2", legendTwo_);
}

void ScoreFlowCharts::draw(const std::string& nameOne, const std::string& nameTwo) {
    legendOne_->setText("\u25b2 " + nameOne);
    legendTwo_->setText("\u25bc " + nameTwo);
    for (std::size_t k = 0; k < charts_.size(); ++k)
        drawChart(*charts_[k], rowsA_[k]->text(), rowsB_[k]->text(), scores_[k]->text());
}

void ScoreFlowChart::onEnable() {
    engine::SettingsStore& store = runtime().store();
    charts_.draw(store.getString(key::Team1Name), store.getString(key::Team2Name));
}

namespace {

void drawChart(engine::Element& chart, const std::string& rowA, const std::string& rowB,
               const std::string& score) {
    while (chart.childCount()) chart.releaseChild(*chart.child(chart.childCount() - 1));
    std::int64_t a = std::numeric_limits<std::int64_t>::max(), b = a;
    // A set's points are those of its final score; without one, every point of its history.
    if (!parseScore(score, a, b)) a = b = std::numeric_limits<std::int64_t>::max();
    std::vector<Side> points = app::rules::standingPoints(app::rules::playedPoints(rowA, rowB), a, b);
    if (points.empty()) return;

    std::vector<std::int64_t> lead;
    std::int64_t d = 0, most = fullLead;
    for (Side s : points) {
        d += s == Side::One ? 1 : -1;
        lead.push_back(d);
        most = std::max(most, std::abs(d));
    }
    const engine::Rect box = chart.rect();
    const float middle = box.h / 2;
    engine::build::panel(chart, {0, middle - 0.5f, box.w, 1}, lineColour, 0);
    const float step = box.w / static_cast<float>(lead.size());
    const float barWidth = std::max(1.0f, step - std::min(1.0f, step / 4));
    for (std::size_t i = 0; i < lead.size(); ++i) {
        if (lead[i] == 0) continue;
        float height = (middle - 1) * static_cast<float>(std::abs(lead[i])) / static_cast<float>(most);
        float y = lead[i] > 0 ? middle - height : middle;
        engine::build::panel(chart, {step * static_cast<float>(i), y, barWidth, height},
                             lead[i] > 0 ? ScoreFlowCharts::aheadOne : ScoreFlowCharts::aheadTwo, 0);
    }
}

}  // namespace

}  // namespace app::scoreboard
