#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "backends/desktop/DesktopDevice.h"

namespace {

// SDL keeps the screen saver off from the moment its video starts; the device undoes that,
// and keeps the screen awake only while the app asks.
TEST(DesktopDevice, TheScreenStaysAwakeOnlyWhileTheAppAsks) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_FALSE(SDL_IsScreenSaverEnabled()) << "SDL's own default";
    std::FILE* quiet = std::fopen("/dev/null", "w");
    {
        desktop::AppLog log(quiet);
        desktop::DesktopDevice::Settings settings;
        settings.cachePath = (std::filesystem::temp_directory_path() / "kestrelmark-device-test").string();
        desktop::DesktopDevice device(settings, log);
        EXPECT_TRUE(SDL_IsScreenSaverEnabled());
        device.keepScreenAwake(platform::KeepAwake::Yes);
        EXPECT_FALSE(SDL_IsScreenSaverEnabled());
        device.keepScreenAwake(platform::KeepAwake::No);
        EXPECT_TRUE(SDL_IsScreenSaverEnabled());
        std::filesystem::remove_all(settings.cachePath);
    }
    std::fclose(quiet);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
