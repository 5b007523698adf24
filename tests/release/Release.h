#pragma once

// What the release tests share: the project's version as the top CMakeLists.txt's project()
// says it, and the Debian package that ctest's Release.PackageIsMade made from this build
// (KESTRELMARK_PACKAGE), unpacked with dpkg -x into a fresh folder tree, as a user's machine
// would have it after installing it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Command.h"

namespace release_tests {

namespace fs = std::filesystem;
using testing_support::CommandOutput;
using testing_support::runCommand;

// The text in single quotes for /bin/sh.
std::string quoted(const std::string& text);

// "0.2.0": the VERSION of `project(kestrelmark VERSION ...)` in the top CMakeLists.txt, or
// "" when it has none.
std::string projectVersion();

// The file's whole text; "" when it cannot be read.
std::string readText(const fs::path& file);

// The text of a gzip-compressed file.
std::string gunzipped(const fs::path& file);

std::vector<std::string> linesOf(const std::string& text);

// The package's files under root(), unpacked afresh for each test and removed after it.
class UnpackedPackage : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const fs::path& root() const { return root_; }
    fs::path program() const { return root_ / "usr/bin/kestrelmark"; }
    fs::path share() const { return root_ / "usr/share"; }

private:
    fs::path root_;
};

}  // namespace release_tests
