#pragma once

// Where the desktop app keeps its files, after the XDG base directory rules:
// data (the settings store) in $XDG_DATA_HOME/kestrelmark (default ~/.local/share),
// the cache (the shared picture) in $XDG_CACHE_HOME/kestrelmark (default ~/.cache),
// state (the log file) in $XDG_STATE_HOME/kestrelmark (default ~/.local/state), and
// saved pictures in $XDG_PICTURES_DIR (default ~/Pictures), other saved files (the archive's
// CSV) in $XDG_DOCUMENTS_DIR (default ~/Documents).
// A relative XDG value is ignored, as the rules say. Nothing here creates a folder.

#include <functional>
#include <string>

namespace desktop {

struct UserFolders {
    std::string data;
    std::string cache;
    std::string state;
    std::string pictures;
    std::string documents;

    // The store file in the data folder: the desktop's default for --store.
    std::string storeFile() const { return data + "/settings.db"; }

    // From an environment lookup (getenv in the app, a table in tests).
    static UserFolders fromEnvironment(const std::function<const char*(const char*)>& lookup);
    static UserFolders fromEnvironment();
};

}  // namespace desktop
