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

// A file made a part at a time (the archive's export, for MATCHES -> SHARE) reaches the disk
// as it is made, never gathered whole; a path that cannot be written is the error writeFile
// gives, and nothing is made for it.
TEST(DesktopDevice, AFileMadeAPartAtATimeIsWrittenAsItComes) {
    namespace fs = std::filesystem;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::FILE* quiet = std::fopen("/dev/null", "w");
    {
        desktop::AppLog log(quiet);
        desktop::DesktopDevice::Settings settings;
        settings.cachePath = (fs::temp_directory_path() / "kestrelmark-device-parts").string();
        fs::create_directories(settings.cachePath);
        desktop::DesktopDevice device(settings, log);
        const std::string path = settings.cachePath + "/matches.csv";
        const std::string part(1024, 'x');
        std::uintmax_t onDiskHalfway = 0;
        engine::Status written = device.writeFileFrom(path, [&](const platform::Device::FileParts& write) {
            for (int i = 0; i < 4096; ++i) {
                if (i == 2048) onDiskHalfway = fs::file_size(path);
                write(part);
            }
        });
        ASSERT_TRUE(written.ok()) << written.error().message;
        EXPECT_EQ(fs::file_size(path), 4096u * 1024u);
        EXPECT_GT(onDiskHalfway, 1024u * 1024u) << "the first half is on the disk before the second is made";

        const std::string nowhere = settings.cachePath + "/no such folder/matches.csv";
        bool made = false;
        engine::Status refused =
            device.writeFileFrom(nowhere, [&](const platform::Device::FileParts&) { made = true; });
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, "cannot write " + nowhere);
        EXPECT_EQ(device.writeFile(nowhere, {}).error().message, refused.error().message);
        EXPECT_FALSE(made);
        fs::remove_all(settings.cachePath);
    }
    std::fclose(quiet);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
