// The Debian package as a user gets it: unpacked into a fresh folder tree, the program runs
// from there on the scenes it brought; its dependencies are the packages of what it links
// and of what it loads; lintian, desktop-file-validate and appstreamcli find nothing wrong;
// and it holds nothing of a user's, so that upgrading or removing it leaves the user's store.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "tests/release/Release.h"

namespace release_tests {
namespace {

using PackageTest = UnpackedPackage;

const char* const script = KESTRELMARK_SOURCE_DIR "/tests/fixtures/scripts/whole-app.txt";

TEST_F(PackageTest, TheUnpackedProgramRunsAScriptOnTheScenesItBrought) {
    CommandOutput version = runCommand(quoted(program().string()) + " --version");
    EXPECT_EQ(version.code, 0) << version.out;

    // Run from a folder that has no scenes, with the cache in one place, so that the output,
    // which names the cache, is the same for the built program and the unpacked one.
    const fs::path cache = root() / "cache";
    auto headless = [&](const fs::path& binary, const std::string& scriptFile) {
        fs::remove_all(cache);
        fs::create_directory(cache);
        return runCommand("cd " + quoted(root().string()) + " && " + quoted(binary.string()) +
                          " --headless --date 2026-12-22 --cache " + quoted(cache.string()) + " --script " +
                          quoted(scriptFile) + " 2>/dev/null");
    };
    CommandOutput installed = headless(program(), script);
    EXPECT_EQ(installed.code, 0);
    EXPECT_EQ(installed.out.find("\"error\""), std::string::npos) << installed.out;
    CommandOutput built = headless(KESTRELMARK_BINARY, script);
    EXPECT_EQ(installed.out, built.out) << "the unpacked program runs the app as the built one does";

    // The scenes it reads are the unpacked ones, found from its own folder: with one of them
    // gone, the error names it there (the built program's scenes are still on this machine).
    const fs::path splash = share() / "kestrelmark/scenes/Splash.json";
    ASSERT_TRUE(fs::is_regular_file(splash));
    fs::remove(splash);
    std::ofstream(root() / "frame.txt") << "frames 1\n";
    CommandOutput missing = headless(program(), (root() / "frame.txt").string());
    EXPECT_NE(missing.out.find(splash.string() + ": cannot be read"), std::string::npos) << missing.out;
}

// The package names of the Depends field, alternatives included ("a (>= 1) | b" gives a and b).
std::set<std::string> dependsOn(const std::string& field) {
    static const std::regex name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
    std::set<std::string> out;
    for (std::sregex_iterator m(field.begin(), field.end(), name), end; m != end; ++m)
        out.insert((*m)[1].str());
    return out;
}

// The Debian package that holds `file`, or "" when none does. dpkg knows a library by the path
// its package installed it at, which on a merged-/usr machine may be the other of /lib and
// /usr/lib.
std::string packageOf(const std::string& file) {
    for (const std::string& path : {file, file.rfind("/usr/", 0) == 0 ? file.substr(4) : "/usr" + file}) {
        CommandOutput owner = runCommand("dpkg -S " + quoted(path) + " 2>/dev/null");
        if (owner.code == 0) return owner.out.substr(0, owner.out.find_first_of(":,"));
    }
    return {};
}

TEST_F(PackageTest, ItDependsOnThePackagesOfTheLibrariesItLinksAndOfTheFontAndTheLibraryItLoads) {
    CommandOutput field = runCommand("dpkg-deb -f " + quoted(KESTRELMARK_PACKAGE) + " Depends");
    ASSERT_EQ(field.code, 0);
    const std::set<std::string> depends = dependsOn(field.out);
    EXPECT_TRUE(depends.count("fonts-dejavu-core")) << "the font is loaded through fontconfig: " << field.out;
    EXPECT_TRUE(depends.count("libmosquitto1"))
        << "libmosquitto is loaded when live scores start: " << field.out;
    EXPECT_TRUE(depends.count("libflite1")) << "flite is loaded when the call is first said: " << field.out;
    for (const std::string& package : depends) {
        CommandOutput known = runCommand("dpkg-query -W " + quoted(package) + " >/dev/null 2>&1");
        EXPECT_EQ(known.code, 0) << package << " is not one of this Debian's packages";
    }

    // Every library the program links by name (its NEEDED entries) comes from a package that
    // the package depends on.
    CommandOutput needed = runCommand("objdump -p " + quoted(program().string()));
    CommandOutput resolved = runCommand("ldd " + quoted(program().string()));
    ASSERT_EQ(needed.code, 0);
    ASSERT_EQ(resolved.code, 0);
    static const std::regex neededLine(R"(^\s*NEEDED\s+(\S+))");
    int libraries = 0;
    for (const std::string& line : linesOf(needed.out)) {
        std::smatch m;
        if (!std::regex_search(line, m, neededLine)) continue;
        ++libraries;
        const std::regex where("^\\s*" + std::regex_replace(m[1].str(), std::regex(R"([.+])"), R"(\$&)") +
                               R"( => (\S+))");
        std::string path;
        for (const std::string& l : linesOf(resolved.out)) {
            std::smatch w;
            if (std::regex_search(l, w, where)) path = w[1].str();
        }
        ASSERT_FALSE(path.empty()) << m[1] << " is not found on this machine:\n" << resolved.out;
        const std::string package = packageOf(path);
        ASSERT_FALSE(package.empty()) << path << " is in no package";
        EXPECT_TRUE(depends.count(package))
            << m[1] << " is " << package << "'s, which Depends lacks: " << field.out;
    }
    EXPECT_GE(libraries, 5) << needed.out;
}

// The lintian tags that docs/release.md explains: the first column of its table under
// "## What lintian says", each in backquotes.
std::set<std::string> explainedTags() {
    std::set<std::string> tags;
    bool inside = false;
    static const std::regex row(R"(^\| `([a-z0-9-]+)` \|)");
    for (const std::string& line : linesOf(readText(fs::path(KESTRELMARK_SOURCE_DIR) / "docs/release.md"))) {
        if (line.rfind("## ", 0) == 0) inside = line == "## What lintian says";
        std::smatch m;
        if (inside && std::regex_search(line, m, row)) tags.insert(m[1].str());
    }
    return tags;
}

TEST(Package, LintianFindsNoErrorAndNoWarningThatDocsReleaseDoesNotExplain) {
    ASSERT_TRUE(fs::is_regular_file(KESTRELMARK_PACKAGE)) << KESTRELMARK_PACKAGE;
    CommandOutput lintian =
        runCommand("lintian --pedantic --display-info " + quoted(KESTRELMARK_PACKAGE) + " 2>&1");
    const std::set<std::string> explained = explainedTags();
    static const std::regex finding(R"(^([EWIPX]): \S+: ([a-z0-9-]+))");
    for (const std::string& line : linesOf(lintian.out)) {
        std::smatch m;
        if (!std::regex_search(line, m, finding)) continue;
        EXPECT_NE(m[1], "E") << line;
        if (m[1] == "W") {
            EXPECT_TRUE(explained.count(m[2].str())) << line << "\n(not explained in docs/release.md)";
        }
    }
    EXPECT_LT(lintian.code, 2) << "lintian itself failed:\n" << lintian.out;
}

TEST_F(PackageTest, TheMenuEntryAndTheCataloguesMetainfoAreValid) {
    const struct {
        const char* check;
        std::string command;
    } checks[] = {
        {"desktop-file-validate",
         "desktop-file-validate " +
             quoted((share() / "applications/com.kestrelmark.Kestrelmark.desktop").string())},
        {"appstreamcli validate",
         "appstreamcli validate --no-net " +
             quoted((share() / "metainfo/com.kestrelmark.Kestrelmark.metainfo.xml").string())},
    };
    for (const auto& c : checks) {
        CommandOutput o = runCommand(c.command + " 2>&1");
        EXPECT_EQ(o.code, 0) << c.check << ":\n" << o.out;
    }
    const std::string metainfo = readText(share() / "metainfo/com.kestrelmark.Kestrelmark.metainfo.xml");
    EXPECT_NE(metainfo.find("<metadata_license>CC0-1.0</metadata_license>"), std::string::npos);
    EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
}

// The width and height of a PNG file, from its header; {0, 0} when it is no PNG.
std::array<std::uint32_t, 2> pngSize(const fs::path& file) {
    const std::string bytes = readText(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto at = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[i + k]);
        return v;
    };
    return {at(16), at(20)};
}

TEST_F(PackageTest, TheIconIsThereAtTheDesktopsSizesAndAsADrawing) {
    const std::string entry = readText(share() / "applications/com.kestrelmark.Kestrelmark.desktop");
    EXPECT_NE(entry.find("\nIcon=com.kestrelmark.Kestrelmark\n"), std::string::npos) << entry;
    for (std::uint32_t size : {48u, 64u, 128u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = share() / "icons/hicolor" / folder / "apps/com.kestrelmark.Kestrelmark.png";
        EXPECT_EQ(pngSize(icon), (std::array<std::uint32_t, 2>{size, size})) << icon;
    }
    const std::string drawing =
        readText(share() / "icons/hicolor/scalable/apps/com.kestrelmark.Kestrelmark.svg");
    EXPECT_EQ(drawing.rfind("<svg ", 0), 0u) << drawing;
}

TEST_F(PackageTest, TheManualPageNamesEveryOptionOfTheProgram) {
    const std::string page = gunzipped(share() / "man/man1/kestrelmark.1.gz");
    CommandOutput help = runCommand(quoted(program().string()) + " --help");
    ASSERT_EQ(help.code, 0);
    static const std::regex option(R"(^  (--[a-z-]+))");
    int options = 0;
    for (const std::string& line : linesOf(help.out)) {
        std::smatch m;
        if (!std::regex_search(line, m, option)) continue;
        ++options;
        const std::string asTroff = "\\fB" + std::regex_replace(m[1].str(), std::regex("-"), "\\-") + "\\fR";
        EXPECT_NE(page.find(asTroff), std::string::npos) << m[1] << " is not in the manual page";
    }
    EXPECT_GE(options, 20) << help.out;
}

// The user's store (settings.db in ~/.local/share/kestrelmark) and every other file of the
// user's are made by the program, never by the package: no file of the package is in a home
// folder, and no maintainer script runs on an upgrade or a removal that could touch them.
TEST(Package, HoldsNothingOfAUsersAndRunsNoScriptOnAnUpgradeOrARemoval) {
    ASSERT_TRUE(fs::is_regular_file(KESTRELMARK_PACKAGE)) << KESTRELMARK_PACKAGE;
    CommandOutput files = runCommand("dpkg-deb --fsys-tarfile " + quoted(KESTRELMARK_PACKAGE) + " | tar -t");
    ASSERT_EQ(files.code, 0);
    int count = 0;
    // Home folders (/home, /root) and what new ones are made from (/etc/skel) are all outside /usr.
    for (const std::string& path : linesOf(files.out)) {
        ++count;
        EXPECT_TRUE(path == "./" || path.rfind("./usr/", 0) == 0) << path << " is outside /usr";
    }
    EXPECT_GT(count, 10);
    CommandOutput control =
        runCommand("dpkg-deb --ctrl-tarfile " + quoted(KESTRELMARK_PACKAGE) + " | tar -t");
    ASSERT_EQ(control.code, 0);
    for (const std::string& member : linesOf(control.out))
        EXPECT_TRUE(member == "./" || member == "./control" || member == "./md5sums") << member;
}

}  // namespace
}  // namespace release_tests
