#pragma once

// The app's fonts, opened once for every test that draws (fontconfig's start is not cheap).

#include <gtest/gtest.h>

#include <memory>

#include "backends/desktop/FontLibrary.h"

namespace desktop_testing {

// Null, with a failure added, when the fonts cannot be found.
inline desktop::FontLibrary* testFonts() {
    static std::unique_ptr<desktop::FontLibrary> fonts = [] {
        auto opened = desktop::FontLibrary::open();
        if (!opened) {
            ADD_FAILURE() << opened.error().message;
            return std::unique_ptr<desktop::FontLibrary>();
        }
        return std::move(opened.value());
    }();
    return fonts.get();
}

}  // namespace desktop_testing
