#include "tests/release/Release.h"

#include <stdlib.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace release_tests {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string projectVersion() {
    static const std::regex line(R"(project\(kestrelmark VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )])");
    std::smatch m;
    const std::string text = readText(fs::path(KESTRELMARK_SOURCE_DIR) / "CMakeLists.txt");
    return std::regex_search(text, m, line) ? m[1].str() : std::string();
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string gunzipped(const fs::path& file) {
    CommandOutput o = runCommand("gzip -dc " + quoted(file.string()));
    EXPECT_EQ(o.code, 0) << file << " is not gzip-compressed";
    return o.out;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void UnpackedPackage::SetUp() {
    ASSERT_TRUE(fs::is_regular_file(KESTRELMARK_PACKAGE))
        << KESTRELMARK_PACKAGE << " is missing: ctest makes it in Release.PackageIsMade (cpack -G DEB)";
    std::string pattern = (fs::temp_directory_path() / "kestrelmark-package-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    CommandOutput unpacked =
        runCommand("dpkg -x " + quoted(KESTRELMARK_PACKAGE) + " " + quoted(root_.string()) + " 2>&1");
    ASSERT_EQ(unpacked.code, 0) << unpacked.out;
}

void UnpackedPackage::TearDown() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
}

}  // namespace release_tests
