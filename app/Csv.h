#pragma once

// The one CSV writer of the project: every CSV file it makes (the archive's export, the file
// MATCHES -> SHARE sends) is written cell by cell through here.
//
// Quoting is RFC 4180's: a cell with a comma, a quote or a line break goes in quotes, its
// quotes doubled; a cell that starts or ends with a blank is quoted too, so that no reader
// trims it. Rows end with CRLF.
//
// A cell is also made safe to open in a spreadsheet, as spreadsheet makers and OWASP advise
// against formula injection: a cell that begins with = + - @, a TAB or a CR would be taken
// for a formula (or start one), so it gets a leading apostrophe, which spreadsheets read as
// "this cell is text" ("=SUM(A1)" is written '=SUM(A1)). Cells that begin with a minus sign
// are marked the same way, a negative number included ("-3" is written '-3); a cell that
// begins with a blank, as a point history " - - 1" does, is not. A NUL byte, which many
// readers take for the end of the file, is never written: it becomes U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace app::csv {

// A cell as the file holds it.
std::string cell(std::string_view text);
// The cells comma-separated, without a line end: a part of a row.
std::string cells(const std::vector<std::string>& cells);
// The cells as one row, comma-separated, with its CRLF.
std::string row(const std::vector<std::string>& cells);

}  // namespace app::csv
