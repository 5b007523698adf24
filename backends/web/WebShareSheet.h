#pragma once

// The share sheet in the browser. The file (the score's picture, or the archive as matches.csv)
// goes with the message through the Web Share API where the browser shares files (phones),
// under its own name and media type; elsewhere the file is downloaded and the message put on
// the clipboard, and a notice on the page says so ("Picture saved to your downloads, text
// copied"). Either way the app loses the focus when the share starts and gains it
// when the share is over (the sheet closed, the share done or refused), so the sharing
// components close as they do on a phone.
// Implements: the picture read from the cache folder and handed to the page
// (library_share.js); the page's one-tap prompt ("Share", "Copy") when the browser refuses a
// share or the clipboard for want of a fresh tap (the app shares a moment after the tap).
// Does not: show a preview of its own (the system's sheet has one).

#include <deque>
#include <optional>

#include "platform/ShareSheet.h"

namespace web {

class WebShareSheet final : public platform::ShareSheet {
public:
    void share(const platform::ShareRequest& request) override;
    // The page says the share is over.
    void done();
    bool busy() const { return busy_; }
    // Focus notices waiting for delivery, in order: false when a share began, true when it
    // ended (a share that ends before the next frame still gives both).
    std::optional<bool> takeFocusNotice();
    bool noticePending() const { return !notices_.empty(); }

private:
    bool busy_ = false;
    std::deque<bool> notices_;
};

}  // namespace web
