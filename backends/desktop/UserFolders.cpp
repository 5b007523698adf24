#include "backends/desktop/UserFolders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace desktop {

namespace {

const char* appFolder = "kestrelmark";

}  // namespace

UserFolders UserFolders::fromEnvironment(const std::function<const char*(const char*)>& lookup) {
    auto absolute = [&](const char* name) -> std::string {
        const char* v = lookup(name);
        return v && v[0] == '/' ? std::string(v) : std::string();
    };
    std::string home = absolute("HOME");
    if (home.empty()) {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    auto base = [&](const char* variable, const char* fallback) {
        std::string v = absolute(variable);
        return v.empty() ? home + "/" + fallback : v;
    };
    UserFolders f;
    f.data = base("XDG_DATA_HOME", ".local/share") + "/" + appFolder;
    f.cache = base("XDG_CACHE_HOME", ".cache") + "/" + appFolder;
    f.state = base("XDG_STATE_HOME", ".local/state") + "/" + appFolder;
    f.pictures = base("XDG_PICTURES_DIR", "Pictures");
    f.documents = base("XDG_DOCUMENTS_DIR", "Documents");
    return f;
}

UserFolders UserFolders::fromEnvironment() {
    return fromEnvironment([](const char* name) { return std::getenv(name); });
}

}  // namespace desktop
