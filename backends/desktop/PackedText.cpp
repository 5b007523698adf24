#include "backends/desktop/PackedText.h"

#include <zlib.h>

#include <array>

namespace desktop {

namespace {

// Below this a text gains too little to pay for the work.
constexpr std::size_t shortestPacked = 128;
// What a damaged value may unpack to before it counts as damaged: far above any text the
// store writes.
constexpr std::size_t longestUnpacked = 64u << 20;

}  // namespace

std::optional<std::string> packedText(const std::string& text) {
    if (text.size() < shortestPacked) return std::nullopt;
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string bytes(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(bytes.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK ||
        size >= text.size())
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::optional<std::string> unpackedText(const std::string& bytes) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string text;
    std::array<char, 16384> chunk;
    int rc = Z_OK;
    while (rc == Z_OK && text.size() <= longestUnpacked) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        text.append(chunk.data(), chunk.size() - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return text;
}

}  // namespace desktop
