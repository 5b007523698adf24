#pragma once

// What the line over every scene says while the scores are not being saved: the start of the
// line, before the store's reason, and what the log hears once they are saved again. Every
// program hands them to its runtime (Runtime::setSavingNoticeWords).

#include "engine/SavingNotice.h"

namespace app {

inline engine::SavingNotice::Words savingNoticeWords() {
    return {"Scores are not being saved: ", "Scores are being saved again"};
}

}  // namespace app
