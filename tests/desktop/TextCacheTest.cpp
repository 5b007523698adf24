#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "backends/desktop/TextCache.h"
#include "tests/desktop/TestFonts.h"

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
    const desktop::TextTexture* t =
        cache->get(request("PLAYER 1 has won the set by eleven points to nine.", 40, 300, 100));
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

TEST_F(TextCacheTest, NothingToDrawForAnEmptyText) {
    EXPECT_EQ(cache->get(request("", 28, 100, 40)), nullptr);
}

TEST_F(TextCacheTest, TheSameRequestIsRenderedOnce) {
    cache->get(request("GO", 32, 200, 80));
    cache->get(request("GO", 32, 200, 80));
    EXPECT_EQ(cache->renderCount(), 1u);
    cache->get(request("GO", 33, 200, 80));
    EXPECT_EQ(cache->renderCount(), 2u);
}

TEST_F(TextCacheTest, StaysBoundedThroughAnHourOfASetClock) {
    for (int s = 0; s < 3600; s += 7) {
        ASSERT_NE(cache->get(request(std::to_string(s / 60) + " : " + std::to_string(s % 60), 28, 200, 40)),
                  nullptr);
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

namespace {

// A text that does not fit its box even at the smallest size is cut, and ends in an
// ellipsis: nothing of it is drawn outside the box.
struct CutCase {
    const char* name;
    std::string text;
    int width, height;
};

class TextCacheCut : public TextCacheTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TextCacheCut, WhatDoesNotFitIsCutInsideTheBox) {
    const CutCase& c = GetParam();
    std::string_view shown = TextCache::shownPart(c.text, 32, c.width, c.height);
    const desktop::TextTexture* t = cache->get(request(std::string(shown), 32, c.width, c.height));
    ASSERT_NE(t, nullptr);
    // Something of it fills the box one way or the other: more than the ellipsis alone.
    EXPECT_TRUE(t->width > c.width / 2 || t->height > c.height / 2) << t->width << " x " << t->height;
    EXPECT_LE(t->width, c.width);
    EXPECT_LE(t->height, c.height * 1.1);
}

std::string repeated(const std::string& part, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += part;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextCacheCut,
    ::testing::Values(CutCase{"aLongNameOnOneLine", repeated("Zo\xc3\xab Marie-Claire ", 2000), 584, 20},
                      CutCase{"aNameOf100KBInABoxOfLines", repeated("Zo\xc3\xab Marie-Claire ", 100'000), 584,
                              40},
                      CutCase{"oneWordOf100KB", std::string(100'000, 'W'), 584, 40},
                      CutCase{"manyLines", repeated("line\n", 5000), 300, 80}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(TextCacheShownPart, KeepsWhatABoxCanShowAndCutsBetweenCharacters) {
    EXPECT_EQ(TextCache::shownPart("Zo\xc3\xab", 32, 10, 10), "Zo\xc3\xab");
    std::string name(100'000, 'a');
    std::size_t oneLine = TextCache::shownPart(name, 32, 400, 20).size();
    EXPECT_LT(oneLine, 2'000u);
    // Twice the width or twice the lines, about twice as much.
    EXPECT_GT(TextCache::shownPart(name, 32, 800, 20).size(), oneLine * 3 / 2);
    EXPECT_GT(TextCache::shownPart(name, 32, 400, 200).size(), oneLine * 3);
    // Never inside a character.
    std::string accents = repeated("\xc3\xab", 100'000);
    EXPECT_EQ(TextCache::shownPart(accents, 32, 400, 20).size() % 2, 0u);
}

}  // namespace
