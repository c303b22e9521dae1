#pragma once
// Time stamps written by the native side.

#include <chrono>
#include <ctime>
#include <string>

namespace zelvora::db {

// UTC in RFC 3339 form: fraction of 3, 6 or 9 digits as needed (none when zero), offset "+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point when);

// rfc3339_utc of the current time.
std::string rfc3339_utc_now();

// `when` written by strftime's `format`, in local time or in UTC.
std::string format_local_time(std::time_t when, const char* format);
std::string format_utc_time(std::time_t when, const char* format);

}  // namespace zelvora::db
