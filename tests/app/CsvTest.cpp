#include <gtest/gtest.h>

#include <string>

#include "app/Csv.h"
#include "tests/support/CaseNames.h"

namespace {

struct CellCase {
    const char* name;
    std::string text;
    std::string written;
};

class CsvCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(CsvCell, IsWrittenSoThatEveryReaderTakesItAsText) {
    EXPECT_EQ(app::csv::cell(GetParam().text), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Cells, CsvCell,
                         ::testing::Values(
                             // RFC 4180 quoting.
                             CellCase{"plain", "ANN", "ANN"}, CellCase{"empty", "", ""},
                             CellCase{"a comma", "O'NEIL, ANN", "\"O'NEIL, ANN\""},
                             CellCase{"a quote", "BOB \"THE WALL\"", "\"BOB \"\"THE WALL\"\"\""},
                             CellCase{"a line break", "ANN\r\nBOB", "\"ANN\r\nBOB\""},
                             CellCase{"blanks at its ends", " 1 2 ", "\" 1 2 \""},
                             // Formulas, as spreadsheet makers and OWASP advise: a leading apostrophe.
                             CellCase{"a hyperlink formula", "=HYPERLINK(\"http://x.test\",\"see\")",
                                      "\"'=HYPERLINK(\"\"http://x.test\"\",\"\"see\"\")\""},
                             CellCase{"a command formula", "=CMD|' /C CALC'!A0", "'=CMD|' /C CALC'!A0"},
                             CellCase{"a plus", "+SUM(1;2)", "'+SUM(1;2)"},
                             CellCase{"an at", "@SUM(A1)", "'@SUM(A1)"}, CellCase{"a minus", "-2+3", "'-2+3"},
                             CellCase{"a minus alone", "-", "'-"}, CellCase{"a negative number", "-3", "'-3"},
                             CellCase{"a tab", "\t=1+1", "'\t=1+1"},
                             CellCase{"a carriage return", "\r=1+1", "\"'\r=1+1\""},
                             CellCase{"a formula with a comma", "=1,2", "\"'=1,2\""},
                             // Not at the start, or after a blank: the text as it is.
                             CellCase{"a history row", " - - 1", "\" - - 1\""},
                             CellCase{"an inner sign", "A=B-C+D@E", "A=B-C+D@E"},
                             CellCase{"an apostrophe", "'=1", "'=1"},
                             // A NUL byte is never written.
                             CellCase{"a NUL", std::string("AN\0N", 4), "AN\xEF\xBF\xBDN"},
                             CellCase{"a NUL before a formula", std::string("\0=1", 3), "\xEF\xBF\xBD=1"}),
                         [](const ::testing::TestParamInfo<CellCase>& info) {
                             return testing_support::caseName(info.param.name);
                         });

TEST(Csv, ARowIsItsCellsCommaSeparatedWithCrlf) {
    EXPECT_EQ(app::csv::row({"1", "=2", "a,b", ""}), "1,'=2,\"a,b\",\r\n");
    EXPECT_EQ(app::csv::row({}), "\r\n");
}

}  // namespace
