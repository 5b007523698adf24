#pragma once

// The headless program's pieces where the desktop's are not there (its WebAssembly builds):
// nothing is drawn (a `screenshot` line says so), the store is in memory (--store is refused),
// there is no PNG codec (a shared picture is an empty file), and no live scores are published
// (--live is refused). A build that has some of these overrides them.

#include "programs/headless/HeadlessProgram.h"

namespace programs {

class BareBackend : public HeadlessBackend {
public:
    engine::Result<engine::Renderer*> renderer(engine::Size) override { return engine::Error{}; }
    engine::Result<std::unique_ptr<engine::SettingsStore>> openStore(const std::string&,
                                                                     const Logger&) override {
        return engine::Error{"--store is not available here: the store is in memory"};
    }
    std::unique_ptr<platform::LastingStore> openLastingStore(const std::string&, const Logger&) override {
        return std::make_unique<platform::MemoryLastingStore>();
    }
    engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage&) override {
        return engine::Error{"no PNG encoder"};
    }
    engine::Status savePng(const engine::RgbImage&, const std::string&) override {
        return engine::Error{"no PNG writer"};
    }
    engine::Result<platform::LiveFeed*> startLiveFeed(const LiveSetup&, platform::LastingStore&,
                                                      const Logger&, std::function<void()>) override {
        return engine::Error{"--live is not available here: this build publishes no live scores"};
    }
    std::size_t finishLiveFeed(bool, const Logger&) override { return 0; }
};

}  // namespace programs
