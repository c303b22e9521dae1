/*
 * Runs one blocking GET through libcurl and streams the body to the caller's sink. http_get tests
 * the address, configures a handle and performs the transfer, during which libcurl calls on_body
 * for the arriving data. A Transfer on http_get's stack links the two: it counts bytes, remembers
 * whether the start was announced and keeps the text of an error raised inside the callback.
 * http_get_text is the same transfer with a sink that gathers the body into a string.
 */
#include "app/updater_http.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <curl/curl.h>

#ifndef CURL_WRITEFUNC_ERROR
// For libcurl headers that lack the constant. Any return value other than the chunk's length stops
// a transfer, so 0 does so for a non-empty chunk.
#define CURL_WRITEFUNC_ERROR 0
#endif

namespace zelvora::app::updater {
namespace {

// The size test comes first because std::equal reads as many characters of text as prefix has. The
// casts are needed because tolower is undefined for negative char values.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

void global_init_once() {
    // Concurrent first transfers wait here until the one initialisation is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string too_large_text(const std::string& url, std::uint64_t limit) {
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    // 1048576 reads "1 MB", while 1500000, not a whole number of megabytes, reads "1500000 bytes".
    const std::string size = limit % kMegabyte == 0 ? std::to_string(limit / kMegabyte) + " MB"
                                                    : std::to_string(limit) + " bytes";
    return "The answer from " + url + " is larger than the " + size + " allowed";
}

// Borrows the handle and the sink without owning them; both must outlive curl_easy_perform.
struct Transfer {
    CURL* curl = nullptr;
    const BodySink* sink = nullptr;
    std::string url;
    std::uint64_t max_bytes = 0;
    std::uint64_t received = 0;
    bool started = false;
    std::string callback_error;

    void start() {
        started = true;
        // -1 stands for an unknown length, which the sink receives as nullopt; an announced length
        // of 0 is passed on as 0.
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        if (max_bytes > 0 && length > 0 && static_cast<std::uint64_t>(length) > max_bytes)
            throw std::runtime_error(too_large_text(url, max_bytes));
        if (sink->started)
            sink->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                      : std::nullopt);
    }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    // Exceptions must not cross libcurl's frames: stop the transfer instead.
    try {
        if (!transfer->started) transfer->start();
        // Counted before the chunk is handed on, so the sink never gets more than the limit. With
        // a limit of 10 and two chunks of 6, the first is delivered and the second, making 12,
        // stops the transfer. Exactly 10 bytes pass.
        transfer->received += length;
        if (transfer->max_bytes > 0 && transfer->received > transfer->max_bytes)
            throw std::runtime_error(too_large_text(transfer->url, transfer->max_bytes));
        if (transfer->sink->chunk) transfer->sink->chunk(data, length);
    } catch (const std::exception& e) {
        transfer->callback_error = e.what();
        return CURL_WRITEFUNC_ERROR;
    } catch (...) {
        transfer->callback_error = "unknown error while receiving";
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

bool url_allowed(std::string_view url, const HttpOptions& options) {
    return starts_with_nocase(url, "https://") || (options.allow_plain_http && starts_with_nocase(url, "http://"));
}

Result<void> http_get(const std::string& url, const HttpOptions& options, const BodySink& sink) {
    if (!url_allowed(url, options)) {
        if (!starts_with_nocase(url, "http://") && !starts_with_nocase(url, "https://"))
            return fail("Unsupported URL (only http and https are used): " + url);
        return fail("Plain HTTP is not allowed for " + url);
    }
    global_init_once();
    // The handle is released on every return path below.
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return fail("Could not start an HTTP transfer");

    Transfer transfer;
    transfer.curl = curl.get();
    transfer.sink = &sink;
    transfer.url = url;
    transfer.max_bytes = options.max_body_bytes;
    char error_buffer[CURL_ERROR_SIZE] = {};
    const char* protocols = options.allow_plain_http ? "http,https" : "https";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    // Keeps libcurl from using signals for its timeouts, which matters because transfers may run
    // on a thread other than the main one.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects get the same list as the first address, so with plain HTTP off an https server
    // cannot send the transfer on to http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Makes a status of 400 or above fail the transfer, so an error page's body is not delivered
    // to the sink as if it were the file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_seconds);
    // Works together with the next option: the transfer is aborted when its speed stays below 1
    // byte per second for stall_timeout_seconds.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_timeout_seconds);
    if (!options.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
    // Refused on the announced length before any of the body is read.
    if (options.max_body_bytes > 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

    CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        // Looked at first, because libcurl itself reports a stopped callback only as a general
        // write error and the real reason is in callback_error.
        if (!transfer.callback_error.empty()) return fail(transfer.callback_error);
        if (code == CURLE_FILESIZE_EXCEEDED) return fail(too_large_text(url, options.max_body_bytes));
        if (code == CURLE_HTTP_RETURNED_ERROR) {
            long status = 0;
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
            return fail("The server answered HTTP status " + std::to_string(status) + " for " + url);
        }
        // The buffer stays empty when libcurl has no details, and the code's general description
        // is used then.
        std::string detail = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
        return fail("Could not download " + url + ": " + detail);
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Catches what FAILONERROR lets through, such as a 304. Body bytes of such an answer may
    // already have reached the sink, so a caller must drop them on failure.
    if (status < 200 || status > 299)
        return fail("The server answered HTTP status " + std::to_string(status) + " for " + url);
    // An empty body may never trigger on_body, so the start is announced here, outside its
    // exception handling.
    if (!transfer.started) {
        try {
            transfer.start();
        } catch (const std::exception& e) {
            return fail(e.what());
        }
    }
    return {};
}

Result<std::string> http_get_text(const std::string& url, const HttpOptions& options) {
    std::string body;
    // The started callback may be null because Transfer::start tests it before calling. Text
    // received before a failure is discarded with body.
    BodySink sink{nullptr, [&body](const char* data, std::size_t length) { body.append(data, length); }};
    auto result = http_get(url, options, sink);
    if (!result) return std::move(result).take_error();
    return body;
}

}  // namespace zelvora::app::updater
