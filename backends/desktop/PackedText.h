#pragma once

// The lasting store's long texts as the file keeps them: deflated (zlib's format), so that an
// archived match of a few kilobytes of JSON fits a fraction of a page and no row overflows.
// Implements: packing a text that packing makes smaller; unpacking, with a bound on what a
// damaged value can unpack to.
// Does not: say why a value cannot be unpacked (the store skips it as one it cannot hold).

#include <optional>
#include <string>

namespace desktop {

// The packed bytes of `text`, when it is long enough for packing to pay and they are shorter.
std::optional<std::string> packedText(const std::string& text);
// The text packed in `bytes`; none when they are not a whole packed text.
std::optional<std::string> unpackedText(const std::string& bytes);

}  // namespace desktop
