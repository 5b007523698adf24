#pragma once

// Readable names for the cases of parameterised tests, made of a case's own words and numbers
// (gtest takes letters, digits and underscores only): caseName("element 'x' is named twice")
// is "ElementXIsNamedTwice", caseName(5, "sets in set", 2) is "5SetsInSet2". Characters
// outside ASCII are left out; a case with nothing left is "Empty".

#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>

namespace testing_support {

namespace detail {

inline void appendWords(std::string& out, std::string_view text) {
    bool wordStart = true;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) {
            out += wordStart ? static_cast<char>(std::toupper(u)) : c;
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
}

template <typename T>
void append(std::string& out, const T& part) {
    if constexpr (std::is_arithmetic_v<T>)
        out += std::to_string(part);
    else
        appendWords(out, std::string_view(part));
}

}  // namespace detail

template <typename... Parts>
std::string caseName(const Parts&... parts) {
    std::string out;
    (detail::append(out, parts), ...);
    return out.empty() ? "Empty" : out;
}

}  // namespace testing_support
