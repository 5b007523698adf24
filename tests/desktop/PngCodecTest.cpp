// The desktop's PNG codec: what it writes reads back the same, and a file it cannot read is an
// error that names it.

#include "backends/desktop/PngCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(PngCodec, APictureReadsBackAsItWasWritten) {
    engine::RgbImage image(5, 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 17);
    const fs::path path = fs::temp_directory_path() / "kestrelmark-png-codec.png";
    ASSERT_TRUE(desktop::savePng(image, path.string()).ok());
    auto decoded = desktop::loadPng(path.string());
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_FALSE(decoded.value().hasAlpha);
    EXPECT_EQ(decoded.value().image.width, 5);
    EXPECT_EQ(decoded.value().image.height, 3);
    EXPECT_EQ(decoded.value().image.pixels, image.pixels);
    auto bytes = desktop::encodePng(image);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value(), desktop::encodePng(image).value()) << "the same picture, the same bytes";
    fs::remove(path);
    EXPECT_FALSE(desktop::encodePng(engine::RgbImage()).ok());
}

TEST(PngCodec, AFileThatIsNotAReadablePngIsAnErrorNamingIt) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
    };
    const Case cases[] = {
        {"missing", nullptr}, {"not a PNG", "this is text"}, {"cut short", "\x89PNG\r\n\x1a\n"}};
    for (const Case& c : cases) {
        const fs::path path = fs::temp_directory_path() / "kestrelmark-png-codec-bad.png";
        fs::remove(path);
        if (c.bytes) std::ofstream(path, std::ios::binary) << c.bytes;
        auto decoded = desktop::loadPng(path.string());
        ASSERT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.error().message.rfind(path.string() + ": ", 0), 0u)
            << c.name << ": " << decoded.error().message;
        fs::remove(path);
    }
}

}  // namespace
