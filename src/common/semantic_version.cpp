/*
 * Parses semantic versions and orders them by precedence. Parsing peels the text from the right:
 * build metadata first, then the pre-release, then the three core numbers, and one bad part
 * refuses the whole text. Comparison relies on what parsing has ensured, above all that numeric
 * pre-release identifiers carry no leading zeros.
 */
#include "common/semantic_version.h"

#include <algorithm>
#include <charconv>

#include "common/text.h"

namespace zelvora {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
    // A lone "0" passes, "01" does not.
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars reports a value above 18446744073709551615 as out of range, so such a number is
    // refused and does not wrap around.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Numeric identifiers have no leading zeros, so the longer one is larger.
std::weak_ordering compare_identifiers(const std::string& a, const std::string& b) {
    // Identifiers stay text and are never converted, so their digits may exceed 64 bits. "99" is
    // below "100" because 2 digits are fewer than 3; at equal length, text order is numeric order.
    bool a_num = all_digits(a);
    bool b_num = all_digits(b);
    if (a_num && b_num) {
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (a_num != b_num) return a_num ? std::weak_ordering::less : std::weak_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> parse_version(std::string_view text) {
    SemanticVersion version;
    // Build metadata goes first because it may contain hyphens: in "1.0.0+a-b" the hyphen starts
    // no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        std::string_view build = text.substr(plus + 1);
        for (std::string_view id : split(build, '.'))
            if (!identifier_chars(id)) return std::nullopt;
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first hyphen separates; later ones belong to identifiers, so "1.13.0-rc.1-fix"
    // gives "rc" and "1-fix". With nothing after the hyphen, split returns one empty piece, which
    // is refused.
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        for (std::string_view id : split(text.substr(dash + 1), '.')) {
            if (!identifier_chars(id)) return std::nullopt;
            // compare_identifiers depends on this when it ranks numbers by length. Build
            // identifiers are not ordered and may have leading zeros.
            if (all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
            version.prerelease.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto major = parse_number(core[0]);
    auto minor = parse_number(core[1]);
    auto patch = parse_number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::weak_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release ranks above any of its pre-releases.
    if (a.prerelease.empty() || b.prerelease.empty()) {
        if (a.prerelease.empty() && b.prerelease.empty()) return std::weak_ordering::equivalent;
        return a.prerelease.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) return c;
    // With all shared identifiers equal, the longer list ranks higher: "alpha" is below "alpha.1".
    return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace zelvora
