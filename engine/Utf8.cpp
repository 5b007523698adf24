#include "engine/Utf8.h"

#include <cstdint>

namespace engine::utf8 {

namespace {

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Character decode(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    Character single{lead, 1, lead < 0x80};
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || at + length > text.size()) return single;
    char32_t cp = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (!continuation(byte(at + i))) return single;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return single;
    return {cp, length, true};
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += decode(text, at).length) ++count;
    return count;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at += decode(text, at).length;
    return text.substr(0, at);
}

std::string_view withoutLastCharacter(std::string_view text) {
    if (text.empty()) return text;
    // A valid sequence holds no byte that could start one after its lead, so every byte
    // that is not a continuation byte starts a character. The last such byte within reach
    // of a sequence starts the last character when its sequence runs to the end; otherwise
    // the last byte is a character of its own.
    std::size_t end = text.size();
    std::size_t reach = end > 4 ? end - 4 : 0;
    for (std::size_t at = end; at-- > reach;) {
        if (continuation(static_cast<std::uint8_t>(text[at]))) continue;
        if (decode(text, at).length == end - at) return text.substr(0, at);
        break;
    }
    return text.substr(0, end - 1);
}

}  // namespace engine::utf8
