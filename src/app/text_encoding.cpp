/*
 * Turns text in UTF-8, UTF-16 or Windows-1256 into UTF-8 while it arrives in pieces cut at any
 * byte. StreamDecoder appends what it can complete to the caller's string and keeps the rest
 * between calls: an unfinished UTF-8 sequence, half a UTF-16 unit or a lead surrogate. Callers
 * pass the pieces in order and call finish once at the end, which turns leftovers into U+FFFD.
 * utf16_to_utf8 does this for a whole buffer, and looks_like_unmarked_utf16 guesses from zero
 * bytes whether text is UTF-16.
 */
#include "app/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// Where the run of ASCII bytes from `at` ends; eight bytes at a time.
std::size_t ascii_run_end(std::string_view bytes, std::size_t at) {
    while (at + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        // The mask picks the top bit of each of the eight bytes, so the test does not depend on
        // byte order. On a hit the loop below finds the exact byte.
        if (word & 0x8080808080808080ull) break;
        at += 8;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

}  // namespace

void StreamDecoder::decode(std::string_view bytes, std::string& out) {
    switch (encoding_) {
        case Encoding::Utf8:
            decode_utf8(bytes, out);
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            decode_utf16(bytes, out);
            break;
        case Encoding::Windows1256:
            // Alternates between ASCII runs, copied whole, and high bytes, looked up one by one:
            // 0x81 is entry 1, U+067E. One byte is one character, so nothing carries over to the
            // next call.
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t ascii = ascii_run_end(bytes, at);
                out.append(bytes.data() + at, ascii - at);
                for (at = ascii; at < bytes.size() && static_cast<unsigned char>(bytes[at]) >= 0x80; ++at) {
                    append_utf8(out, kWindows1256High[static_cast<unsigned char>(bytes[at]) - 0x80]);
                }
            }
            break;
    }
}

void StreamDecoder::decode_utf8(std::string_view bytes, std::string& out) {
    if (!carry_.empty()) {
        // The unfinished character needs at most three more bytes.
        const std::size_t carried = carry_.size();
        std::string joined = carry_ + std::string(bytes.substr(0, 3));
        carry_.clear();
        // True if all the new bytes fit into joined. Only then can a sequence that is invalid up
        // to the end of joined still be waiting for more input.
        const bool whole = joined.size() - carried == bytes.size();
        std::size_t at = 0;
        // Runs only until the carried bytes are used up; the main loop takes the rest. With E2 82
        // carried and AC 41 arriving, one step of 3 bytes completes the character.
        while (at < carried) {
            const Utf8Step step = utf8_step(joined, at);
            if (!step.valid && whole && at + step.length >= joined.size()) {
                carry_ = joined.substr(at);  // still unfinished
                return;
            }
            if (step.valid) {
                out.append(joined, at, step.length);
            } else {
                well_formed_ = false;
                append_utf8(out, kReplacement);
            }
            at += step.length;
        }
        // Drops only the new bytes already used: in that example 3 - 2 = 1, so 41 is decoded
        // below. The loop ended with at >= carried, so this cannot wrap.
        bytes.remove_prefix(at - carried);
    }
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        const std::size_t ascii = ascii_run_end(bytes, at);
        out.append(bytes.data() + at, ascii - at);
        at = ascii;
        if (at == size) break;
        // An invalid step inside the piece is replaced at once. One that reaches the end may
        // merely be cut off, so it is carried over and judged by the next call or by finish.
        const Utf8Step step = utf8_step(bytes, at);
        if (step.valid) {
            out.append(bytes.data() + at, step.length);
        } else if (at + step.length >= size) {
            carry_ = std::string(bytes.substr(at));  // the next bytes may finish it
            return;
        } else {
            well_formed_ = false;
            append_utf8(out, kReplacement);
        }
        at += step.length;
    }
}

// Takes one unit and joins surrogate pairs, also across calls. D83D waits in pending_lead_; when
// DE00 follows, 0x10000 + (0x3D << 10) + 0x200 gives U+1F600. Zero can stand for "none waiting"
// since it is no lead surrogate.
void StreamDecoder::utf16_unit(char16_t unit, std::string& out) {
    const bool is_lead = unit >= 0xD800 && unit <= 0xDBFF;
    const bool is_trail = unit >= 0xDC00 && unit <= 0xDFFF;
    if (pending_lead_ != 0) {
        if (is_trail) {
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(pending_lead_) - 0xD800) << 10) +
                                 (static_cast<char32_t>(unit) - 0xDC00));
            pending_lead_ = 0;
            return;
        }
        // The waiting lead found no partner and becomes one U+FFFD. The current unit is then
        // handled normally, so a second lead in a row starts waiting itself.
        append_utf8(out, kReplacement);
        pending_lead_ = 0;
    }
    if (is_lead) {
        pending_lead_ = unit;
    } else if (is_trail) {
        append_utf8(out, kReplacement);
    } else {
        append_utf8(out, unit);
    }
}

void StreamDecoder::decode_utf16(std::string_view bytes, std::string& out) {
    const bool big_endian = encoding_ == Encoding::Utf16Be;
    const auto unit_of = [big_endian](unsigned b0, unsigned b1) {
        return big_endian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
    };
    std::size_t at = 0;
    // -1 means no byte is waiting, because 0 is a valid half of a unit. An empty piece must leave
    // the waiting byte alone.
    if (odd_byte_ >= 0 && !bytes.empty()) {
        utf16_unit(unit_of(static_cast<unsigned>(odd_byte_), static_cast<unsigned char>(bytes[0])), out);
        odd_byte_ = -1;
        at = 1;
    }
    for (; at + 1 < bytes.size(); at += 2) {
        utf16_unit(unit_of(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1])), out);
    }
    if (at < bytes.size()) odd_byte_ = static_cast<unsigned char>(bytes[at]);
}

void StreamDecoder::finish(std::string& out) {
    if (!carry_.empty()) {
        // Whatever is left is malformed: each of its pieces becomes one U+FFFD.
        const std::string rest = std::move(carry_);
        carry_.clear();
        for (std::size_t at = 0; at < rest.size(); at += utf8_step(rest, at).length) {
            append_utf8(out, kReplacement);
        }
        well_formed_ = false;
    }
    // A waiting lead and an odd byte together give a single U+FFFD. Resetting both keeps them out
    // of any later input.
    if (pending_lead_ != 0 || odd_byte_ >= 0) append_utf8(out, kReplacement);
    pending_lead_ = 0;
    odd_byte_ = -1;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    // A two-byte unit needs at most three bytes in UTF-8, and a surrogate pair turns four bytes
    // into four, so one and a half times the input covers all whole units. A byte order mark is
    // not removed but converted like any other character.
    out.reserve(bytes.size() + bytes.size() / 2);
    StreamDecoder decoder(big_endian ? StreamDecoder::Encoding::Utf16Be : StreamDecoder::Encoding::Utf16Le);
    decoder.decode(bytes, out);
    decoder.finish(out);
    return out;
}

bool looks_like_unmarked_utf16(std::string_view bytes) {
    // Looks at no more than the first 64 KiB, which is 32768 pairs; an odd last byte is ignored.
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
        // The bytes 41 00 42 00 give two zeros in second place and none in first, which passes. A
        // single pair never does, nor does empty input. Below 16 zeros on one side, even one zero
        // on the other rules the text out.
        return zeros >= 2 && zeros * 16 >= pairs && other * 16 <= zeros;
    };
    // Tries both byte orders, but the result does not say which one matched.
    return one_sided(zero_second, zero_first) || one_sided(zero_first, zero_second);
}

}  // namespace zelvora::app
