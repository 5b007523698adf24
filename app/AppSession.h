#pragma once

// What one scene asks of the next, beyond the match record, within one run of the app. The
// match record stays the only state the specified controllers share; this carries only what
// the resume and the archive need. registerAppComponents makes one for all the components
// it registers, so every app (and every test's) has its own.

#include "platform/LastingStore.h"

namespace app {

struct Session {
    // The scoreboard opens the lasting store's match to resume, as it stood.
    bool resumeRequested = false;
    // The setup scene opens at the archive's page instead of the first page.
    bool openAtMatches = false;
    // The archived match that the result view shows.
    platform::LastingStore::Id viewedMatch = 0;
};

}  // namespace app
