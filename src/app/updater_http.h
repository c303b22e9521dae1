#pragma once
// The updater's HTTP transfers over libcurl: TLS certificates and host names
// verified, HTTP/1.1, proxies taken from the environment, redirects followed
// only to the allowed protocols.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zelvora::app::updater {

struct HttpOptions {
    bool allow_plain_http = false;
    std::string user_agent;
    long connect_timeout_seconds = 15;
    long total_timeout_seconds = 0;   // 0: no limit on the whole transfer
    long stall_timeout_seconds = 60;  // abort when nothing arrives for this long
    std::uint64_t max_body_bytes = 0;  // 0: no limit; otherwise a longer body fails
};

// Whether the URL's scheme may be used under these options.
bool url_allowed(std::string_view url, const HttpOptions& options);

struct BodySink {
    // Once, before the first chunk (or at the end for an empty body), with the
    // announced content length when the server gave one.
    std::function<void(std::optional<std::uint64_t>)> started;
    std::function<void(const char* data, std::size_t length)> chunk;
};

// GET `url`; a final status outside 2xx is a failure, and so is a body longer
// than `max_body_bytes`: refused as soon as the server announces its length,
// stopped once that many bytes have arrived otherwise.
Result<void> http_get(const std::string& url, const HttpOptions& options, const BodySink& sink);

Result<std::string> http_get_text(const std::string& url, const HttpOptions& options);

}  // namespace zelvora::app::updater
