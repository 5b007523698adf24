#include "backends/shared/StandInAndroidBridge.h"

namespace shared {

std::string StandInAndroidBridge::fileProviderUri(const std::string& path) {
    return fileAddress_ ? fileAddress_(path) : path;
}

void StandInAndroidBridge::startActivity(const platform::AndroidChooser& chooser) {
    if (log_)
        log_("no Android activity " + where_ + ": the chooser \"" + chooser.title + "\" for " +
             chooser.intent.action + " (" + chooser.intent.type + ") is not opened");
}

}  // namespace shared
