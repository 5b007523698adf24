#include "app/Csv.h"

namespace app::csv {

namespace {

// What a spreadsheet reads as the start of a formula, or of a cell it splits off.
bool startsAFormula(std::string_view s) {
    return !s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos;
}

}  // namespace

std::string cell(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 1);
    for (char c : text) s += c == '\0' ? std::string_view("\xEF\xBF\xBD") : std::string_view(&c, 1);
    if (startsAFormula(s)) s.insert(s.begin(), '\'');
    const bool quote = s.find_first_of(",\"\r\n") != std::string::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1);
    return out + "\"";
}

std::string cells(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ',';
        out += cell(texts[i]);
    }
    return out;
}

std::string row(const std::vector<std::string>& texts) { return cells(texts) + "\r\n"; }

}  // namespace app::csv
