#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "programs/OptionTable.h"
#include "tests/support/CaseNames.h"

namespace {

using programs::OptionTable;

enum class Shape { None, Round, Square };

// A small table with one option of each sort.
struct Options {
    bool loud = false;
    std::string name;
    Shape shape = Shape::None;
    int count = 0;
    std::string from, to;

    OptionTable table() {
        OptionTable t("usage: probe [options]", "Probes the table.", "Notes close the usage.\n");
        t.addFlag("--loud", loud, "speak up");
        t.addText("--name", "NAME", "a name", name, "the name");
        t.addChoice("--shape", {{"round", Shape::Round}, {"square", Shape::Square}}, shape, "the shape");
        t.add(
            {"--count", {"N"}, "a count from 1 to 9", "how many", [this](const std::vector<std::string>& v) {
                 if (v[0].size() != 1 || v[0][0] < '1' || v[0][0] > '9')
                     return engine::Status(engine::Error{v[0] == "0" ? "none is too few" : ""});
                 count = v[0][0] - '0';
                 return engine::success();
             }});
        t.add({"--move", {"FROM", "TO"}, "two places", "a move", [this](const std::vector<std::string>& v) {
                   from = v[0];
                   to = v[1];
                   return engine::success();
               }});
        t.addAlias("-l", "--loud");
        return t;
    }
    std::string parse(std::vector<const char*> args) {
        args.insert(args.begin(), "probe");
        return table().parse(static_cast<int>(args.size()), args.data());
    }
};

TEST(OptionTable, ReadsEachSortOfOptionAndALaterOneWins) {
    Options o;
    EXPECT_EQ(o.parse({"-l", "--name", "ann", "--shape", "square", "--count", "3", "--move", "a1", "b2",
                       "--count", "4"}),
              "");
    EXPECT_TRUE(o.loud);
    EXPECT_EQ(o.name, "ann");
    EXPECT_EQ(o.shape, Shape::Square);
    EXPECT_EQ(o.count, 4);
    EXPECT_EQ(o.from, "a1");
    EXPECT_EQ(o.to, "b2");
}

TEST(OptionTable, AValueMayLookLikeAnOption) {
    Options o;
    EXPECT_EQ(o.parse({"--name", "--loud"}), "");
    EXPECT_EQ(o.name, "--loud");
    EXPECT_FALSE(o.loud);
}

struct ErrorCase {
    std::vector<const char*> args;
    const char* error;
};

class OptionTableErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OptionTableErrors, SayWhatTheOptionNeeds) {
    Options o;
    EXPECT_EQ(o.parse(GetParam().args), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OptionTableErrors,
    ::testing::Values(ErrorCase{{"--quiet"}, "unknown option --quiet"},
                      ErrorCase{{"loud"}, "unknown option loud"},
                      ErrorCase{{"--name"}, "--name needs a name"},
                      ErrorCase{{"--shape", "oval"}, "--shape needs round or square"},
                      ErrorCase{{"--count", "x"}, "--count needs a count from 1 to 9"},
                      ErrorCase{{"--count", "0"}, "--count needs a count from 1 to 9: none is too few"},
                      ErrorCase{{"--move", "a1"}, "--move needs two places"},
                      // The first error is the one told, even when a later argument is good.
                      ErrorCase{{"--name", "ann", "--shape", "oval", "--quiet"},
                                "--shape needs round or square"}),
    [](const auto& info) { return testing_support::caseName(info.param.args[0], info.index); });

TEST(OptionTable, UsageListsEveryOptionOnceWithItsValuesButNoAlias) {
    Options o;
    std::string usage = o.table().usage();
    EXPECT_EQ(usage.rfind("usage: probe [options]\n\nProbes the table.\n\n", 0), 0u) << usage;
    for (const char* head :
         {"  --loud ", "  --name NAME ", "  --shape round|square ", "  --count N ", "  --move FROM TO "}) {
        std::size_t at = usage.find(head);
        EXPECT_NE(at, std::string::npos) << head;
        EXPECT_EQ(usage.find(head, at + 1), std::string::npos) << head;
    }
    EXPECT_EQ(usage.find(" -l"), std::string::npos);
    EXPECT_EQ(usage.substr(usage.size() - 24), "\nNotes close the usage.\n");
}

TEST(OptionTable, UsageWrapsLongHelpAtTheHelpColumn) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    bool on = false;
    OptionTable t("usage: probe", "About.", "");
    t.addFlag("--a-rather-long-option-name", on, words);
    std::istringstream lines(t.usage());
    std::vector<std::string> helpLines;
    for (std::string line; std::getline(lines, line);)
        if (line.find("word") != std::string::npos) helpLines.push_back(line);
    ASSERT_GT(helpLines.size(), 3u);
    // A head too long for the column leaves two blanks before its help.
    EXPECT_EQ(helpLines[0].rfind("  --a-rather-long-option-name  word0 ", 0), 0u);
    std::string rejoined;
    for (std::size_t i = 0; i < helpLines.size(); ++i) {
        EXPECT_LE(helpLines[i].size(), OptionTable::width) << helpLines[i];
        if (i > 0) {
            EXPECT_EQ(helpLines[i].find_first_not_of(' '), OptionTable::helpColumn) << helpLines[i];
            rejoined += " " + helpLines[i].substr(OptionTable::helpColumn);
        }
    }
    EXPECT_NE(rejoined.find("word59"), std::string::npos) << "no word is lost";
}

TEST(OptionTable, TheManualPageListsEveryOptionWithItsValuesAndAliasesAsTroff) {
    Options o;
    OptionTable t = o.table();
    std::string page =
        t.manPage({"probe", 1, "2027-01-03", "probe 1.2.3", "probes a table", {{"Files", "a\nb"}}});
    EXPECT_EQ(
        page.rfind(".TH PROBE 1 \"2027-01-03\" \"probe 1.2.3\" \"User Commands\"\n.SH NAME\nprobe \\- probes "
                   "a table\n"
                   ".SH SYNOPSIS\n\\fBprobe\\fR [options]\n.SH DESCRIPTION\nProbes the table.\n.SH OPTIONS\n",
                   0),
        0u)
        << page;
    for (const char* head : {".TP\n\\fB\\-\\-loud\\fR, \\fB\\-l\\fR\nspeak up\n",
                             ".TP\n\\fB\\-\\-name\\fR \\fINAME\\fR\nthe name\n",
                             ".TP\n\\fB\\-\\-shape\\fR \\fIround|square\\fR\n",
                             ".TP\n\\fB\\-\\-move\\fR \\fIFROM\\fR \\fITO\\fR\na move\n"})
        EXPECT_NE(page.find(head), std::string::npos) << head << "\nin\n" << page;
    EXPECT_NE(page.find(".SH NOTES\nNotes close the usage.\n"), std::string::npos) << page;
    EXPECT_EQ(page.substr(page.size() - 18), ".SH FILES\na\n.PP\nb\n") << page;
}

TEST(OptionTable, TheManualPageKeepsTextThatTroffWouldReadAsItsOwn) {
    bool on = false;
    OptionTable t("usage: probe", ".a line that starts as a request", "'quoted first\nback\\slash -x\n");
    t.addFlag("--flag", on, ".also here");
    std::string page = t.manPage({"probe", 1, "2027-01-03", "probe 1", "probes", {}});
    // A line that starts with . or ' would be a request; a backslash an escape; a hyphen a
    // hyphen, which man may print as a dash that a pasted option cannot use.
    for (const char* kept : {"\n\\&.a line that starts as a request\n", "\n\\&.also here\n",
                             "\n\\&'quoted first\n", "\nback\\eslash \\-x\n"})
        EXPECT_NE(page.find(kept), std::string::npos) << kept << "\nin\n" << page;
}

}  // namespace
