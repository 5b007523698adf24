#pragma once

// The share sheet: a request (a file, a subject, a text) handed to the system's share sheet.
// Nothing comes back but the focus notices.

#include <string>

namespace platform {

// One share request to the system's share sheet.
struct ShareRequest {
    std::string filePath;
    std::string subject;
    std::string text;
};

// The share-sheet plug-in: a request is built and then shared; nothing comes back. The
// sheet takes the input focus while it is up and gives it back when it goes away.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void share(const ShareRequest& request) = 0;
};

}  // namespace platform
