#pragma once

// A command line declared once. Each option is one entry: its name, the names of the values
// it takes, what an error says it needs, its help text and how its values are read. Parsing,
// the usage text and the error messages all come from those entries, so an option added
// here is parsed, listed and checked at once.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Result.h"

namespace programs {

class OptionTable {
public:
    // Reads an option's values into wherever the option keeps them. An error's message says
    // what is wrong with them; an empty message leaves it to what the option needs.
    using Reader = std::function<engine::Status(const std::vector<std::string>& values)>;

    // What a manual page says beyond the table: its title line and its sections after OPTIONS.
    struct ManPage {
        std::string name;     // "kestrelmark", the command
        int section = 1;      // of the manual
        std::string date;     // "2027-01-03"
        std::string source;   // "kestrelmark 0.2.0"
        std::string summary;  // the NAME line after the name: "keeps the score of ..."
        std::vector<std::pair<std::string, std::string>> sections;  // {"FILES", text}, after NOTES
    };

    struct Option {
        std::string name;                 // "--frame"
        std::vector<std::string> values;  // the values' names in the usage, in order: {"S", "PATH"}
        std::string needs;                // the end of "--frame needs ...": "a whole number of ..."
        std::string help;                 // one paragraph; the usage wraps it
        Reader read;
    };

    // The usage opens with `synopsis` and `about` and closes with `notes`.
    OptionTable(std::string synopsis, std::string about, std::string notes);

    void add(Option option);
    void addFlag(std::string name, bool& on, std::string help);
    void addText(std::string name, std::string valueName, std::string needs, std::string& out,
                 std::string help);
    // One value out of a fixed set, each word standing for one value of `out`.
    template <typename T>
    void addChoice(std::string name, std::vector<std::pair<std::string, T>> choices, T& out,
                   std::string help) {
        std::vector<std::string> words;
        for (const auto& choice : choices) words.push_back(choice.first);
        add({std::move(name),
             {join(words, "|")},
             alternatives(words),
             std::move(help),
             [choices = std::move(choices), &out](const std::vector<std::string>& values) -> engine::Status {
                 for (const auto& [word, value] : choices)
                     if (values[0] == word) {
                         out = value;
                         return engine::success();
                     }
                 return engine::Error{};
             }});
    }
    // Another spelling of an option, accepted but not listed ("-h" for "--help").
    void addAlias(std::string alias, std::string name);

    // Reads arguments 1 to argc - 1 (a later option overrides an earlier one); returns the
    // first error's text, or "" when every argument was good.
    std::string parse(int argc, const char* const* argv) const;
    std::string usage() const;
    // The manual page in troff (man's macros): NAME, SYNOPSIS (the synopsis), DESCRIPTION (the
    // about text), OPTIONS (every option with its values and its aliases), NOTES (the notes,
    // a paragraph a line) and the page's own sections. A paragraph is a line of `text`.
    std::string manPage(const ManPage& page) const;

    static constexpr std::size_t width = 100;      // of the usage's lines
    static constexpr std::size_t helpColumn = 26;  // where the options' help begins

private:
    static std::string join(const std::vector<std::string>& words, const std::string& between);
    // "a or b", "a, b or c".
    static std::string alternatives(const std::vector<std::string>& words);
    const Option* find(const std::string& name) const;

    std::string synopsis_;
    std::string about_;
    std::string notes_;
    std::vector<Option> options_;
    std::vector<std::pair<std::string, std::string>> aliases_;
};

}  // namespace programs
