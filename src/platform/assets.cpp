/*
 * Serves the page's files from a table compiled into the program: find_asset looks the path up,
 * unpacks the brotli data into a fresh string and labels it with a MIME type chosen by the file's
 * extension.
 */
#include "platform/assets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <brotli/decode.h>

namespace zelvora::platform {

namespace {

// Changes ASCII letters only and ignores the locale; bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

}  // namespace

std::string mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
    }};
    const std::string name = lower(path);
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension and gets
    // the general binary type.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "application/octet-stream";
    }
    const std::string_view ext = std::string_view(name).substr(dot);
    for (const auto& [known, type] : kTypes) {
        if (ext == known) return std::string(type);
    }
    return "application/octet-stream";
}

std::optional<Asset> find_asset(std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    const EmbeddedAsset* begin = kEmbeddedAssets;
    const EmbeddedAsset* end = kEmbeddedAssets + kEmbeddedAssetCount;
    // Binary search, so the table has to be in ascending byte order of path. lower_bound gives the
    // first entry not below path, which may be another file, hence the comparison after it. Upper
    // and lower case count as different here.
    const EmbeddedAsset* found = std::lower_bound(
        begin, end, path, [](const EmbeddedAsset& a, std::string_view p) { return std::string_view(a.path) < p; });
    if (found == end || std::string_view(found->path) != path) return std::nullopt;

    Asset asset;
    asset.mime_type = mime_type_for(path);
    asset.body.resize(found->original_size);
    // Goes in as the room available and comes back as the number of bytes written. A stream
    // shorter than original_size is refused too, so body never ends in leftover zeros.
    std::size_t decoded = asset.body.size();
    const auto status = BrotliDecoderDecompress(found->size, found->data, &decoded,
                                                reinterpret_cast<uint8_t*>(asset.body.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != found->original_size) return std::nullopt;
    return asset;
}

}  // namespace zelvora::platform
