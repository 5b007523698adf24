#include "backends/desktop/DesktopAndroidBridge.h"

#include "backends/desktop/DesktopShareSheet.h"

namespace desktop {

std::string DesktopAndroidBridge::fileProviderUri(const std::string& path) {
    // A desktop has no file provider; the file's own address stands in for it.
    return fileUrl(path);
}

void DesktopAndroidBridge::startActivity(const platform::AndroidChooser& chooser) {
    std::string line = "no Android activity on a desktop: the chooser \"" + chooser.title + "\" for " +
                       chooser.intent.action + " (" + chooser.intent.type + ") is not opened";
    if (log_) log_(line);
}

}  // namespace desktop
