/*
 * Turns points in time into text: the strftime helpers split a time_t into local or UTC fields,
 * and rfc3339_utc builds on the UTC one, adding the fraction and the offset itself.
 */
#include "db/timestamps.h"

#include <cstdio>

namespace zelvora::db {
namespace {

// strftime returns 0 when the result does not fit into the 64 bytes, so an overlong format yields
// an empty string.
std::string format_time(const std::tm& time, const char* format) {
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &time);
    return std::string(text, n);
}

}  // namespace

std::string format_local_time(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    return format_time(local, format);
}

std::string format_utc_time(std::time_t when, const char* format) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    return format_time(utc, format);
}

std::string rfc3339_utc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<nanoseconds>(when.time_since_epoch());
    auto secs = duration_cast<seconds>(since_epoch);
    auto nanos = (since_epoch - secs).count();
    // duration_cast truncates towards zero, so a moment before 1970 leaves a negative rest: -0.5 s
    // gives secs 0 and nanos -500000000, which become secs -1 and nanos 500000000, written
    // 23:59:59.500.
    if (nanos < 0) {
        nanos += 1'000'000'000;
        secs -= seconds(1);
    }
    std::string out = format_utc_time(static_cast<std::time_t>(secs.count()), "%Y-%m-%dT%H:%M:%S");
    char fraction[16] = "";
    if (nanos == 0) {
    } else if (nanos % 1'000'000 == 0) {
        std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    } else if (nanos % 1'000 == 0) {
        std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(nanos / 1'000));
    } else {
        std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    }
    out += fraction;
    out += "+00:00";
    return out;
}

std::string rfc3339_utc_now() { return rfc3339_utc(std::chrono::system_clock::now()); }

}  // namespace zelvora::db
