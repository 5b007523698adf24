// The docs that name parts of the tree, held to the tree: docs/architecture.md's layer map to
// the folders there are, and docs/web.md's table of the page's hooks to what the page's loader
// and the module's libraries put on window.KestrelmarkPage.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = KESTRELMARK_SOURCE_DIR;

std::string readText(const std::string& relative) {
    std::ifstream in(root / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of a markdown text from the heading line `heading` up to the next heading of the
// same or a higher level (a line in a fenced block is no heading); empty when there is no such
// heading.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& heading) {
    const std::size_t level = heading.find(' ');
    std::vector<std::string> out;
    bool inside = false, fenced = false;
    for (const std::string& line : lines) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (inside && !fenced && line.rfind("#", 0) == 0 && line.find(' ') <= level) break;
        if (line == heading) inside = true;
        if (inside) out.push_back(line);
    }
    return out;
}

// --- docs/architecture.md's layer map -------------------------------------------------------

const char* const mapDoc = "docs/architecture.md";
const char* const mapHeading = "## The layer map";

// The folders on the map, from its fenced block: a line that starts with a folder ("app/",
// "backends/web/") names it; a line indented by two spaces names a folder inside the last one
// ("  rules/" under "app/" is app/rules). Other lines describe or draw arrows.
std::set<std::string> mapFolders(const std::vector<std::string>& lines) {
    static const std::regex folder(R"(^(  )?([.A-Za-z0-9_-]+(/[.A-Za-z0-9_-]+)*)/(\s|$))");
    std::set<std::string> out;
    bool inBlock = false;
    std::string last;
    for (const std::string& line : section(lines, mapHeading)) {
        if (line.rfind("```", 0) == 0) {
            if (inBlock) break;
            inBlock = true;
            continue;
        }
        std::smatch m;
        if (!inBlock || !std::regex_search(line, m, folder)) continue;
        if (m[1].matched) {
            if (!last.empty()) out.insert(last + "/" + m[2].str());
        } else {
            last = m[2].str();
            out.insert(last);
        }
    }
    return out;
}

// Folders of the tree that a map must show: build folders, installed packages and dot-folders
// are not the project's.
bool projectFolder(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    return entry.is_directory() && name.rfind(".", 0) != 0 && name.rfind("build", 0) != 0 &&
           name != "node_modules";
}

std::set<std::string> subfolders(const std::string& relative) {
    std::set<std::string> out;
    const fs::path folder = relative.empty() ? root : root / relative;
    for (const auto& entry : fs::directory_iterator(folder))
        if (projectFolder(entry))
            out.insert((relative.empty() ? "" : relative + "/") + entry.path().filename().string());
    return out;
}

class LayerMap : public ::testing::Test {
protected:
    void SetUp() override {
        folders = mapFolders(linesOf(readText(mapDoc)));
        ASSERT_FALSE(folders.empty())
            << mapDoc << " has no folders in a fenced block under \"" << mapHeading << "\"";
    }
    std::set<std::string> folders;
};

TEST_F(LayerMap, EveryFolderOnTheMapIsInTheTree) {
    for (const std::string& f : folders) {
        const bool there = fs::is_directory(root / f);
        EXPECT_TRUE(there) << f << "/ is on " << mapDoc << "'s layer map but not in the tree";
    }
}

TEST_F(LayerMap, EveryFolderOfTheTreeIsOnTheMap) {
    // Every top-level folder; and inside a folder whose subfolders the map lists (app/,
    // backends/, backends/web/), every subfolder.
    std::set<std::string> tops, listedInside;
    for (const std::string& f : folders) {
        tops.insert(f.substr(0, f.find('/')));
        for (std::size_t slash = f.find('/'); slash != std::string::npos; slash = f.find('/', slash + 1))
            listedInside.insert(f.substr(0, slash));
    }
    for (const std::string& f : subfolders(""))
        EXPECT_TRUE(tops.count(f)) << f << "/ is a folder of the tree but not on " << mapDoc
                                   << "'s layer map";
    for (const std::string& parent : listedInside) {
        if (!fs::is_directory(root / parent)) continue;
        for (const std::string& f : subfolders(parent))
            EXPECT_TRUE(folders.count(f))
                << f << "/ is in the tree, and " << mapDoc << "'s layer map lists the folders of " << parent
                << "/, but not this one";
    }
}

// --- docs/web.md's page hooks ---------------------------------------------------------------

const char* const webDoc = "docs/web.md";
const char* const hooksHeading = "## The page's hooks";
const char* const moduleHooksHeading = "### What the module adds";
const char* const loaderFile = "backends/web/shell/loader.js";

// The names in the first column of a markdown table's rows ("| `name` |", "| `name(a, b)` |").
std::set<std::string> tableNames(const std::vector<std::string>& lines) {
    static const std::regex row(R"(^\| *`([A-Za-z_$][A-Za-z0-9_$]*)(\([^`]*\))?`)");
    std::set<std::string> out;
    std::smatch m;
    for (const std::string& line : lines)
        if (std::regex_search(line, m, row)) out.insert(m[1].str());
    return out;
}

// The fields assigned to the page's object in JavaScript source: `page.NAME = ` or
// `KestrelmarkPage.NAME = ` (not a comparison).
std::set<std::string> assignedFields(const std::string& source) {
    static const std::regex assigned(R"((?:\bpage|KestrelmarkPage)\.([A-Za-z_$][A-Za-z0-9_$]*)\s*=(?!=))");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), assigned); it != std::sregex_iterator();
         ++it)
        out.insert((*it)[1].str());
    return out;
}

// What the loader defines on window.KestrelmarkPage: the keys of its `var page = {...};` and
// every field it assigns later.
std::set<std::string> loaderHooks(const std::string& source, std::string& problem) {
    const std::size_t open = source.find("var page = {");
    const std::size_t close = open == std::string::npos ? open : source.find("\n  };", open);
    if (close == std::string::npos) {
        problem = std::string(loaderFile) + " has no `var page = {...};` block";
        return {};
    }
    static const std::regex key(R"(^\s+([A-Za-z_$][A-Za-z0-9_$]*):)");
    std::set<std::string> out = assignedFields(source);
    for (const std::string& line : linesOf(source.substr(open, close - open))) {
        std::smatch m;
        if (std::regex_search(line, m, key)) out.insert(m[1].str());
    }
    return out;
}

// Both directions, each name that is missing said where it is missing from.
void expectSameNames(const std::set<std::string>& documented, const std::set<std::string>& defined,
                     const std::string& table, const std::string& definedIn) {
    for (const std::string& n : documented)
        EXPECT_TRUE(defined.count(n)) << webDoc << "'s table \"" << table << "\" lists `" << n << "`, but "
                                      << definedIn << " does not put it on window.KestrelmarkPage";
    for (const std::string& n : defined)
        EXPECT_TRUE(documented.count(n)) << definedIn << " puts `" << n << "` on window.KestrelmarkPage, but "
                                         << webDoc << "'s table \"" << table << "\" does not list it";
}

TEST(WebDoc, PageHooksAreWhatTheLoaderAndTheModuleDefine) {
    const std::vector<std::string> hooks = section(linesOf(readText(webDoc)), hooksHeading);
    ASSERT_FALSE(hooks.empty()) << webDoc << " has no section \"" << hooksHeading << "\"";
    // The loader's table comes first; the module's is under a heading of its own, last.
    const auto split = std::find(hooks.begin(), hooks.end(), moduleHooksHeading);
    ASSERT_TRUE(split != hooks.end())
        << webDoc << " has no section \"" << moduleHooksHeading << "\" under \"" << hooksHeading << "\"";
    const std::set<std::string> documentedLoader = tableNames({hooks.begin(), split});
    const std::set<std::string> documentedModule = tableNames({split, hooks.end()});

    std::string problem;
    const std::set<std::string> loader = loaderHooks(readText(loaderFile), problem);
    ASSERT_TRUE(problem.empty()) << problem;
    std::set<std::string> module;
    for (const auto& entry : fs::directory_iterator(root / "backends/web")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("library_", 0) == 0 && entry.path().extension() == ".js")
            for (const std::string& n : assignedFields(readText("backends/web/" + name)))
                if (!loader.count(n)) module.insert(n);
    }
    ASSERT_FALSE(loader.empty()) << "nothing found on window.KestrelmarkPage in " << loaderFile;
    EXPECT_FALSE(module.empty()) << "no backends/web/library_*.js adds a field to window.KestrelmarkPage";
    expectSameNames(documentedLoader, loader, hooksHeading + std::string(" (the loader's)"), loaderFile);
    expectSameNames(documentedModule, module, moduleHooksHeading, "backends/web/library_*.js");
}

}  // namespace
