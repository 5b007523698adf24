#include "programs/OptionTable.h"

#include <sstream>

#include "engine/Check.h"

namespace programs {

namespace {

// Appends `text` word by word, starting at column `column` of the current line and going on
// at `indent` on new lines, so that no line passes `width` unless one word is longer.
void wrap(std::string& out, const std::string& text, std::size_t column, std::size_t indent,
          std::size_t width) {
    std::istringstream words(text);
    bool first = true;
    for (std::string word; words >> word;) {
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    out += '\n';
}

// Text as troff reads it literally: a backslash is \e, a hyphen \- (so that options copied
// from the page work), and a line that would begin with a control character begins with \&.
std::string troff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Each line of `text` a paragraph of its own, the ones after the first each after a .PP.
std::string paragraphs(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (!first) out += ".PP\n";
        out += troff(line) + "\n";
        first = false;
    }
    return out;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

OptionTable::OptionTable(std::string synopsis, std::string about, std::string notes)
    : synopsis_(std::move(synopsis)), about_(std::move(about)), notes_(std::move(notes)) {}

void OptionTable::add(Option option) {
    KESTRELMARK_CHECK(option.name.rfind("--", 0) == 0, "an option's name starts with --");
    KESTRELMARK_CHECK(!find(option.name), "an option is declared once");
    KESTRELMARK_CHECK(option.read, "an option says how its values are read");
    options_.push_back(std::move(option));
}

void OptionTable::addFlag(std::string name, bool& on, std::string help) {
    add({std::move(name), {}, {}, std::move(help), [&on](const std::vector<std::string>&) {
             on = true;
             return engine::success();
         }});
}

void OptionTable::addText(std::string name, std::string valueName, std::string needs, std::string& out,
                          std::string help) {
    add({std::move(name),
         {std::move(valueName)},
         std::move(needs),
         std::move(help),
         [&out](const std::vector<std::string>& values) {
             out = values[0];
             return engine::success();
         }});
}

void OptionTable::addAlias(std::string alias, std::string name) {
    KESTRELMARK_CHECK(find(name), "an alias names a declared option");
    aliases_.emplace_back(std::move(alias), std::move(name));
}

const OptionTable::Option* OptionTable::find(const std::string& name) const {
    std::string full = name;
    for (const auto& [alias, option] : aliases_)
        if (alias == name) full = option;
    for (const Option& o : options_)
        if (o.name == full) return &o;
    return nullptr;
}

std::string OptionTable::parse(int argc, const char* const* argv) const {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        const Option* option = find(argument);
        if (!option) return "unknown option " + argument;
        std::string complaint = option->name + " needs " + option->needs;
        std::vector<std::string> values;
        for (std::size_t n = 0; n < option->values.size(); ++n) {
            if (i + 1 >= argc) return complaint;
            values.emplace_back(argv[++i]);
        }
        engine::Status read = option->read(values);
        if (!read.ok())
            return read.error().message.empty() ? complaint : complaint + ": " + read.error().message;
    }
    return {};
}

std::string OptionTable::usage() const {
    std::string out = synopsis_ + "\n\n" + about_ + "\n\n";
    for (const Option& o : options_) {
        std::string head = "  " + o.name;
        for (const std::string& value : o.values) head += " " + value;
        head += head.size() + 2 <= helpColumn ? std::string(helpColumn - head.size(), ' ') : "  ";
        out += head;
        wrap(out, o.help, head.size(), helpColumn, width);
    }
    if (!notes_.empty()) out += "\n" + notes_;
    return out;
}

std::string OptionTable::manPage(const ManPage& page) const {
    std::string out = ".TH " + upper(page.name) + " " + std::to_string(page.section) + " \"" + page.date +
                      "\" \"" + troff(page.source) + "\" \"User Commands\"\n";
    out += ".SH NAME\n" + troff(page.name) + " \\- " + troff(page.summary) + "\n";
    // The synopsis is the usage's first line without its "usage: ", the command in bold.
    std::string synopsis = troff(synopsis_.rfind("usage: ", 0) == 0 ? synopsis_.substr(7) : synopsis_);
    const std::string command = troff(page.name);
    if (synopsis.rfind(command, 0) == 0)
        synopsis = "\\fB" + command + "\\fR" + synopsis.substr(command.size());
    out += ".SH SYNOPSIS\n" + synopsis + "\n";
    out += ".SH DESCRIPTION\n" + paragraphs(about_);
    out += ".SH OPTIONS\n";
    for (const Option& o : options_) {
        std::string head = "\\fB" + troff(o.name) + "\\fR";
        for (const std::string& value : o.values) head += " \\fI" + troff(value) + "\\fR";
        for (const auto& [alias, name] : aliases_)
            if (name == o.name) head += ", \\fB" + troff(alias) + "\\fR";
        out += ".TP\n" + head + "\n" + troff(o.help) + "\n";
    }
    if (!notes_.empty()) out += ".SH NOTES\n" + paragraphs(notes_);
    for (const auto& [title, text] : page.sections) out += ".SH " + upper(title) + "\n" + paragraphs(text);
    return out;
}

std::string OptionTable::join(const std::vector<std::string>& words, const std::string& between) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : between) + w;
    return out;
}

std::string OptionTable::alternatives(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return out;
}

}  // namespace programs
