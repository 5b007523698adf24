#include "backends/web/WebShareSheet.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/shared/SharedFile.h"

extern "C" {
// library_share.js
void kmShare(const std::uint8_t* bytes, int length, const char* name, const char* type, const char* subject,
             const char* text);
}

namespace web {

void WebShareSheet::share(const platform::ShareRequest& request) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* in = request.filePath.empty() ? nullptr : std::fopen(request.filePath.c_str(), "rb")) {
        std::uint8_t buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(in);
    }
    if (!busy_) notices_.push_back(false);
    busy_ = true;
    // The score's picture goes by a name that says what it is; any other file keeps its own.
    const shared::SharedFile file = shared::sharedFileOf(request.filePath);
    const std::string name = file.picture ? "Kestrelmark score.png" : file.name;
    kmShare(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), file.type.c_str(),
            request.subject.c_str(), request.text.c_str());
}

void WebShareSheet::done() {
    if (!busy_) return;
    busy_ = false;
    notices_.push_back(true);
}

std::optional<bool> WebShareSheet::takeFocusNotice() {
    if (notices_.empty()) return std::nullopt;
    bool notice = notices_.front();
    notices_.pop_front();
    return notice;
}

}  // namespace web
