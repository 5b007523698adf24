#pragma once

// The menu's share component, on the panel that the menu's share button shows.

#include "app/sharing/ScreenshotShare.h"

class shareApp final : public app::sharing::ScreenshotShare {};
