/*
 * Turns the text of a release manifest into a ReleaseManifest and picks one platform's package
 * from it. parse_manifest checks the version, notes and date, then stores either the platforms
 * object as it is or, without one, the package at the top level. Entries inside platforms are
 * examined only when package_for looks up a key, so a malformed entry for another platform does
 * not block an update. Problems come back as failed results.
 */
#include "app/updater_manifest.h"

#include <cctype>

namespace zelvora::app::updater {
namespace {

// Reads `count` digits at `pos`, or -1.
int digits_at(std::string_view s, std::size_t pos, std::size_t count) {
    // Text that is too short gives -1 here, so callers can ask for fixed offsets without checking
    // the length first.
    if (pos + count > s.size()) return -1;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

// The month must be 1 to 12 because it indexes the table. Century years are leap only when
// divisible by 400: February has 28 days in 1900 and 29 in 2000.
int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Serves both the top level and a platform's entry. Only the presence and string type of the two
// members are checked, so empty strings pass.
std::optional<ReleasePackage> read_package(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto url = entry.find("url");
    auto signature = entry.find("signature");
    if (url == entry.end() || signature == entry.end() || !url->is_string() || !signature->is_string())
        return std::nullopt;
    return ReleasePackage{url->get<std::string>(), signature->get<std::string>()};
}

}  // namespace

bool is_rfc3339(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
    int year = digits_at(s, 0, 4), month = digits_at(s, 5, 2), day = digits_at(s, 8, 2);
    int hour = digits_at(s, 11, 2), minute = digits_at(s, 14, 2), second = digits_at(s, 17, 2);
    // This has to come before the indexing below: the seconds are non-negative only when the text
    // has at least 19 characters. It also proves the month valid before days_in_month uses it.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || minute < 0 || second < 0) return false;
    if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
        return false;
    // Second 60 is accepted because RFC 3339 allows leap seconds.
    if (day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 60) return false;
    std::size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        // start marks the first place after the point, so a point without digits, as in
        // "12:00:00.Z", is refused.
        std::size_t start = ++pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
        if (pos == start) return false;
    }
    if (pos >= s.size()) return false;
    if (s[pos] == 'Z' || s[pos] == 'z') return pos + 1 == s.size();
    if (s[pos] != '+' && s[pos] != '-') return false;
    int off_hour = digits_at(s, pos + 1, 2), off_minute = digits_at(s, pos + 4, 2);
    // An offset such as "+02:00" takes exactly six characters. The length is compared first, so
    // s[pos + 3] is read only when it exists.
    return pos + 6 == s.size() && s[pos + 3] == ':' && off_hour >= 0 && off_hour <= 23 && off_minute >= 0 &&
           off_minute <= 59;
}

Result<ReleaseManifest> parse_manifest(std::string_view json_text) {
    // The last argument turns exceptions off; text that does not parse yields a discarded value,
    // tested next.
    auto doc = nlohmann::json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("The release manifest is not a JSON object");

    ReleaseManifest manifest;
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_string())
        return fail("The release manifest has no version");
    manifest.version_text = version->get<std::string>();
    auto parsed = parse_version(manifest.version_text);
    if (!parsed) return fail("The release manifest's version is not a semantic version: " + manifest.version_text);
    manifest.version = *parsed;

    // A null counts as absent, here and for pub_date, while a value of another type fails the
    // whole manifest.
    if (auto notes = doc.find("notes"); notes != doc.end() && !notes->is_null()) {
        if (!notes->is_string()) return fail("The release manifest's notes are not text");
        manifest.notes = notes->get<std::string>();
    }
    if (auto date = doc.find("pub_date"); date != doc.end() && !date->is_null()) {
        if (!date->is_string() || !is_rfc3339(date->get<std::string>()))
            return fail("The release manifest's pub_date is not an RFC 3339 date-time");
        manifest.pub_date = date->get<std::string>();
    }

    if (auto platforms = doc.find("platforms"); platforms != doc.end()) {
        if (!platforms->is_object()) return fail("The release manifest's platforms are not an object");
        manifest.platforms = *platforms;
    } else {
        manifest.flat = read_package(doc);
        if (!manifest.flat) return fail("The release manifest names no package");
    }
    return manifest;
}

Result<ReleasePackage> package_for(const ReleaseManifest& manifest, std::string_view platform_key) {
    // parse_manifest sets flat only when there is no platforms member, so at most one of the two
    // forms applies.
    if (manifest.flat) return *manifest.flat;
    auto entry = manifest.platforms.find(std::string(platform_key));
    if (entry == manifest.platforms.end())
        return fail("The release manifest offers no package for this platform (" + std::string(platform_key) +
                    ")");
    auto package = read_package(*entry);
    if (!package)
        return fail("The release manifest's entry for " + std::string(platform_key) +
                    " lacks a url or a signature");
    return *package;
}

}  // namespace zelvora::app::updater
