#include "backends/shared/SharedFile.h"

#include <algorithm>
#include <cctype>

namespace shared {

SharedFile sharedFileOf(const std::string& path) {
    SharedFile file;
    const std::size_t slash = path.find_last_of('/');
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.name.find_last_of('.');
    std::string ending = dot == std::string::npos ? "" : file.name.substr(dot + 1);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ending == "png") {
        file.type = "image/png";
        file.picture = true;
    } else if (ending == "csv") {
        file.type = "text/csv";
    } else if (ending == "json") {
        file.type = "application/json";
    } else {
        file.type = "application/octet-stream";
    }
    return file;
}

}  // namespace shared
