#pragma once

// What one scene asks of the next within one run of the app, beside the match record. The
// scene controllers (gamePlayManager, manager_mainMenu and the rest) share nothing but the match
// record; this is for the resume offer, the match keeper, the MATCHES page and the result view
// alone. registerAppComponents makes one for all the components it registers, so every app (and
// every test) has its own.

#include <optional>

#include "app/MatchSnapshot.h"
#include "platform/LastingStore.h"

namespace app {

struct Session {
    // The scoreboard opens the lasting store's match to resume, as it stood.
    bool resumeRequested = false;
    // The setup scene opens at the archive's page instead of the first page.
    bool openAtMatches = false;
    // The archived match that the result view shows.
    platform::LastingStore::Id viewedMatch = 0;
    // The match keeper's hand from one set to the next: the expedite system, once in, stays
    // for the rest of the match, and the cards count over the match, which the match record
    // has no key for.
    std::optional<app::SetToSet> toNextSet;
};

}  // namespace app
