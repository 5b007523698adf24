#pragma once

// What a shared file is, by its path: its name (the last part of the path) and its media type
// by its ending, so that every backend hands it on as what it is: the score's picture as a
// PNG, the archive as matches.csv of type text/csv.

#include <string>

namespace shared {

struct SharedFile {
    std::string name;
    std::string type;
    bool picture = false;  // a picture the share can show
};

SharedFile sharedFileOf(const std::string& path);

}  // namespace shared
