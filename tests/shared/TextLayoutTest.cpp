// The layout every backend gives a text, against a font whose every character is half its
// size wide and whose lines are its size tall.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "backends/shared/TextLayout.h"
#include "engine/Utf8.h"

namespace shared {

// A run as a failing case shows it.
void PrintTo(const DirectionRun& run, std::ostream* os) {
    *os << (run.rightToLeft ? "right to left" : "left to right") << " \"" << run.text << "\"";
    if (run.script) *os << " (" << run.script << ")";
}

}  // namespace shared

namespace {

using shared::TextRequest;

class HalfWidthFont final : public shared::TextMeasure {
public:
    int width(std::string_view text, int pixelSize, bool bold) override {
        ++calls;
        return static_cast<int>(engine::utf8::characterCount(text)) * pixelSize / 2 + (bold ? 1 : 0);
    }
    int lineHeight(int pixelSize, bool) override { return pixelSize; }
    int calls = 0;
};

struct Case {
    const char* name;
    TextRequest request;
    int size;  // after fitting
    std::vector<std::string> lines;
};

class TextLayoutTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextLayoutTest, FitsItsBox) {
    const Case& c = GetParam();
    HalfWidthFont font;
    shared::TextLayout layout = shared::layOutText(c.request, font);
    EXPECT_EQ(layout.pixelSize, c.size);
    EXPECT_EQ(layout.lines, c.lines);
    EXPECT_EQ(layout.height, c.size * static_cast<int>(c.lines.size()));
    ASSERT_EQ(layout.widths.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(layout.widths[i], c.lines[i].empty() ? 0 : font.width(c.lines[i], c.size, c.request.bold))
            << i;
        if (c.request.boxWidth > 0) {
            EXPECT_LE(layout.widths[i], c.request.boxWidth) << i;
        }
    }
}

using engine::Align;
INSTANTIATE_TEST_SUITE_P(
    Texts, TextLayoutTest,
    ::testing::Values(
        Case{"FitsAsItIs", {"GO", 40, true, Align::Centre, 200, 60}, 40, {"GO"}},
        Case{"NoBoxNoLimit",
             {"A long caption with no box", 20, false, Align::Left, 0, 0},
             20,
             {"A long caption with no box"}},
        // 10 characters at 40 px are 200 px in a box of 100 with room for one line: half the size.
        Case{"OneLineBoxMakesItSmaller",
             {"PLAYER ONE", 40, false, Align::Centre, 100, 40},
             20,
             {"PLAYER ONE"}},
        // A box with room for two lines wraps between the words first.
        Case{"TallBoxWraps", {"PLAYER ONE", 40, false, Align::Centre, 140, 90}, 40, {"PLAYER", "ONE"}},
        // Three lines of 30 px are too tall for 60 px (with its tenth to spare, 66): smaller
        // until three lines fit.
        Case{"WrapsAndShrinksUntilTheLinesFitTheHeight",
             {"ABCDEF ABCDEF ABCDEF", 30, false, Align::Left, 100, 60},
             22,
             {"ABCDEF", "ABCDEF", "ABCDEF"}},
        // A word wider than the box is never broken: the text is made smaller until it fits.
        Case{"AWordWiderThanTheBoxShrinks", {"TIMEOUT", 40, false, Align::Centre, 70, 100}, 20, {"TIMEOUT"}},
        Case{"LineBreaksBreak", {"Zoe\nBob", 20, false, Align::Centre, 400, 100}, 20, {"Zoe", "Bob"}},
        Case{"ALeadingBreakIsAnEmptyLine",
             {"\nDownload it", 20, false, Align::Left, 400, 100},
             20,
             {"", "Download it"}},
        Case{"ATrailingBreakAddsNoLine", {"Zoe\n", 20, false, Align::Left, 400, 100}, 20, {"Zoe"}},
        // Never below a third of its size (and 6 px), however little room there is: what does
        // not fit then is cut, and ends in an ellipsis.
        Case{"NeverBelowItsSmallestShareAndCut",
             {"MMMMMMMMMMMMMMMMMMMM", 40, false, Align::Centre, 20, 10},
             14,
             {"M\xe2\x80\xa6"}},
        Case{"WrappedLinesCutAfterTheLastTheBoxHolds",
             {"aaaa bbbb cccc dddd eeee ffff gggg hhhh", 12, false, Align::Left, 30, 12},
             6,
             {"aaaa bbbb", "cccc dddd\xe2\x80\xa6"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TextLayout, AnEmptyTextHasNoLines) {
    HalfWidthFont font;
    shared::TextLayout layout = shared::layOutText({"", 28, false, Align::Centre, 100, 40}, font);
    EXPECT_TRUE(layout.lines.empty());
    EXPECT_EQ(font.calls, 0);
}

TEST(TextLayout, WrappingKeepsWordsWholeAndBlanksOut) {
    HalfWidthFont font;
    // 10 px characters in lines of 60 px: six characters a line.
    EXPECT_EQ(shared::wrapText("ab cd  ef ghijklmn o", 60, 20, false, font),
              (std::vector<std::string>{"ab cd", "ef", "ghijklmn", "o"}));
    EXPECT_EQ(shared::wrapText("ab cd ef", 0, 20, false, font), (std::vector<std::string>{"ab cd ef"}));
}

// A line cut into the runs of one direction each: what a run is, in the order drawn from the left.
struct RunsCase {
    const char* name;
    const char* line;
    std::vector<shared::DirectionRun> runs;
};

class DirectionRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(DirectionRunsTest, CutsTheLineWhereItsDirectionChanges) {
    EXPECT_EQ(shared::directionRuns(GetParam().line), GetParam().runs);
}

// Arabic "Muhammad Ali", Hebrew "David", and the Latin around them.
#define MUHAMMAD "\xd9\x85\xd8\xad\xd9\x85\xd8\xaf"
#define ALI "\xd8\xb9\xd9\x84\xd9\x8a"
#define DAVID "\xd7\x93\xd7\x95\xd7\x93"
INSTANTIATE_TEST_SUITE_P(
    Lines, DirectionRunsTest,
    ::testing::Values(
        RunsCase{"LatinIsOneRun", "ANN 3 - 2 BOB", {{"ANN 3 - 2 BOB", false, nullptr}}},
        RunsCase{"AnEmptyLineIsOneRun", "", {{"", false, nullptr}}},
        RunsCase{"AnArabicNameIsOneRun", MUHAMMAD, {{MUHAMMAD, true, "Arab"}}},
        RunsCase{"BlanksBetweenItsWordsBelongToIt", MUHAMMAD " " ALI, {{MUHAMMAD " " ALI, true, "Arab"}}},
        RunsCase{"TheTextsAroundANameAreRunsOfTheirOwn",
                 "ANN 3 - 2 " MUHAMMAD ", 1st set",
                 {{"ANN 3 - 2 ", false, nullptr}, {MUHAMMAD, true, "Arab"}, {", 1st set", false, nullptr}}},
        RunsCase{"DigitsAndBlanksAfterANameGoWithWhatFollows",
                 MUHAMMAD " 11",
                 {{MUHAMMAD, true, "Arab"}, {" 11", false, nullptr}}},
        RunsCase{"HebrewIsShapedAsHebrew", DAVID " - " ALI, {{DAVID " - " ALI, true, "Hebr"}}},
        RunsCase{"ALatinLetterEndsTheRun",
                 ALI "x" DAVID,
                 {{ALI, true, "Arab"}, {"x", false, nullptr}, {DAVID, true, "Hebr"}}},
        RunsCase{"BytesThatAreNotUtf8StayInTheirRun", ALI "\xff" ALI, {{ALI "\xff" ALI, true, "Arab"}}}),
    [](const ::testing::TestParamInfo<RunsCase>& info) { return std::string(info.param.name); });

}  // namespace
