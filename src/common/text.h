#pragma once
// Small text helpers shared by the parsers of versions, codes and signatures,
// and the hexadecimal form of digests.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// The pieces between separators, empty ones included; an empty text is one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator);

// The text without leading and trailing characters from `spaces`.
std::string_view trim(std::string_view text, std::string_view spaces = " \t\r\n");

// Two lower-case hexadecimal digits a byte.
std::string lower_hex(std::span<const unsigned char> bytes);

}  // namespace zelvora
