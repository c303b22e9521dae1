#include "app/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/utf8.h"

namespace zelvora::app {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Characters of bytes 0x80..0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kWindows1256High = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

}  // namespace

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char16_t pending_lead = 0;
    const std::size_t whole = bytes.size() / 2 * 2;
    for (std::size_t i = 0; i < whole; i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        const char16_t unit = big_endian ? static_cast<char16_t>((b0 << 8) | b1)
                                         : static_cast<char16_t>((b1 << 8) | b0);
        const bool is_lead = unit >= 0xD800 && unit <= 0xDBFF;
        const bool is_trail = unit >= 0xDC00 && unit <= 0xDFFF;
        if (pending_lead != 0) {
            if (is_trail) {
                append_utf8(out, 0x10000 + ((static_cast<char32_t>(pending_lead) - 0xD800) << 10) +
                                     (static_cast<char32_t>(unit) - 0xDC00));
                pending_lead = 0;
                continue;
            }
            append_utf8(out, kReplacement);
            pending_lead = 0;
        }
        if (is_lead) {
            pending_lead = unit;
        } else if (is_trail) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    if (pending_lead != 0 || whole != bytes.size()) append_utf8(out, kReplacement);
    return out;
}

std::string windows1256_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{kWindows1256High[b - 0x80]});
    }
    return out;
}

bool looks_like_unmarked_utf16(std::string_view bytes) {
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 64 * 1024) / 2;
    std::size_t zero_first = 0;   // big-endian ASCII: 00 41
    std::size_t zero_second = 0;  // little-endian ASCII: 41 00
    for (std::size_t i = 0; i < pairs; ++i) {
        if (bytes[2 * i] == '\0') ++zero_first;
        if (bytes[2 * i + 1] == '\0') ++zero_second;
    }
    // Zeros in one position of the pairs and (almost) never in the other; at
    // least one pair in sixteen, which a line of Arabic with its blanks and
    // line end already gives.
    const auto one_sided = [pairs](std::size_t zeros, std::size_t other) {
        return zeros >= 2 && zeros * 16 >= pairs && other * 16 <= zeros;
    };
    return one_sided(zero_second, zero_first) || one_sided(zero_first, zero_second);
}

std::string decode_with_windows1256_fallback(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return utf8_lossy(bytes.substr(3));
    if (bytes.starts_with("\xFE\xFF")) return utf16_to_utf8(bytes.substr(2), true);
    if (bytes.starts_with("\xFF\xFE")) return utf16_to_utf8(bytes.substr(2), false);
    return windows1256_to_utf8(bytes);
}

}  // namespace zelvora::app
