#pragma once
// Semantic versions (major.minor.patch[-pre][+build]), as the configuration and
// release manifests carry them, ordered by precedence.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers, empty for a release
    std::string build;                    // ignored when ordering
};

// Nothing when the text is not a semantic version (leading zeros, empty
// identifiers, missing parts, stray characters, numbers out of range).
std::optional<SemanticVersion> parse_version(std::string_view text);

// Precedence order: build metadata does not count, so two versions that
// differ only there compare equivalent.
std::weak_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
inline bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
    return (a <=> b) == 0;
}

}  // namespace zelvora
