#include "backends/web/WebShareSheet.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" {
// library_share.js
void kmShare(const std::uint8_t* picture, int length, const char* subject, const char* text);
}

namespace web {

void WebShareSheet::share(const platform::ShareRequest& request) {
    std::vector<std::uint8_t> picture;
    if (std::FILE* in = request.filePath.empty() ? nullptr : std::fopen(request.filePath.c_str(), "rb")) {
        std::uint8_t buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            picture.insert(picture.end(), buffer, buffer + n);
        std::fclose(in);
    }
    if (!busy_) notices_.push_back(false);
    busy_ = true;
    kmShare(picture.data(), static_cast<int>(picture.size()), request.subject.c_str(), request.text.c_str());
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
