// The headless program's native pieces: the desktop's offscreen renderer (with the DejaVu
// fonts), its SQLite store and the store's lock, its PNG codec and libmosquitto's live feed,
// on standard input and output.

#include <iostream>
#include <memory>

#include "app/MatchArchive.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/PngCodec.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/SqliteStore.h"
#include "backends/desktop/StoreLock.h"
#include "programs/LivePublishing.h"
#include "programs/headless/HeadlessProgram.h"

namespace programs {

namespace {

class DesktopPieces final : public HeadlessBackend {
public:
    engine::Result<engine::Renderer*> renderer(engine::Size size) override {
        size_ = size;
        auto fonts = desktop::FontLibrary::open();
        if (!fonts) return fonts.error();
        fonts_ = std::move(fonts.value());
        auto made = desktop::SdlRenderer::offscreen(size, *fonts_);
        if (!made) return made.error();
        renderer_ = std::move(made.value());
        return renderer_.get();
    }
    engine::Result<std::unique_ptr<engine::SettingsStore>> openStore(const std::string& path,
                                                                     const Logger& log) override {
        // Held to the end of the run, as the desktop app holds it.
        auto lock = desktop::StoreLock::take(path);
        if (!lock) return lock.error();
        lock_ = std::move(lock.value());
        auto opened = desktop::SqliteStore::open(path, log);
        if (!opened) return opened.error();
        return std::unique_ptr<engine::SettingsStore>(std::move(opened.value()));
    }
    std::unique_ptr<platform::LastingStore> openLastingStore(const std::string& path,
                                                             const Logger& log) override {
        return desktop::openLastingStore(path, log, desktop::fileRetryInterval, {app::archiveShelf});
    }
    engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) override {
        return desktop::encodePng(image);
    }
    engine::Status savePng(const engine::RgbImage& image, const std::string& path) override {
        return desktop::savePng(image, path);
    }
    engine::Result<platform::LiveFeed*> startLiveFeed(const LiveSetup& live, platform::LastingStore& lasting,
                                                      const Logger& log,
                                                      std::function<void()> changed) override {
        auto started = programs::startLiveFeed(live, lasting, log, std::move(changed));
        if (!started) return started.error();
        feed_ = std::move(started.value());
        feed_->setCanvas(engine::canvasFor(size_));
        if (renderer_) renderer_->addOverlay(feed_.get());
        return feed_.get();
    }
    std::size_t finishLiveFeed(bool kept, const Logger& log) override {
        if (!feed_) return 0;
        return programs::finishLiveFeed(*feed_, headlessDrainMs,
                                        kept ? LastingKept::InFile : LastingKept::InMemory, log);
    }

private:
    desktop::StoreLock lock_;
    engine::Size size_{};
    // The renderer draws with the fonts: it goes first.
    std::unique_ptr<desktop::FontLibrary> fonts_;
    std::unique_ptr<desktop::SdlRenderer> renderer_;
    // After the renderer, which draws its mark: it goes before it.
    std::unique_ptr<mqtt::MosquittoFeed> feed_;
};

}  // namespace

int runHeadless(const AppOptions& options) {
    DesktopPieces pieces;
    return runHeadless(options, pieces, std::cin, std::cout, std::cerr);
}

}  // namespace programs
