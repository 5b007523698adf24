#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "tests/desktop/TestFonts.h"
#include "backends/desktop/TextCache.h"

namespace {

using desktop::TextCache;
using desktop::TextRequest;

class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(desktop_testing::testFonts(), nullptr);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        cache = std::make_unique<TextCache>(renderer, *desktop_testing::testFonts());
    }
    void TearDown() override {
        cache.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    static TextRequest request(std::string text, int size, int w, int h) {
        return {std::move(text), size, false, engine::Align::Centre, w, h};
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextCache> cache;
};

TEST_F(TextCacheTest, ATextThatFitsKeepsItsSizeOnOneLine) {
    const desktop::TextTexture* t = cache->get(request("11", 200, 400, 240));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelSize, 200);
    EXPECT_LT(t->height, 260);  // one line
}

TEST_F(TextCacheTest, ATextTooWideIsWrappedAndMadeSmallerUntilItFits) {
    const desktop::TextTexture* t = cache->get(request("PLAYER 1 has won the set by eleven points to nine.", 40, 300, 100));
    ASSERT_NE(t, nullptr);
    EXPECT_LE(t->width, 300);
    EXPECT_LE(t->height, 110);
    EXPECT_LT(t->pixelSize, 40);
}

TEST_F(TextCacheTest, ALineBreakMakesTwoLines) {
    const desktop::TextTexture* one = cache->get(request("Zoë", 28, 600, 200));
    const desktop::TextTexture* two = cache->get(request("Zoë\nBob", 28, 600, 200));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_GE(two->height, 2 * one->height - 4);
}

TEST_F(TextCacheTest, NothingToDrawForAnEmptyText) { EXPECT_EQ(cache->get(request("", 28, 100, 40)), nullptr); }

TEST_F(TextCacheTest, TheSameRequestIsRenderedOnce) {
    cache->get(request("GO", 32, 200, 80));
    cache->get(request("GO", 32, 200, 80));
    EXPECT_EQ(cache->renderCount(), 1u);
    cache->get(request("GO", 33, 200, 80));
    EXPECT_EQ(cache->renderCount(), 2u);
}

TEST_F(TextCacheTest, StaysBoundedThroughAnHourOfASetClock) {
    for (int s = 0; s < 3600; s += 7) {
        ASSERT_NE(cache->get(request(std::to_string(s / 60) + " : " + std::to_string(s % 60), 28, 200, 40)), nullptr);
        ASSERT_NE(cache->get(request("SET 1", 28, 200, 40)), nullptr);  // used all along
    }
    EXPECT_LE(cache->size(), TextCache::maxEntries);
    EXPECT_LE(cache->bytes(), TextCache::maxBytes);
    // The label drawn every frame was never thrown out.
    std::uint64_t renders = cache->renderCount();
    cache->get(request("SET 1", 28, 200, 40));
    EXPECT_EQ(cache->renderCount(), renders);
}

}  // namespace
