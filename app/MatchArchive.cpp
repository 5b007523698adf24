#include "app/MatchArchive.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/Csv.h"
#include "app/FinishedSetsJson.h"
#include "app/ResultTexts.h"
#include "app/rules/Intervals.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

using rules::index;
int sideNumber(Side side) { return rules::number(side); }

Json toJsonValue(const ArchivedMatch& m) {
    Json sides = Json::array();
    for (const auto& side : m.sides) {
        Json j{{"name", side.name}};
        if (side.partner) j["partner"] = *side.partner;
        j["sets"] = side.sets;
        sides.push_back(j);
    }
    Json sets = finishedSetsJson(m.sets);
    return Json{
        {"date", m.date},
        {"time", m.time},
        {"type", m.type},
        {"setCount", m.setCount},
        {"points", m.points},
        {"sides", sides},
        {"sets", sets},
        {"toss", m.toss ? Json{{"side", sideNumber(m.toss->side)}, {"choice", m.toss->choice}} : Json()},
        {"winner", sideNumber(m.winner)},
        {"result", m.result},
        {"expedite",
         m.expedite ? Json{{"set", m.expedite->set}, {"fromPoint", m.expedite->fromPoint}} : Json()},
        {"cards", givenCardsJson(m.cards)},
        {"awarded", m.awarded},
    };
}

// The first thing wrong with an archived match's JSON, or "".
std::string problemWith(const Json& j) {
    if (!j.is_object()) return "it is not a JSON object";
    for (const char* text : {"date", "time", "type", "result"})
        if (!j.contains(text) || !j[text].is_string()) return std::string("its ") + text + " is not a text";
    for (const char* whole : {"setCount", "points"})
        if (!j.contains(whole) || !j[whole].is_number_integer())
            return std::string("its ") + whole + " is not a whole number";
    if (!j.contains("winner") || (j["winner"] != 1 && j["winner"] != 2)) return "its winner is not 1 or 2";
    if (!j.contains("sides") || !j["sides"].is_array() || j["sides"].size() != 2)
        return "it has not two sides";
    for (const Json& side : j["sides"])
        if (!side.is_object() || !side.contains("name") || !side["name"].is_string() ||
            !side.contains("sets") || !side["sets"].is_number_integer() ||
            (side.contains("partner") && !side["partner"].is_string()))
            return "a side is not a name, a partner and the sets won";
    if (!j.contains("sets") || !j["sets"].is_array()) return "its sets are not a list";
    // A set's number is one of a match's seven, its playing time one that a set clock shows.
    constexpr std::int64_t longestSeconds = longestClockUs / 1'000'000;
    auto within = [](const Json& n, std::int64_t least, std::int64_t most) {
        return wholeNumberIn(n, least, most).has_value();
    };
    for (const Json& set : j["sets"]) {
        bool good = set.is_object() && set.contains("set") && within(set["set"], 1, 7) &&
                    set.contains("score") && set["score"].is_array() && set["score"].size() == 2 &&
                    set["score"][0].is_number_integer() && set["score"][1].is_number_integer() &&
                    set.contains("seconds") && within(set["seconds"], 0, longestSeconds) &&
                    set.contains("duration") && set["duration"].is_string() && set.contains("history") &&
                    set["history"].is_array() && set["history"].size() == 2 &&
                    set["history"][0].is_string() && set["history"][1].is_string();
        if (!good) return "a set is not a number from 1 to 7, a score, a duration and two histories";
    }
    if (!j.contains("toss")) return "it has no toss";
    const Json& toss = j["toss"];
    if (!toss.is_null() &&
        (!toss.is_object() || !toss.contains("side") || (toss["side"] != 1 && toss["side"] != 2) ||
         !toss.contains("choice") || !toss["choice"].is_string()))
        return "its toss is not a side and a choice";
    // Matches archived before the expedite system have no such field.
    if (j.contains("expedite") && !j["expedite"].is_null()) {
        const Json& e = j["expedite"];
        if (!e.is_object() || !e.contains("set") || !within(e["set"], 1, 7) || !e.contains("fromPoint") ||
            !within(e["fromPoint"], 0, longestClockUs))
            return "its expedite system is not a set from 1 to 7 and a point";
    }
    // Nor cards, nor an award.
    if (j.contains("cards") && !givenCardsFromJson(j["cards"])) return "its cards are not a list of cards";
    if (j.contains("awarded") && !j["awarded"].is_boolean()) return "its award is not true or false";
    return {};
}

const std::string csvHeader = csv::row({"match",
                                        "date",
                                        "time",
                                        "type",
                                        "sets",
                                        "side 1",
                                        "side 1 partner",
                                        "side 2",
                                        "side 2 partner",
                                        "sets won 1",
                                        "sets won 2",
                                        "winner",
                                        "toss won by",
                                        "toss choice",
                                        "set",
                                        "score 1",
                                        "score 2",
                                        "duration",
                                        "seconds",
                                        "history 1",
                                        "history 2",
                                        "expedite from point",
                                        "cards",
                                        "awarded"});

// A match's rows: one for each set.
void appendCsv(std::string& out, const ArchivedMatch& m) {
    std::vector<std::string> match = {std::to_string(m.id),
                                      m.date,
                                      m.time,
                                      m.type,
                                      std::to_string(m.setCount),
                                      m.sides[0].name,
                                      m.sides[0].partner.value_or(""),
                                      m.sides[1].name,
                                      m.sides[1].partner.value_or(""),
                                      std::to_string(m.sides[0].sets),
                                      std::to_string(m.sides[1].sets),
                                      winnerName(m),
                                      m.toss ? m.sides[index(m.toss->side)].name : "",
                                      m.toss ? m.toss->choice : ""};
    // The match's cells are the same in each of its rows.
    const std::string matchCells = csv::cells(match);
    for (const auto& set : m.sets) {
        const std::optional<std::int64_t> from = expediteFromPoint(m, set.number);
        std::string cards;
        const std::array<std::string, 2> names = {m.sides[0].name, m.sides[1].name};
        for (const GivenCard& card : m.cards)
            if (card.set == set.number) cards += (cards.empty() ? "" : "; ") + cardLine(card, names);
        out += matchCells;
        out += ',';
        out +=
            csv::row({std::to_string(set.number), std::to_string(set.score[0]), std::to_string(set.score[1]),
                      set.duration, std::to_string(set.seconds), set.history[0], set.history[1],
                      from ? std::to_string(*from) : "", cards, m.awarded ? "yes" : ""});
    }
}

// A name that is not valid UTF-8 (typed by a script, or from a damaged store) is kept with
// U+FFFD for each bad byte rather than stopping the write: JSON holds only UTF-8.
std::string text(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A text as a JSON string, as text() writes it: printable ASCII by hand, with its quotes and
// backslashes escaped, and anything else (control characters, UTF-8, bytes that are not
// UTF-8) by the JSON library, which settles each case.
void appendString(std::string& out, const std::string& s) {
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!plain) {
        out += text(Json(s));
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// The JSON list's object of a match, without the separator that comes before it: the text
// of text() for the match's id followed by toJsonValue(), written straight out, as the export
// writes a hundred thousand of them.
void appendJsonObject(std::string& out, const ArchivedMatch& m) {
    auto key = [&](const char* name) {
        out += '"';
        out += name;
        out += "\":";
    };
    auto number = [&](const char* name, std::int64_t n) {
        key(name);
        out += std::to_string(n);
        out += ',';
    };
    auto string = [&](const char* name, const std::string& value) {
        key(name);
        appendString(out, value);
        out += ',';
    };
    out += '{';
    number("match", m.id);
    string("date", m.date);
    string("time", m.time);
    string("type", m.type);
    number("setCount", m.setCount);
    number("points", m.points);
    key("sides");
    out += '[';
    for (const auto& side : m.sides) {
        out += '{';
        string("name", side.name);
        if (side.partner) string("partner", *side.partner);
        key("sets");
        out += std::to_string(side.sets);
        out += "},";
    }
    out.back() = ']';
    out += ',';
    key("sets");
    out += '[';
    for (const auto& set : m.sets) {
        out += '{';
        number("set", set.number);
        key("score");
        out += '[' + std::to_string(set.score[0]) + ',' + std::to_string(set.score[1]) + "],";
        number("seconds", set.seconds);
        string("duration", set.duration);
        key("history");
        out += '[';
        appendString(out, set.history[0]);
        out += ',';
        appendString(out, set.history[1]);
        out += "]},";
    }
    if (!m.sets.empty()) out.pop_back();
    out += "],";
    key("toss");
    if (m.toss) {
        out += '{';
        number("side", sideNumber(m.toss->side));
        key("choice");
        appendString(out, m.toss->choice);
        out += "},";
    } else {
        out += "null,";
    }
    number("winner", sideNumber(m.winner));
    string("result", m.result);
    key("expedite");
    if (m.expedite) {
        out += '{';
        number("set", m.expedite->set);
        key("fromPoint");
        out += std::to_string(m.expedite->fromPoint);
        out += "},";
    } else {
        out += "null,";
    }
    key("cards");
    out += '[';
    for (const GivenCard& card : m.cards) {
        out += '{';
        number("side", sideNumber(card.side));
        string("card", rules::cardKey(card.card));
        number("set", card.set);
        key("score");
        out += '[' + std::to_string(card.score[0]) + ',' + std::to_string(card.score[1]) + "],";
        key("seconds");
        out += std::to_string(card.seconds);
        out += "},";
    }
    if (!m.cards.empty()) out.pop_back();
    out += "],";
    key("awarded");
    out += m.awarded ? "true" : "false";
    out += '}';
}

// Writes the matches as a file, a match at a time, whatever gives them.
class ExportWriter {
public:
    ExportWriter(ExportFormat format, const std::function<void(const std::string&)>& out)
        : format_(format), out_(out) {
        if (format_ == ExportFormat::Csv) out_(csvHeader);
    }
    void add(const ArchivedMatch& m) {
        chunk_.clear();
        if (format_ == ExportFormat::Csv) {
            appendCsv(chunk_, m);
        } else {
            chunk_ = written_ == 0 ? "[\n  " : ",\n  ";
            appendJsonObject(chunk_, m);
        }
        out_(chunk_);
        ++written_;
    }
    std::int64_t finish() {
        if (format_ == ExportFormat::Json) out_(written_ == 0 ? "[]\n" : "\n]\n");
        return written_;
    }

private:
    ExportFormat format_;
    const std::function<void(const std::string&)>& out_;
    std::string chunk_;
    std::int64_t written_ = 0;
};

}  // namespace

ArchivedMatch archivedMatchOf(const MatchSnapshot& s, platform::LocalDate date, platform::LocalTime time) {
    ArchivedMatch m;
    m.date = twoDigits(date.day) + "-" + twoDigits(date.month) + "-" + std::to_string(date.year);
    m.time = twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" + twoDigits(time.second);
    m.type = s.type;
    m.setCount = s.setCount;
    auto points = s.record.find(app::record::key::noOfPoints);
    if (points != s.record.end())
        if (auto* n = std::get_if<std::int64_t>(&points->second)) m.points = *n;
    for (std::size_t i = 0; i < 2; ++i) m.sides[i] = {s.sides[i].name, s.sides[i].partner, s.sides[i].sets};
    m.sets = s.sets;
    m.toss = s.toss;
    m.winner = s.winner.value_or(Side::One);
    m.result = s.board.resultMessage;
    if (s.expedite) m.expedite = ArchivedMatch::Expedite{s.expedite->set, s.expedite->fromPoint};
    m.cards = s.cards;
    m.awarded = s.awarded;
    // A match awarded in a set keeps that set as it stood then.
    if (s.awarded && s.set >= 1 && s.set <= 7 &&
        std::none_of(m.sets.begin(), m.sets.end(), [&](const auto& f) { return f.number == s.set; })) {
        const std::int64_t seconds = s.setUs / 1'000'000;
        m.sets.push_back({static_cast<int>(s.set),
                          {s.sides[0].score, s.sides[1].score},
                          seconds,
                          twoDigits(static_cast<int>(seconds / 3600)) + " : " +
                              twoDigits(static_cast<int>(seconds / 60 % 60)) + " : " +
                              twoDigits(static_cast<int>(seconds % 60)),
                          s.history});
    }
    return m;
}

std::optional<std::int64_t> expediteFromPoint(const ArchivedMatch& m, std::int64_t set) {
    if (!m.expedite) return std::nullopt;
    const auto start = rules::expediteInSet({m.expedite->set, {m.expedite->fromPoint, 0}}, set);
    if (!start) return std::nullopt;
    return start->from;
}

std::string toJson(const ArchivedMatch& m) { return text(toJsonValue(m)); }

engine::Result<ArchivedMatch> archivedMatchFromJson(const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return engine::Error{"it is not JSON"};
    if (std::string problem = problemWith(j); !problem.empty()) return engine::Error{problem};
    // The texts are moved out of the parsed value, which goes with this call.
    auto take = [](Json& t) { return std::move(t.get_ref<std::string&>()); };
    ArchivedMatch m;
    m.date = take(j["date"]);
    m.time = take(j["time"]);
    m.type = take(j["type"]);
    m.setCount = j["setCount"];
    m.points = j["points"];
    for (std::size_t i = 0; i < 2; ++i) {
        Json& side = j["sides"][i];
        m.sides[i].name = take(side["name"]);
        if (side.contains("partner")) m.sides[i].partner = take(side["partner"]);
        m.sides[i].sets = side["sets"];
    }
    for (Json& set : j["sets"])
        m.sets.push_back({set["set"].get<int>(),
                          {set["score"][0].get<std::int64_t>(), set["score"][1].get<std::int64_t>()},
                          set["seconds"],
                          take(set["duration"]),
                          {take(set["history"][0]), take(set["history"][1])}});
    if (!j["toss"].is_null())
        m.toss =
            MatchSnapshot::Toss{j["toss"]["side"] == 1 ? Side::One : Side::Two, take(j["toss"]["choice"])};
    m.winner = j["winner"] == 1 ? Side::One : Side::Two;
    m.result = take(j["result"]);
    if (j.contains("expedite") && !j["expedite"].is_null())
        m.expedite = ArchivedMatch::Expedite{j["expedite"]["set"], j["expedite"]["fromPoint"]};
    if (j.contains("cards")) m.cards = *givenCardsFromJson(j["cards"]);
    if (j.contains("awarded")) m.awarded = j["awarded"];
    return m;
}

void walkArchive(const platform::LastingStore& store, const std::function<bool(ArchivedMatch&)>& visit,
                 std::vector<std::string>* unreadable) {
    store.walk(archiveShelf, [&](const platform::LastingStore::Entry& entry) {
        auto read = archivedMatchFromJson(entry.value);
        if (!read) {
            if (unreadable)
                unreadable->push_back("archived match " + std::to_string(entry.id) +
                                      " cannot be read: " + read.error().message);
            return true;
        }
        read.value().id = entry.id;
        return visit(read.value());
    });
}

std::vector<ArchivedMatch> archivedMatches(const platform::LastingStore& store,
                                           std::vector<std::string>* unreadable) {
    std::vector<ArchivedMatch> matches;
    walkArchive(
        store,
        [&](ArchivedMatch& m) {
            matches.push_back(std::move(m));
            return true;
        },
        unreadable);
    return matches;
}

std::vector<ArchivedMatch> archivedPage(const platform::LastingStore& store, std::size_t n,
                                        platform::LastingStore::Id below,
                                        std::vector<std::string>* unreadable) {
    std::vector<ArchivedMatch> page;
    // A page of entries at a time, for those that cannot be read.
    while (page.size() < n) {
        const std::size_t wanted = n - page.size();
        std::vector<platform::LastingStore::Entry> entries = store.newest(archiveShelf, wanted, below);
        for (const auto& entry : entries) {
            auto read = archivedMatchFromJson(entry.value);
            if (read) {
                read.value().id = entry.id;
                page.push_back(std::move(read.value()));
            } else if (unreadable) {
                unreadable->push_back("archived match " + std::to_string(entry.id) +
                                      " cannot be read: " + read.error().message);
            }
        }
        if (entries.size() < wanted) break;
        below = entries.back().id;
    }
    return page;
}

std::string resumeClockJson(std::int64_t clockUs, std::int64_t timeOutLeftUs, std::int64_t playUs,
                            std::int64_t breakLeftUs) {
    return "{\"clockUs\":" + std::to_string(clockUs) + ",\"timeOutLeftUs\":" + std::to_string(timeOutLeftUs) +
           ",\"playUs\":" + std::to_string(playUs) + ",\"breakLeftUs\":" + std::to_string(breakLeftUs) + "}";
}

std::optional<engine::Result<MatchSnapshot>> matchToResume(const platform::LastingStore& store) {
    std::optional<std::string> text = store.find(resumeShelf, resumeId);
    if (!text) return std::nullopt;
    engine::Result<MatchSnapshot> snapshot = snapshotFromJson(*text);
    std::optional<std::string> clocks = store.find(resumeShelf, resumeClockId);
    if (!snapshot || !clocks) return snapshot;
    const Json j = Json::parse(*clocks, nullptr, false);
    if (!j.is_object() || !j.contains("clockUs") || !j.contains("timeOutLeftUs")) return snapshot;
    auto clock = wholeNumberIn(j["clockUs"], 0, longestClockUs);
    auto left = wholeNumberIn(j["timeOutLeftUs"], -longestClockUs, 60'000'000);
    if (!clock || !left) return snapshot;
    BoardState board = snapshot.value().board;
    board.clockUs = *clock;
    board.timeOutLeftUs = *left;
    if (j.contains("playUs"))
        if (auto play = wholeNumberIn(j["playUs"], 0, longestClockUs)) board.expedite.playUs = *play;
    if (j.contains("breakLeftUs"))
        if (auto left = wholeNumberIn(j["breakLeftUs"], 0, rules::practiceUs)) board.breakLeftUs = *left;
    return snapshotOf(std::move(snapshot.value().record), std::move(board));
}

void forgetMatchToResume(platform::LastingStore& store) {
    store.erase(resumeShelf, resumeId);
    store.erase(resumeShelf, resumeClockId);
}

std::string dateAndTime(const ArchivedMatch& m) { return m.date + " " + m.time.substr(0, 5); }

std::string matchBetween(const ArchivedMatch& m) {
    return matchBetween(m.sides[0].name, m.sides[1].name, m.sides[0].sets, m.sides[1].sets);
}

std::string tossLine(const ArchivedMatch& m) {
    if (!m.toss) return {};
    std::int64_t choice = m.toss->choice == "serve"     ? 1
                          : m.toss->choice == "receive" ? 2
                          : m.toss->choice == "court"   ? 3
                                                        : 0;
    return app::tossLine(m.sides[index(m.toss->side)].name, choice).value_or("");
}

std::string winnerName(const ArchivedMatch& m) { return m.sides[index(m.winner)].name; }

std::string exportMatches(const std::vector<ArchivedMatch>& matches, ExportFormat format) {
    std::string file;
    const std::function<void(const std::string&)> out = [&](const std::string& chunk) { file += chunk; };
    ExportWriter writer(format, out);
    for (const ArchivedMatch& m : matches) writer.add(m);
    writer.finish();
    return file;
}

std::int64_t exportArchive(const platform::LastingStore& store, ExportFormat format,
                           const std::function<void(const std::string&)>& out,
                           std::vector<std::string>* unreadable) {
    ExportWriter writer(format, out);
    walkArchive(
        store,
        [&](const ArchivedMatch& m) {
            writer.add(m);
            return true;
        },
        unreadable);
    return writer.finish();
}

}  // namespace app
